/*
 * Runs shell commands through a real zsh on a virtual clock and checks the JSON events they
 * stream, and the decoder that turns output bytes into text. The fixture builds each run from JSON
 * arguments and collects what it sends in one list, which the tests compare in order. Tests of
 * time limits and cancelling launch the run, wait for it to get going, and only then move the
 * clock; the others let it finish. Teardown ends leftover shells before the fixture's members go
 * away.
 */
#include "core/localexec/LocalExecWire.h"
#include "core/localexec/LocalHandsError.h"
#include "desktop/BackgroundShells.h"
#include "desktop/LocalExecLog.h"
#include "desktop/ShellProcess.h"
#include "desktop/ShellStreamRun.h"
#include "desktop/UTF8Pieces.h"
#include "desktop/ZshHost.h"
#include "support/EventLoop.h"
#include "support/ZshHome.h"

#include <gtest/gtest.h>

namespace ShellStreamRunTests {

using namespace pelmar;
using namespace pelmar::test;
using namespace std::chrono_literals;

TEST(UTF8Pieces, CharactersCutAcrossChunksComeOutWhole)
{
    UTF8Pieces pieces;
    const QByteArray euro = "\xe2\x82\xac";
    // The first byte of a three-byte character gives no text yet; it is held until the other two
    // arrive.
    EXPECT_EQ(pieces.decode(euro.first(1)), QString());
    EXPECT_EQ(pieces.decode(euro.mid(1)), QStringLiteral("€"));
    // 0xff can't begin or continue a character, so each one becomes its own replacement character
    // at once.
    EXPECT_EQ(pieces.decode("\xff\xff"), QString(2, QChar::ReplacementCharacter));
    EXPECT_EQ(pieces.decode("ok \xf0\x9f\x98"), QStringLiteral("ok "));
    // f0 9f 98 are three bytes of a four-byte character. Flushing turns all three into a single
    // replacement character and empties the carry, so a second flush gives nothing.
    EXPECT_EQ(pieces.carried(), 3);
    EXPECT_EQ(pieces.flush(), QString(QChar::ReplacementCharacter));
    EXPECT_EQ(pieces.flush(), QString());
    EXPECT_EQ(pieces.decode("a\xc3"), QStringLiteral("a"));
    EXPECT_EQ(pieces.decode("\xa9 b"), QStringLiteral("é b"));
}

namespace {

// Members are built in the order declared: home and time must stay above host and shells, whose
// initialisers use them.
class ShellStreamRunTest : public ::testing::Test {
protected:
    ZshHome home;
    VirtualTime time;
    std::shared_ptr<ZshHost> host = std::make_shared<ZshHost>(home.path(), time, home.environment());
    // 3000 is the id the first background shell gets, and so the name of its terminal file,
    // 3000.txt.
    std::shared_ptr<BackgroundShells> shells = BackgroundShells::create(home.filePath("terminals"), time, time, 3000);
    QList<JSON> events;
    bool cancelled = false;

    void TearDown() override
    {
        shells->terminateAll();
        // Runs hold pointers to the clock and a callback into this fixture, so nothing may still
        // be sleeping when the members are destroyed.
        EXPECT_TRUE(waitUntil([&] { return time.sleeperCount() == 0; }, 5000));
        BackgroundShells::flushTerminals();
        LocalExecLog::flush();
        drainEvents();
    }

    ShellStreamRun make(JSON args)
    {
        ShellStreamRun run;
        run.args = std::move(args);
        run.root = home.path();
        run.carried = home.path();
        run.shell = host;
        run.background = shells;
        run.requestId = QStringLiteral("r-1");
        // Reads the field at each call, so a test can cancel a run that is already launched.
        run.isCancelled = [this] { return cancelled; };
        run.started = time.now();
        run.clock = &time;
        run.sleeper = &time;
        run.send = [this](const JSON& event) { events.append(event); };
        return run;
    }

