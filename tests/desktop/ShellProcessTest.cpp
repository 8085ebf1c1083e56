#include "core/localexec/LocalHandsError.h"
#include "desktop/LocalExecLog.h"
#include "desktop/ShellProcess.h"
#include "desktop/ZshHost.h"
#include "support/EventLoop.h"
#include "support/ZshHome.h"

#include <QElapsedTimer>
#include <QFile>

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <mutex>

namespace ShellProcessTests {

using namespace pelmar;
using namespace pelmar::test;
using namespace std::chrono_literals;

namespace {

class ShellProcessTest : public ::testing::Test {
protected:
    ZshHome home;

    void TearDown() override
    {
        LocalExecLog::flush();
        drainEvents();
    }

    std::shared_ptr<ShellProcess> zsh(const QString& script, ShellProcess::SpawnOptions options = {})
    {
        options.arguments = {QStringLiteral("-c"), script};
        options.environment = home.environment();
        return ShellProcess::spawn(options);
    }

    // Collects the output a listener sees, replay first.
    struct Collected {
        std::mutex mutex;
        QList<ShellProcess::Chunk> chunks;
        QByteArray bytes(const QString& stream)
        {
            std::lock_guard lock(mutex);
            QByteArray all;
            for (const auto& chunk : chunks)
                if (chunk.stream == stream)
                    all += chunk.bytes;
            return all;
        }
    };

    std::shared_ptr<Collected> listen(ShellProcess& process)
    {
        auto collected = std::make_shared<Collected>();
        process.addListener(
            [collected](const QString& stream, const QByteArray& bytes) {
                std::lock_guard lock(collected->mutex);
                collected->chunks.append({stream, bytes});
            },
            [collected](const QList<ShellProcess::Chunk>& replay) {
                std::lock_guard lock(collected->mutex);
                collected->chunks += replay;
            });
        return collected;
    }
};

} // namespace

TEST_F(ShellProcessTest, OutputStreamsAndExitStatus)
{
    auto process = zsh(QStringLiteral("printf 'out\\n'; printf 'err' >&2; exit 7"));
    const auto exit = run(process->waitForExit());
    EXPECT_EQ(exit, (ShellProcess::Exit{7, false}));
    // A listener that comes after everything still gets all of it, once.
    auto collected = listen(*process);
    EXPECT_EQ(collected->bytes("stdout"), "out\n");
    EXPECT_EQ(collected->bytes("stderr"), "err");
    // Waiting after the exit answers at once.
    EXPECT_EQ(run(process->waitForExit()), exit);
}

TEST_F(ShellProcessTest, LateListenerGetsEarlierChunksThenLiveOnesNoneTwice)
{
    ShellProcess::SpawnOptions options;
    options.stdinPipe = true;
    // Prints ten lines, then waits for its stdin to close before ten more.
    auto process = zsh(QStringLiteral("for i in {1..10}; do print a$i; done; read -r x; for i in {1..10}; do print b$i; done"),
                       options);
    ASSERT_TRUE(waitUntil([&] {
        QByteArray seen;
        process->addListener([](const QString&, const QByteArray&) {},
                             [&](const QList<ShellProcess::Chunk>& replay) {
                                 for (const auto& c : replay)
                                     seen += c.bytes;
                             });
        return seen.endsWith("a10\n");
    }));
    auto collected = listen(*process);
    process.reset(); // closes stdin: the second half runs
    ASSERT_TRUE(waitUntil([&] { return collected->bytes("stdout").endsWith("b10\n"); }));
    QByteArray expected;
    for (int i = 1; i <= 10; ++i)
        expected += "a" + QByteArray::number(i) + "\n";
    for (int i = 1; i <= 10; ++i)
        expected += "b" + QByteArray::number(i) + "\n";
    EXPECT_EQ(collected->bytes("stdout"), expected);
}

TEST_F(ShellProcessTest, EachStreamPassesOnItsFirstMebibyteOnly)
{
    auto process = zsh(QStringLiteral("head -c 3145728 /dev/zero | tr '\\0' x"));
    auto collected = listen(*process);
    run(process->waitForExit());
    const QByteArray out = collected->bytes("stdout");
    EXPECT_EQ(out.size(), 1048576);
    EXPECT_EQ(out.count('x'), 1048576);
}

TEST_F(ShellProcessTest, OnlyTheNamedDescriptorsReachTheChild)
{
    // Descriptors of this process that are left open for children.
    const int leaked = ::fcntl(0, F_DUPFD, 50);
    ASSERT_GE(leaked, 50);
    ShellProcess::SpawnOptions options;
    options.stateText = QByteArray("carried");
    options.stateOut = true;
    auto process = zsh(QStringLiteral("fds=(/proc/$$/fd/*(N:t)); print -r -- ${(on)fds}; cat <&3; print -n dumped >&4"),
                       options);
    auto collected = listen(*process);
    run(process->waitForExit());
    ::close(leaked);
    const QList<QByteArray> lines = collected->bytes("stdout").split('\n');
    ASSERT_EQ(lines.size(), 2);
    const QList<QByteArray> fds = lines[0].split(' ');
    // Beyond those, only what zsh opens itself (the folder it lists, its
    // own saved descriptor).
    EXPECT_EQ(fds.mid(0, 5), (QList<QByteArray>{"0", "1", "2", "3", "4"})) << lines[0].constData();
    EXPECT_FALSE(fds.contains(QByteArray::number(leaked))) << lines[0].constData();
    EXPECT_EQ(lines[1], "carried");
    EXPECT_EQ(process->state(), "dumped");
}

TEST_F(ShellProcessTest, BackgroundHolderOfTheOutputIsStoppedAfterTheGrace)
{
    ShellProcess::SpawnOptions options;
    options.closeGrace = 300ms;
    QElapsedTimer timer;
    timer.start();
    auto process = zsh(QStringLiteral("sleep 100 & print $!"), options);
    auto collected = listen(*process);
    const auto exit = run(process->waitForExit());
    EXPECT_GE(timer.elapsed(), 290);
    EXPECT_LT(timer.elapsed(), 4000);
    EXPECT_EQ(exit.code, 0);
    // The holder went with its group (gone, or a zombie nobody reaped yet).
    const QByteArray holder = collected->bytes("stdout").trimmed();
    ASSERT_FALSE(holder.isEmpty());
    EXPECT_TRUE(waitUntil([&] {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(QString::fromLatin1(holder)));
        if (!stat.open(QIODevice::ReadOnly))
            return true;
        const QByteArray fields = stat.readAll();
        return fields.mid(fields.lastIndexOf(')') + 2, 1) == "Z";
    }, 2000));
    LocalExecLog::flush();
    EXPECT_TRUE(home.readFile(".pelmar/local-exec-daemon.log").contains(ShellProcess::closeEventLine(300ms).toUtf8()));
    EXPECT_EQ(ShellProcess::closeEventLine(ShellProcess::SpawnOptions().closeGrace),
              QStringLiteral("[shell-exec] Close event did not fire within 5000ms after exit. This may indicate a "
                             "background process is holding file descriptors open. Killing detached process group."));
}

