#include "desktop/HelperSandbox.h"
#include "desktop/ProcessEnd.h"

#include "support/ChildTest.h"
#include "support/EventLoop.h"
#include "support/TempDir.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <csignal>

namespace HelperSandboxTests {

using namespace pelmar;
using namespace std::chrono_literals;

// A stand-in for bubblewrap: a script that starts a process of its own
// beside itself, as bubblewrap starts the sandbox's first process, and
// writes both their ids to `pids`.
QString standIn(const test::TempDir& dir, const QString& pids)
{
    const QString path = dir.filePath(QStringLiteral("bwrap"));
    QFile script(path);
    script.open(QIODevice::WriteOnly);
    script.write("#!/bin/sh\nsleep 300 &\necho $$ $! > '" + QFile::encodeName(pids) + "'\nwait\n");
    script.close();
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

// The ids the stand-in wrote: itself, then what it started.
QList<qint64> startedPids(const QString& pids)
{
    QList<qint64> found;
    if (!test::waitUntil([&] { return QFile(pids).size() > 0; }, 30000))
        return found;
    QFile file(pids);
    file.open(QIODevice::ReadOnly);
    for (const QByteArray& id : file.readAll().simplified().split(' '))
        found.append(id.toLongLong());
    return found;
}

bool allEnded(const QList<qint64>& pids)
{
    return test::waitUntil([&] { return std::all_of(pids.begin(), pids.end(), processEnded); }, 10000);
}

// Stopping a run, dropping it and its time running out each end all it
// started, not only its first process: a sandbox's own first process may
// not yet have tied itself to bubblewrap when bubblewrap is killed.
TEST(HelperSandbox, AnEndedRunLeavesNothingOfItsOwnRunning)
{
    enum class End { stopped, dropped, timedOut };
    for (const End end : {End::stopped, End::dropped, End::timedOut}) {
        SCOPED_TRACE(int(end));
        test::TempDir dir;
        const QString pids = dir.filePath(QStringLiteral("pids"));
        auto run = std::make_unique<HelperSandbox>();
        bool ended = false;
        bool timedOut = false;
        QObject::connect(run.get(), &HelperSandbox::ended, [&] { ended = true; });
        QObject::connect(run.get(), &HelperSandbox::timedOut, [&] { timedOut = true; });
        HandedFiles handed;
        const HelperSandbox::Limits limits{end == End::timedOut ? 1500ms : 5min, 256LL * 1024 * 1024};
        run->start(standIn(dir, pids), {}, handed, limits);
        const QList<qint64> started = startedPids(pids);
        ASSERT_EQ(started.size(), 2);
        EXPECT_EQ(started.front(), run->processId());
        switch (end) {
        case End::stopped:
            run->stop();
            EXPECT_FALSE(run->running());
            break;
        case End::dropped:
            run.reset();
            break;
        case End::timedOut:
            ASSERT_TRUE(test::waitUntil([&] { return timedOut; }, 60000));
            EXPECT_FALSE(run->running());
            break;
        }
        EXPECT_TRUE(allEnded(started)) << started[0] << " " << started[1];
        test::drainEvents();
        EXPECT_FALSE(ended) << "a run ended by us tells of no end of its own";
    }
}

// A run tells how its helper ended.
TEST(HelperSandbox, TellsWhetherTheHelperSucceeded)
{
    const std::pair<QString, bool> cases[] = {
        {QStringLiteral("/bin/true"), true},
        {QStringLiteral("/bin/false"), false},
        {QStringLiteral("/nonexistent/bwrap"), false},
    };
    for (const auto& [program, succeeds] : cases) {
        SCOPED_TRACE(program.toStdString());
        HelperSandbox run;
        std::optional<bool> told;
        QObject::connect(&run, &HelperSandbox::ended, [&](bool succeeded) { told = succeeded; });
        run.start(program, {}, HandedFiles{}, {});
        ASSERT_TRUE(test::waitUntil([&] { return told.has_value(); }, 30000));
        EXPECT_EQ(*told, succeeds);
    }
}

// The application crashing mid-run: the process it started is told to go.
PELMAR_CHILD_TEST(HelperSandboxCrash, StartsThenDies)
{
    HelperSandbox run;
    run.start(QStringLiteral("/bin/sleep"), {QStringLiteral("300")}, HandedFiles{}, {std::chrono::minutes(5), 256LL * 1024 * 1024});
    ASSERT_TRUE(test::waitUntil([&] { return run.processId() > 0; }, 30000));
    QFile note(qEnvironmentVariable("PELMAR_HELPER_PID_FILE"));
    ASSERT_TRUE(note.open(QIODevice::WriteOnly));
    note.write(QByteArray::number(run.processId()));
    note.close();
    ::raise(SIGKILL);
}

TEST(HelperSandbox, ACrashOfTheApplicationTakesTheRunAlong)
{
    test::TempDir dir;
    const QString file = dir.filePath(QStringLiteral("pid"));
    const QString child = QStringLiteral("HelperSandboxCrash.StartsThenDies");
    QProcessEnvironment env = test::childTestEnvironment(child);
    env.insert(QStringLiteral("PELMAR_HELPER_PID_FILE"), file);
    QProcess crashing;
    crashing.setProcessEnvironment(env);
    crashing.start(QCoreApplication::applicationFilePath(), test::childTestArguments(child));
    ASSERT_TRUE(crashing.waitForFinished(60000));
    ASSERT_EQ(crashing.exitStatus(), QProcess::CrashExit) << crashing.readAllStandardOutput().toStdString();
    QFile note(file);
    ASSERT_TRUE(note.open(QIODevice::ReadOnly));
    const qint64 started = note.readAll().toLongLong();
    ASSERT_GT(started, 0);
    EXPECT_TRUE(allEnded({started})) << started;
}

} // namespace HelperSandboxTests