    // Gives an empty JSON when nothing was sent or the last event is no exit, so a comparison
    // fails instead of crashing.
    JSON exitEvent() const { return events.isEmpty() ? JSON() : events.last().value(u"exit").value_or(JSON()); }
};

JSON args(std::initializer_list<std::pair<QString, JSON>> members)
{
    return JSON::object(members);
}

} // namespace

TEST_F(ShellStreamRunTest, PrintsStartOutputAndAPlainExit)
{
    run(make(args({{"command", "printf 'hi\\n'"}})).run());
    ASSERT_EQ(events.size(), 3);
    EXPECT_EQ(events[0], LocalExecWire::start());
    EXPECT_EQ(events[1], JSON::object({{"stdout", JSON::object({{"data", "hi\n"}})}}));
    // The clock never moves here, hence 0 ms; a successful exit carries no code.
    EXPECT_EQ(events[2], JSON::object({{"exit", JSON::object({{"cwd", home.path()}, {"localExecutionTimeMs", 0}})}}));
}

TEST_F(ShellStreamRunTest, DefaultTimeoutStopsACommandAtThirtySeconds)
{
    auto running = launch(make(args({{"command", "print started; sleep 60"}})).run());
    // Start and the printed line make two events: the command is known to be running before time
    // moves.
    ASSERT_TRUE(waitUntil([&] { return events.size() == 2; }));
    time.advance(29900ms);
    EXPECT_FALSE(running->done);
    // 29900 + 100 reaches 30000 ms exactly, while the real sleep has barely begun.
    time.advance(100ms);
    ASSERT_TRUE(waitUntil([&] { return running->done; }));
    // 4294967295 is -1 as an unsigned 32-bit number.
    EXPECT_EQ(exitEvent(), JSON::object({{"code", 4294967295LL},
                                         {"cwd", home.path()},
                                         {"aborted", true},
                                         {"abortReason", "SHELL_ABORT_REASON_TIMEOUT"},
                                         {"localExecutionTimeMs", 30000}}));
}

TEST_F(ShellStreamRunTest, CancelStopsTheRunWithTheUserAbortReason)
{
    auto running = launch(make(args({{"command", "sleep 60"}, {"timeout", 0}, {"isBackground", true}})).run());
    // Without a sleeper on the clock, the advance below would wake nobody.
    ASSERT_TRUE(waitUntil([&] { return events.size() == 1 && time.sleeperCount() > 0; }));
    cancelled = true;
    // Setting the flag notifies no one; the run sees it once the clock wakes it.
    time.advance(100ms);
    ASSERT_TRUE(waitUntil([&] { return running->done; }));
    EXPECT_EQ(exitEvent().value(u"abortReason"), JSON("SHELL_ABORT_REASON_USER_ABORT"));
}

TEST_F(ShellStreamRunTest, BackgroundBehaviourWithoutATimeoutMovesToTheBackgroundAtOnce)
{
    // The sleep is in real time, which keeps the command alive while the run hands it over. The
    // virtual clock stays still, so the move needs no waiting.
    auto running = launch(
        make(args({{"command", "sleep 0.2; print later"}, {"timeoutBehavior", "TIMEOUT_BEHAVIOR_BACKGROUND"},
                   {"description", "waits"}}))
            .run());
    ASSERT_TRUE(waitUntil([&] { return running->done; }));
    ASSERT_EQ(events.size(), 2);
    const JSON backgrounded = events[1].value(u"backgrounded").value_or(JSON());
    EXPECT_EQ(backgrounded.value(u"msToWait"), JSON(0));
    EXPECT_EQ(backgrounded.value(u"shellId"), JSON(3000));
    EXPECT_EQ(backgrounded.value(u"reason"), JSON("SHELL_BACKGROUND_REASON_TIMEOUT"));
    EXPECT_TRUE(backgrounded.value(u"pid"));
    ASSERT_TRUE(waitUntil([&] { return !shells->isRunning(3000); }));
    // Flush before reading, so that the file holds the output and its closing exit code.
    BackgroundShells::flushTerminals();
    const QByteArray file = home.readFile("terminals/3000.txt");
    EXPECT_TRUE(file.contains("title: \"waits\"")) << file.constData();
    EXPECT_TRUE(file.contains("later\n\n---\nexit_code: 0")) << file.constData();
}

TEST_F(ShellStreamRunTest, MissingFolderWarnsFirstAndRunsInTheRoot)
{
    run(make(args({{"command", "pwd"}, {"workingDirectory", "build"}})).run());
    ASSERT_EQ(events.size(), 4);
    const QString warning = "working directory build does not exist on this machine; running in " + home.path() +
                            " instead\n";
    // The warning comes even before the start event, and the name is given as the caller wrote it.
    EXPECT_EQ(events[0], JSON::object({{"stderr", JSON::object({{"data", warning}})}}));
    EXPECT_EQ(events[1], LocalExecWire::start());
    EXPECT_EQ(events[2], JSON::object({{"stdout", JSON::object({{"data", QString(home.path() + "\n")}})}}));
}

TEST_F(ShellStreamRunTest, CutCharacterAtTheEndIsSentBeforeTheExit)
{
    run(make(args({{"command", "printf 'a\\xe2\\x82'"}})).run());
    ASSERT_EQ(events.size(), 4);
    // e2 82 begins a three-byte character that never ends: "a" goes out first, and the held bytes
    // follow as one replacement character when the output closes.
    EXPECT_EQ(events[1], JSON::object({{"stdout", JSON::object({{"data", "a"}})}}));
    EXPECT_EQ(events[2], JSON::object({{"stdout", JSON::object({{"data", QString(QChar::ReplacementCharacter)}})}}));
    EXPECT_TRUE(events[3].value(u"exit"));
}

TEST_F(ShellStreamRunTest, ShellThatCannotStartFailsAfterTheStartEvent)
{
    auto broken = make(args({{"command", "true"}}));
    // The folder doesn't exist, so zsh can't be started in it.
    broken.carried = home.filePath("gone");
    EXPECT_THROW(run(broken.run()), LocalHandsError);
    // Start was already sent when the error is thrown, and no exit event follows it.
    EXPECT_EQ(events, QList<JSON>{LocalExecWire::start()});
}

} // namespace ShellStreamRunTests
