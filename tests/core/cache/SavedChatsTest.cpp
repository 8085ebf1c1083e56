#include "core/cache/SavedChats.h"
#include "core/cache/SavedChatsFormat.h"

#include "support/ChildTest.h"
#include "support/EventLoop.h"
#include "support/TempDir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/stat.h>

namespace SavedChatsTests {

using namespace pelmar;

namespace {

Entry entry(int i, qsizetype textSize = 10)
{
    return *Entry::fromJSON(JSON::object(
        {{"id", QStringLiteral("e%1").arg(i)}, {"kind", "message"}, {"content", QString(textSize, u'x')}}));
}

QList<Entry> entries(int count, qsizetype textSize = 10)
{
    QList<Entry> list;
    for (int i = 0; i < count; ++i)
        list.append(entry(i, textSize));
    return list;
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& data)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
}

int mode(const QString& path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 0777) : -1;
}

const SavedChatsOwner owner{u"u1"_qs, u"ana@example.com"_qs};

// A chat's lines, noting the thread the load resumed on.
QCoro::Task<std::optional<SavedChatsLines>> linesNoting(SavedChats& cache, QString chatId, QThread** resumedOn)
{
    auto load = cache.loadLinesLater(chatId);
    auto result = co_await std::move(load);
    *resumedOn = QThread::currentThread();
    co_return result;
}

} // namespace

