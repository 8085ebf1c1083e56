#include "core/routines/RoutineTestRuns.h"

#include "ScriptedRoutineStore.h"
#include "support/EventLoop.h"

#include <gtest/gtest.h>

namespace RoutineTestRunsTests {

using namespace pelmar;
using namespace std::chrono_literals;
using pelmar::test::ScriptedRoutineStore;

namespace {

RoutineRun run(const char* id, const char* trigger, const char* status)
{
    RoutineRun r;
    r.id = QString::fromUtf8(id);
    r.trigger = QString::fromUtf8(trigger);
    r.status = QString::fromUtf8(status);
    return r;
}

class TestRuns : public ::testing::Test {
protected:
    void SetUp() override
    {
        Routine routine;
        routine.id = QStringLiteral("r1");
        routine.runs = {run("m0", "manual", "ok")};
        store.setRoutines(agent, {routine});
    }

    // Lets every call and delay still under way finish, so that no task is
    // left suspended when the clock goes.
    void TearDown() override
    {
        for (int round = 0; round < 2; ++round) {
            while (time.advanceToNext()) {
            }
            test::drainEvents();
        }
    }

    QCoro::Task<> start() { return runs.start(agent, QStringLiteral("r1"), &store); }
    bool blocked() const { return runs.isBlocked(agent, QStringLiteral("r1")); }

    // An accepted run request makes a new manual run that is running.
    void runsWhenAsked()
    {
        store.onRun = [](QList<Routine>& list, const QString&) {
            list.first().runs.prepend(run("m1", "manual", "running"));
        };
    }
    void setRuns(QList<RoutineRun> list)
    {
        store.edit(agent, QStringLiteral("r1"), [&](Routine& r) { r.runs = list; });
    }

    const QString agent = QStringLiteral("a");
    VirtualTime time;
    ScriptedRoutineStore store{time};
    RoutineTestRuns runs{time};
};

} // namespace

TEST_F(TestRuns, ARepeatStartSendsNothing)
{
    store.delays.insert("run", 1s);
    auto first = start();
    EXPECT_TRUE(blocked());
    auto second = start();
    EXPECT_TRUE(second.isReady());
    EXPECT_FALSE(first.isReady());
    time.advance(1s);
    EXPECT_TRUE(first.isReady());
    EXPECT_EQ(store.callsOf("run").size(), 1);
}

TEST_F(TestRuns, AFailedRequestUnblocksAtOnce)
{
    store.failing.insert("run");
    int changes = 0;
    QObject::connect(&runs, &RoutineTestRuns::blockedChanged, [&] { ++changes; });
    auto task = start();
    EXPECT_TRUE(task.isReady());
    EXPECT_FALSE(blocked());
    EXPECT_FALSE(runs.flight(agent, "r1"));
    EXPECT_EQ(changes, 2);
}

TEST_F(TestRuns, AnAcceptedRunThatHasNotShownUpIsHeldForTheCooldown)
{
    auto task = start();
    EXPECT_TRUE(blocked());
    EXPECT_EQ(runs.flight(agent, "r1"), (RoutineRunFlight{RoutineRunFlight::Cooldown{}}));
    time.advance(2999ms);
    EXPECT_TRUE(blocked());
    time.advance(1ms);
    EXPECT_FALSE(blocked());
}

TEST_F(TestRuns, ARunSeenRunningIsHeldUntilItEndsAndThenTheCooldown)
{
    runsWhenAsked();
    auto task = start();
    EXPECT_EQ(runs.flight(agent, "r1"), (RoutineRunFlight{RoutineRunFlight::Running{"m1"}}));
    time.advance(10min);
    EXPECT_TRUE(blocked());

    setRuns({run("m1", "manual", "ok"), run("m0", "manual", "ok")});
    time.advance(2999ms);
    EXPECT_TRUE(blocked());
    // Another change during the cool-down does not restart it.
    setRuns({run("m1", "manual", "ok")});
    time.advance(1ms);
    EXPECT_FALSE(blocked());
}

TEST_F(TestRuns, AVanishedRunningRunIsLetGoAfterAMinute)
{
    runsWhenAsked();
    auto task = start();
    setRuns({run("m0", "manual", "ok")});
    time.advance(59999ms);
    EXPECT_TRUE(blocked());
    time.advance(1ms);
    EXPECT_FALSE(blocked());
}

TEST_F(TestRuns, AVanishedRunThatComesBackInTimeIsKept)
{
    runsWhenAsked();
    auto task = start();
    setRuns({run("m0", "manual", "ok")});
    time.advance(30s);
    setRuns({run("m1", "manual", "running"), run("m0", "manual", "ok")});
    time.advance(5min);
    EXPECT_TRUE(blocked());

    // Gone again: a fresh minute of absence.
    setRuns({});
    time.advance(59s);
    EXPECT_TRUE(blocked());
    time.advance(1s);
    EXPECT_FALSE(blocked());
}

TEST_F(TestRuns, ADeletedRoutineEndsItsFlightAndWatchingStopsAfterward)
{
    runsWhenAsked();
    auto task = start();
    EXPECT_TRUE(runs.isWatching(agent));
    store.setRoutines(agent, {});
    EXPECT_FALSE(blocked());
    EXPECT_FALSE(runs.isWatching(agent));

    // A change of another agent's list leaves this one's flight alone.
    SetUp();
    auto again = start();
    EXPECT_TRUE(runs.isWatching(agent));
    store.setRoutines(QStringLiteral("other"), {});
    EXPECT_TRUE(blocked());
    setRuns({run("m1", "manual", "error")});
    time.advance(3s);
    EXPECT_FALSE(blocked());
    // The agent is still followed until the next change finds no flight.
    EXPECT_TRUE(runs.isWatching(agent));
    setRuns({});
    EXPECT_FALSE(runs.isWatching(agent));
}

TEST_F(TestRuns, ALateAnswerLeavesANewerFlightAlone)
{
    store.delays.insert("run", 1000ms);
    auto first = start();
    time.advance(200ms);
    const QList<Routine> list = *store.routines(agent);
    store.setRoutines(agent, {});
    EXPECT_FALSE(blocked());
    store.setRoutines(agent, list);
    time.advance(100ms);
    auto second = start();
    EXPECT_EQ(store.callsOf("run").size(), 2);
    store.failing.insert("run");
    time.advance(800ms);
    EXPECT_TRUE(first.isReady());
    EXPECT_TRUE(blocked());
    time.advance(300ms);
    EXPECT_FALSE(blocked());
}

TEST_F(TestRuns, PendingDelaysEndQuietlyWithTheHolder)
{
    auto holder = std::make_unique<RoutineTestRuns>(time);
    store.delays.insert("run", 1s);
    auto task = holder->start(agent, QStringLiteral("r1"), &store);
    holder.reset();
    time.advance(1s);
    EXPECT_TRUE(task.isReady());

    holder = std::make_unique<RoutineTestRuns>(time);
    store.delays.remove("run");
    auto accepted = holder->start(agent, QStringLiteral("r1"), &store);
    EXPECT_TRUE(holder->isBlocked(agent, QStringLiteral("r1")));
    holder.reset();
    time.advance(1min);
    EXPECT_EQ(time.sleeperCount(), 0);
}

} // namespace RoutineTestRunsTests
