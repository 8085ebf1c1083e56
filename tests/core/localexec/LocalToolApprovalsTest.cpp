#include "core/localexec/LocalToolApprovals.h"
#include "support/TempDir.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace LocalToolApprovalsTests {

using namespace pelmar;
using pelmar::test::TempDir;

namespace {

QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

LocalToolApproval approval(const QString& id, const QString& target = QStringLiteral("ls"))
{
    return {id, QStringLiteral("run-command"), target, std::nullopt};
}

} // namespace

TEST(LocalToolApprovals, RecordWritesSortedPrivateCompactFile)
{
    TempDir dir;
    LocalToolApprovals store(dir.filePath(QStringLiteral(".pelmar")));
    EXPECT_TRUE(store.active().isEmpty());
    store.record(approval("r1"));
    EXPECT_EQ(contents(store.approvalsPath()), R"({"approvals":[{"action":"run-command","id":"r1","target":"ls"}]})");
    store.record({"b", "read-file", "/a/b", QStringLiteral("/t")});
    store.record(approval("a", "pwd"));
    store.record(approval("r1", "ls -la"));
    EXPECT_EQ(contents(store.approvalsPath()),
              R"({"approvals":[{"action":"run-command","id":"a","target":"pwd"},)"
              R"({"action":"read-file","id":"b","resourcePath":"/t","target":"/a/b"},)"
              R"({"action":"run-command","id":"r1","target":"ls -la"}]})");
    EXPECT_EQ(QFileInfo(store.approvalsPath()).permissions(),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser);
    EXPECT_EQ(QFileInfo(dir.filePath(QStringLiteral(".pelmar"))).permissions() & 0x0077, 0);
    EXPECT_EQ(store.active().value("b").resourcePath, QStringLiteral("/t"));
    EXPECT_FALSE(QFileInfo::exists(store.approvalsPath() + "." + QString::number(QCoreApplication::applicationPid()) +
                                   ".tmp"));
}

TEST(LocalToolApprovals, BadElementsAndFilesReadAsNothing)
{
    TempDir dir;
    LocalToolApprovals store(dir.path());
    write(store.approvalsPath(),
          R"({"approvals":[{"action":"delete-all","id":"x","target":"t"},{"action":"run-command","id":"","target":"t"},)"
          R"({"action":"run-command","id":"n","target":3},{"action":"run-command","id":"ok","target":"t","resourcePath":4}]})");
    const auto active = store.active();
    ASSERT_EQ(active.keys(), QStringList{"ok"});
    EXPECT_EQ(active.value("ok").resourcePath, std::nullopt);
    for (const QByteArray& bad : {QByteArray("{"), QByteArray(R"({"approvals":{}})"), QByteArray("[]")}) {
        write(store.approvalsPath(), bad);
        EXPECT_TRUE(store.active().isEmpty()) << bad.constData();
    }
}

TEST(LocalToolApprovals, RetireAndClear)
{
    TempDir dir;
    LocalToolApprovals store(dir.path());
    store.record(approval("a"));
    store.record(approval("b"));
    store.retire("a");
    EXPECT_EQ(store.active().keys(), QStringList{"b"});
    EXPECT_TRUE(contents(store.approvalsPath()).contains(R"("id":"a")"));
    EXPECT_EQ(contents(store.retirementsPath()), R"({"retiredIds":["a"]})");
    store.retire("a");
    EXPECT_EQ(contents(store.retirementsPath()), R"({"retiredIds":["a"]})");

    // Retiring an id that is not stored creates nothing more.
    store.retire("zz");
    EXPECT_EQ(contents(store.retirementsPath()), R"({"retiredIds":["a"]})");

    store.clear();
    store.clear();
    EXPECT_FALSE(QFileInfo::exists(store.approvalsPath()));
    store.record(approval("c"));
    store.retire("c");
    EXPECT_EQ(contents(store.retirementsPath()), R"({"retiredIds":["c"]})");
    EXPECT_TRUE(store.active().isEmpty());

    TempDir fresh;
    LocalToolApprovals empty(fresh.path());
    empty.retire("nothing");
    EXPECT_FALSE(QFileInfo::exists(empty.retirementsPath()));
}

} // namespace LocalToolApprovalsTests