TEST(SavedChatsTrim, KeepsTheLastLinesWithinTheLimits)
{
    auto lines = SavedChats::trimLines(entries(350), false);
    ASSERT_TRUE(lines);
    EXPECT_EQ(lines->entries.size(), 300);
    EXPECT_EQ(lines->entries.first().id, u"e50");
    EXPECT_TRUE(lines->hasOlder);

    EXPECT_FALSE(SavedChats::trimLines(entries(20), false)->hasOlder);
    EXPECT_TRUE(SavedChats::trimLines(entries(20), true)->hasOlder);
    EXPECT_FALSE(SavedChats::trimLines({}, false));

    // 300 entries of ~8.3 kB are ~2.5 MB; the last 100 fit.
    lines = SavedChats::trimLines(entries(300, 8'300), false);
    ASSERT_TRUE(lines);
    EXPECT_EQ(lines->entries.size(), 100);
    EXPECT_EQ(lines->entries.first().id, u"e200");
    EXPECT_TRUE(lines->hasOlder);

    // Even the last 100 are over 2 MB: nothing is kept.
    EXPECT_FALSE(SavedChats::trimLines(entries(100, 21'000), false));
}

TEST(SavedChatsTrim, DropsOnlyATrueStreamingFlag)
{
    QList<Entry> list{
        *Entry::fromJSON(JSON::object({{"id", "a"}, {"kind", "message"}, {"isStreaming", true}})),
        *Entry::fromJSON(JSON::object({{"id", "b"}, {"kind", "message"}, {"isStreaming", false}})),
    };
    auto lines = SavedChats::trimLines(list, false);
    ASSERT_TRUE(lines);
    EXPECT_EQ(lines->entries[0].raw, JSON::object({{"id", "a"}, {"kind", "message"}}));
    EXPECT_EQ(lines->entries[1].raw, list[1].raw);
}

TEST(SavedChats, SavesAndLoadsThroughMemoryAndDisk)
{
    test::TempDir dir;
    const QString folder = dir.filePath(QStringLiteral("cache/saved-chats"));
    const Agent agent = *Agent::fromJSON(JSON::object({{"id", "a1"}, {"name", "Marta"}}));
    {
        SavedChats cache(folder);
        EXPECT_FALSE(cache.loadRoster());
        cache.saveRoster({agent}, owner);
        // A load after a save answers the saved value, written or not.
        EXPECT_EQ(cache.loadRoster(), (SavedChatsRoster{owner, {agent}}));
        cache.saveLines(u"a1"_qs, entries(3), false);
        cache.saveCatalog(JSON::array({"gmail"}), u"en"_qs);
        cache.waitForWrites();
    }
    SavedChats fresh(folder);
    EXPECT_EQ(fresh.loadRoster(), (SavedChatsRoster{owner, {agent}}));
    EXPECT_EQ(fresh.loadLines(u"a1"_qs)->entries, entries(3));
    EXPECT_FALSE(fresh.loadLines(u"a2"_qs));
    EXPECT_EQ(fresh.loadCatalog(u"en"_qs), JSON::array({"gmail"}));
    EXPECT_FALSE(fresh.loadCatalog(u"en-GB"_qs));

    // Private folders and files.
    EXPECT_EQ(mode(folder), 0700);
    EXPECT_EQ(mode(folder + u"/chats"), 0700);
    EXPECT_EQ(mode(folder + u"/chats/" + SavedChatsFormat::chatFileName(u"a1"_qs)), 0600);
    EXPECT_EQ(mode(folder + u"/roster.json"), 0600);
    EXPECT_EQ(mode(folder + u"/catalog.json"), 0600);
}

TEST(SavedChats, LinesThatCantBeKeptRemoveTheFile)
{
    test::TempDir dir;
    SavedChats cache(dir.path());
    const QString chat = dir.path() + u"/chats/" + SavedChatsFormat::chatFileName(u"a1"_qs);
    cache.saveLines(u"a1"_qs, entries(3), false);
    cache.waitForWrites();
    EXPECT_TRUE(QFile::exists(chat));
    cache.saveLines(u"a1"_qs, entries(100, 21'000), false);
    cache.waitForWrites();
    EXPECT_FALSE(QFile::exists(chat));
    EXPECT_FALSE(cache.loadLines(u"a1"_qs));

    cache.saveLines(u"a1"_qs, entries(3), false);
    cache.saveLines(u"a1"_qs, {}, false);
    cache.waitForWrites();
    EXPECT_FALSE(QFile::exists(chat));
}

TEST(SavedChats, UnchangedLayoutIsNotRewritten)
{
    test::TempDir dir;
    const QString file = dir.filePath(QStringLiteral("layout.json"));
    SavedChats cache(dir.path());
    cache.saveLayout({"a", "b"}, std::nullopt, owner);
    cache.waitForWrites();
    ASSERT_TRUE(QFile::remove(file));
    cache.saveLayout({"a", "b"}, std::nullopt, owner);
    cache.waitForWrites();
    EXPECT_FALSE(QFile::exists(file));
    cache.saveLayout({"b", "a"}, std::nullopt, owner); // only the pins reordered
    cache.waitForWrites();
    EXPECT_TRUE(QFile::exists(file));
}

TEST(SavedChats, KeepChatsRemovesEveryOtherFile)
{
    test::TempDir dir;
    SavedChats cache(dir.path());
    cache.saveLines(u"a1"_qs, entries(2), false);
    cache.saveLines(u"a2"_qs, entries(2), false);
    cache.waitForWrites();
    writeFile(dir.path() + u"/chats/stray.tmp", "x");
    cache.keepChats({u"a2"_qs});
    cache.waitForWrites();
    EXPECT_EQ(QDir(dir.path() + u"/chats").entryList(QDir::Files),
              QStringList{SavedChatsFormat::chatFileName(u"a2"_qs)});
    cache.keepChats({});
    cache.waitForWrites();
    EXPECT_TRUE(QDir(dir.path() + u"/chats").entryList(QDir::Files).isEmpty());
}

TEST(SavedChats, ReadsAreRememberedUntilTheNextSave)
{
    test::TempDir dir;
    const QString roster = dir.filePath(QStringLiteral("roster.json"));
    const QByteArray valid = *SavedChatsFormat::encodeRoster(owner, {});
    writeFile(roster, R"({"version":2,"email":"a","agents":[]})");
    SavedChats cache(dir.path());
    EXPECT_FALSE(cache.loadRoster());
    writeFile(roster, valid);
    EXPECT_FALSE(cache.loadRoster()); // the absent answer is remembered

    SavedChats other(dir.path());
    EXPECT_TRUE(other.loadRoster());
    other.clearAll();
    other.waitForWrites();
    EXPECT_FALSE(QDir(dir.path()).exists());
    writeFile(roster, valid); // another process writes meanwhile
    EXPECT_FALSE(other.loadRoster());
    other.saveRoster({}, owner);
    EXPECT_EQ(other.loadRoster(), (SavedChatsRoster{owner, {}}));
}

TEST(SavedChats, CacheFolderIsNamedForTheApplication)
{
    EXPECT_TRUE(SavedChats::inApplicationSupport()->directory().endsWith(u"/Pelmar/saved-chats"));
    EXPECT_TRUE(SavedChats::inApplicationSupport(u"Other"_qs)->directory().endsWith(u"/Other/saved-chats"));
}

// The crash test's writer: saves two alternating versions of every file
// until it is killed. Run only as a child of the test below.
namespace {

QList<Entry> version(int v)
{
    QList<Entry> list;
    for (int i = 0; i < 250; ++i)
        list.append(*Entry::fromJSON(JSON::object({{"id", QStringLiteral("e%1").arg(i)},
                                                   {"kind", "message"},
                                                   {"content", QString(6000, QChar(u'a' + v))}})));
    return list;
}

QList<Agent> agentsVersion(int v)
{
    QList<Agent> list;
    for (int i = 0; i < 300; ++i)
        list.append(*Agent::fromJSON(JSON::object(
            {{"id", QStringLiteral("a%1").arg(i)}, {"description", QString(2000, QChar(u'a' + v))}})));
    return list;
}

} // namespace

// Writes until killed, started by SavedChatsCrash.KilledWriterLeavesWholeFiles.
PELMAR_CHILD_TEST(SavedChatsWriter, WritesUntilKilled)
{
    const QString folder = qEnvironmentVariable("PELMAR_CRASH_FOLDER");
    ASSERT_FALSE(folder.isEmpty());
    SavedChats cache(folder);
    const QList<Entry> lines[2] = {version(0), version(1)};
    const QList<Agent> agents[2] = {agentsVersion(0), agentsVersion(1)};
    for (int round = 0;; ++round) {
        const int v = round % 2;
        cache.saveRoster(agents[v], owner);
        cache.saveLines(u"a1"_qs, lines[v], v == 1);
        cache.waitForWrites();
        if (round == 1)
            QFile(folder + u"/ready").open(QIODevice::WriteOnly);
    }
}

TEST(SavedChatsCrash, KilledWriterLeavesWholeFiles)
{
    test::TempDir dir;
    QSet<QByteArray> rosters, chats;
    for (int v = 0; v < 2; ++v) {
        rosters.insert(*SavedChatsFormat::encodeRoster(owner, agentsVersion(v)));
        chats.insert(*SavedChatsFormat::encodeLines(u"a1"_qs, *SavedChats::trimLines(version(v), v == 1)));
    }
    for (int round = 0; round < 4; ++round) {
        QProcess child;
        const QString writer = QStringLiteral("SavedChatsWriter.WritesUntilKilled");
        QProcessEnvironment env = test::childTestEnvironment(writer);
        env.insert(QStringLiteral("PELMAR_CRASH_FOLDER"), dir.path());
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), test::childTestArguments(writer));
        ASSERT_TRUE(child.waitForStarted());
        for (int i = 0; i < 6000 && !QFile::exists(dir.filePath(QStringLiteral("ready"))); ++i)
            QThread::msleep(10);
        ASSERT_TRUE(QFile::exists(dir.filePath(QStringLiteral("ready"))));
        QThread::msleep(7 + 13 * round); // somewhere in the middle of a save
        ::kill(pid_t(child.processId()), SIGKILL);
        child.waitForFinished();
        EXPECT_TRUE(rosters.contains(readFile(dir.filePath(QStringLiteral("roster.json")))));
        EXPECT_TRUE(chats.contains(readFile(dir.path() + u"/chats/" + SavedChatsFormat::chatFileName(u"a1"_qs))));
        QFile::remove(dir.filePath(QStringLiteral("ready")));
    }
}

TEST(SavedChats, LaterLoadsResumeOnTheCallersThreadAfterEarlierWrites)
{
    test::TempDir dir;
    const QString folder = dir.filePath(QStringLiteral("cache/saved-chats"));
    const Agent agent = *Agent::fromJSON(JSON::object({{"id", "a1"}, {"name", "Marta"}}));
    {
        SavedChats cache(folder);
        cache.saveRoster({agent}, owner);
        cache.saveLines(u"a1"_qs, entries(3), true);
        cache.saveCatalog(JSON::array({"gmail"}), u"en"_qs);
        cache.waitForWrites();
    }
    SavedChats cache(folder);
    // Queued before the loads: they see it.
    cache.saveLines(u"a2"_qs, entries(2), false);
    QThread* resumedOn = nullptr;
    const auto a2 = test::run(linesNoting(cache, u"a2"_qs, &resumedOn));
    EXPECT_EQ(resumedOn, QThread::currentThread());
    ASSERT_TRUE(a2);
    EXPECT_EQ(a2->entries, entries(2));
    EXPECT_EQ(test::run(cache.loadLinesLater(u"a1"_qs))->hasOlder, true);
    EXPECT_EQ(test::run(cache.loadRosterLater()), (SavedChatsRoster{owner, {agent}}));
    EXPECT_EQ(test::run(cache.loadCatalogLater(u"en"_qs)), JSON::array({"gmail"}));
    EXPECT_FALSE(test::run(cache.loadLinesLater(u"a3"_qs)));
}

} // namespace SavedChatsTests