TEST_F(ShellProcessTest, CancelledWaitEndsAtOnceAndKillStopsTheGroup)
{
    auto process = zsh(QStringLiteral("trap '' TERM; print ready; while true; do sleep 0.1; done"));
    auto collected = listen(*process);
    ASSERT_TRUE(waitUntil([&] { return collected->bytes("stdout") == "ready\n"; }));
    CancelToken token;
    auto waiting = launch(process->exitUnlessCancelled(token));
    drainEvents();
    EXPECT_FALSE(waiting->done);
    token.cancel();
    ASSERT_TRUE(waitUntil([&] { return waiting->done; }));
    ASSERT_TRUE(waiting->value);
    EXPECT_FALSE(*waiting->value);
    EXPECT_FALSE(process->exit());
    // The shell ignores SIGTERM; SIGKILL follows a second later.
    process->kill();
    const auto exit = run(process->waitForExit(), 5000ms);
    EXPECT_TRUE(exit.signaled);
    EXPECT_EQ(exit.code, std::nullopt);
}

TEST_F(ShellProcessTest, ShellPathAndSpawnFailure)
{
    // The system's own zsh, whatever $SHELL names: a zsh of the home's
    // (where a command could have written one) never runs.
    const QByteArray previous = qgetenv("SHELL");
    home.writeFile(QStringLiteral("bin/zsh"), "#!/bin/sh\necho planted\n");
    for (const QByteArray& shell : {QByteArray("/bin/bash"), QFile::encodeName(home.filePath("bin/zsh"))}) {
        qputenv("SHELL", shell);
        EXPECT_EQ(ShellProcess::shellPath(), QStringLiteral("/usr/bin/zsh")) << shell.constData();
    }
    qputenv("SHELL", previous);
    ShellProcess::SpawnOptions options;
    options.folder = home.filePath("missing");
    try {
        zsh(QStringLiteral("true"), options);
        FAIL() << "spawned in a missing folder";
    } catch (const LocalHandsError& error) {
        EXPECT_EQ(error.message(), u"spawn " + ShellProcess::shellPath() + u" failed: No such file or directory");
    }
}

} // namespace ShellProcessTests
