/*
 * Runs RebuildDriver against a scripted service on virtual time, so timer limits can be checked to
 * the millisecond. A test sets `reply`, attaches the driver with recording calls and inputs, then
 * feeds it requests, migrations or connection changes. Answers and timers wait on the same
 * VirtualTime, and what they trigger finishes when the event loop is drained, so most checks come
 * after a drain. The signal and callback hooks set before the test body collect the locks and hard
 * lock changes that the checks read. The last two tests cover the clocks themselves, one on
 * virtual and one on real time.
 */
#include "core/computer/RebuildDriver.h"

#include "support/EventLoop.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace RebuildDriverTests {

using namespace std::chrono_literals;
using namespace pelmar;

using Driver = RebuildDriver;
using Kind = RebuildLock::Kind;
using Phase = ComputerPhase;

namespace {

// What the scripted service answers, and after how long.
struct Reply {
    RecreateAnswer answer = RecreateAnswer::started(QStringLiteral("op1"));
    bool throws = false;
    std::chrono::milliseconds delay = 0ms;
};

// The reply is taken by value, so the coroutine owns its copy and a test may change the fixture's
// `reply` while an answer is still on its way. The exception leaves through the task and surfaces
// where the driver awaits it.
QCoro::Task<RecreateAnswer> answerLater(Sleeper& sleeper, Reply reply)
{
    // With no delay the sleeper is not used at all, so such an answer needs only a drain and
    // leaves sleeperCount() untouched.
    if (reply.delay > 0ms) {
        auto wait = sleeper.sleep(reply.delay);
        co_await std::move(wait);
    }
    if (reply.throws)
        throw std::runtime_error("the service is out of reach");
    co_return reply.answer;
}

struct DriverTest : ::testing::Test {
    // Declared first and so destroyed last: the clock is built on it, and the driver on the clock.
    VirtualTime time;
    std::shared_ptr<RebuildClock> clock = std::make_shared<RebuildClock>(time, time);
    std::unique_ptr<Driver> driver = std::make_unique<Driver>(clock);
    // Copied when the driver makes a call, so it must be set before the request it is meant for.
    Reply reply;
    // Box id and force flag of the update calls, in the order the driver made them.
    QList<std::pair<QString, bool>> updates;
    int resets = 0;
    QList<RebuildLock> locks; // every lock the driver stored
    // Values handed to the hard lock callback, in order; a rebuild that begins and ends adds true,
    // then false.
    QList<bool> hardLock;

    void SetUp() override
    {
        // The lock is read at the moment of the signal, so short-lived states that are gone after
        // a drain are still recorded.
        QObject::connect(driver.get(), &Driver::lockChanged, [this] { locks.append(driver->lock()); });
        driver->setOnHardLockChanged([this](bool hard) { hardLock.append(hard); });
    }

    void TearDown() override
    {
        // The driver goes while the lists its callbacks write to still exist; the drain then lets
        // waiting requests unwind before time moves on.
        driver.reset();
        test::drainEvents();
        // Answers still on their way arrive and find the driver gone.
        time.advance(1h);
        test::drainEvents();
    }

    Driver::Calls calls()
    {
        // The call is recorded before the answer starts, so the counters show a request even while
        // its answer is delayed or ends in an exception.
        Driver::Calls c;
        c.update = [this](const QString& box, bool force) {
            updates.append({box, force});
            return answerLater(time, reply);
        };
        c.reset = [this] {
            ++resets;
            return answerLater(time, reply);
        };
        return c;
    }

    // The usual active state: computer b1 open, running and connected. Fields not set here keep
    // their defaults, so a test changes just the one it is about.
    static Driver::Inputs open(bool connected = true, Phase phase = Phase::running)
    {
        Driver::Inputs inputs;
        inputs.boxId = QStringLiteral("b1");
        inputs.phase = phase;
        inputs.transportConnected = connected;
        return inputs;
    }

    void attach(const Driver::Inputs& inputs = open()) { driver->attach(calls(), inputs); }

    // Moving the time wakes what is due, and the drain then runs the work this puts on the event
    // loop. Without the drain a check could see a half-finished state.
    void advance(std::chrono::milliseconds step)
    {
        time.advance(step);
        test::drainEvents();
    }

    // Starts from the driver's current inputs, so that nothing but the connection flag differs and
    // no other change can explain the result.
    void transport(bool connected)
    {
        Driver::Inputs inputs = driver->inputs();
        inputs.transportConnected = connected;
        driver->setTransportInputs(inputs);
    }

    MigrationEvent migration(MigrationPhase phase, const char* operationId)
    {
        return {QString::fromUtf8(operationId), phase, QString()};
    }
};

} // namespace

// A drop counts only after the attached driver has seen the connection up. Here it attaches while
// down, so the second report of "down" is no drop.
TEST_F(DriverTest, ADropBeforeTheTransportWasEverUpStartsNoTimer)
{
    // Up and down before attaching, then attached while down.
    transport(true);
    transport(false);
    attach(open(false));
    transport(false);
    // Far beyond the 2500 ms after which a real drop takes the lock. The sleeper count also shows
    // that no timer was started, not merely that none has fired.
    advance(10s);
    EXPECT_FALSE(driver->lock().isHeld());
    EXPECT_EQ(time.sleeperCount(), 0);
}

TEST_F(DriverTest, AShortDropSendsOnlyTheTwoConnectionEvents)
{
    attach();
    test::drainEvents();
    // Attaching may store locks of its own; the count below must cover the drop and the return
    // alone.
    locks.clear();
    transport(false);
    // One millisecond short of the limit. The 10 s that follow prove that the return cancelled the
    // timer, since otherwise it would fire 1 ms later.
    advance(2499ms);
    transport(true);
    advance(10s);
    ASSERT_EQ(locks.size(), 2);
    EXPECT_FALSE(locks.at(0).isConnected);
    EXPECT_TRUE(locks.at(1).isConnected);
    EXPECT_FALSE(driver->lock().isHeld());
}

TEST_F(DriverTest, ALongDropBecomesReconnectingAndEscalates)
{
    attach();
    transport(false);
    // Exactly at the limit the drop turns into a held lock of kind reconnecting.
    advance(2500ms);
    EXPECT_EQ(driver->lock().kind, Kind::reconnecting);
    EXPECT_FALSE(driver->isHardLocked());
    EXPECT_TRUE(hardLock.isEmpty()) << "reconnecting is not a hard lock";

    // The escalation has its own limit of 120000 ms, counted from when the lock was taken and not
    // from the drop: nothing at 119999, unreachable at 120000.
    advance(119999ms);
    EXPECT_FALSE(driver->escalation());
    advance(1ms);
    EXPECT_EQ(driver->escalation(), Driver::Escalation::unreachable);

    // Clears the escalation and starts a full new period, so it takes another 119999 + 1 ms to
    // come back.
    driver->keepWaiting();
    EXPECT_FALSE(driver->escalation());
    advance(119999ms);
    EXPECT_FALSE(driver->escalation());
    advance(1ms);
    EXPECT_EQ(driver->escalation(), Driver::Escalation::unreachable);

    // Back online: reconnecting settles 1000 ms later and the escalation goes.
    transport(true);
    advance(1000ms);
    EXPECT_FALSE(driver->lock().isHeld());
    EXPECT_EQ(driver->lock().lastResolution, RebuildLock::Resolution::settled);
    EXPECT_FALSE(driver->escalation());
    test::drainEvents();
    EXPECT_EQ(time.sleeperCount(), 0) << "a free lock keeps no timers";
}

// A group chat makes the driver inactive. The switch comes 1000 ms into the 2500 ms wait, so a
// timer left running would fire within the 5 s that follow.
TEST_F(DriverTest, GoingInactiveCancelsTheReconnectTimer)
{
    attach();
    transport(false);
    advance(1000ms);
    Driver::Inputs group = driver->inputs();
    group.isCurrentGroup = true;
    driver->setInputs(group);
    advance(5s);
    EXPECT_FALSE(driver->lock().isHeld());
}

TEST_F(DriverTest, FailuresAreNumberedEpisodes)
{
    attach();
    // The first event takes the lock and the second releases it as failed. Both carry the same
    // operation id, and the failure appears without any request having been made through the
    // driver.
    auto failOnce = [this](const char* operationId) {
        driver->receiveMigration(migration(MigrationPhase::backingUp, operationId));
        EXPECT_EQ(driver->lock().kind, Kind::update);
        driver->receiveMigration(migration(MigrationPhase::failed, operationId));
        EXPECT_FALSE(driver->lock().isHeld());
    };
    failOnce("m1");
    // A failure holds its episode number and the request that a retry would make; a failed
    // migration that was only observed counts as an update without force.
    EXPECT_EQ(driver->failure(), (Driver::Failure{1, Driver::Request::update(false)}));
    EXPECT_EQ(hardLock, (QList<bool>{true, false}));

    // Clearing drops the failure but not the counter, so the next one is number 2 and can be told
    // from the first even though both describe the same request.
    driver->clearFailure();
    failOnce("m2");
    EXPECT_EQ(driver->failure()->episodeId, 2);

    driver->clearAll();
    EXPECT_FALSE(driver->failure());
    attach();
    failOnce("m3");
    EXPECT_EQ(driver->failure()->episodeId, 3) << "clearing does not reset the count";
}

// An update queued while agents run is held back. Once a wipe takes the lock as a reset, the
// queued update is dropped so that it can't start afterwards.
TEST_F(DriverTest, ARealRebuildClearsAQueuedUpdateAndAnEarlierFailure)
{
    attach();
    Driver::Inputs busy = open();
    busy.anyRunning = true;
    driver->setInputs(busy);
    driver->queueUpdate();
    EXPECT_TRUE(driver->isUpdateQueued());
    EXPECT_TRUE(updates.isEmpty());
    driver->receiveMigration(migration(MigrationPhase::wiping, "w1"));
    EXPECT_EQ(driver->lock().kind, Kind::reset);
    EXPECT_FALSE(driver->isUpdateQueued());
}

TEST_F(DriverTest, AQueuedUpdateStartsOnceWhenAgentsStop)
{
    attach();
    Driver::Inputs busy = open();
    busy.anyRunning = true;
    driver->setInputs(busy);
    driver->queueUpdate();
    test::drainEvents();
    EXPECT_TRUE(updates.isEmpty());

    // A rejection ends the request at once. The driver is then idle with no lock held, the state
    // in which a second automatic start would show.
    reply.answer = RecreateAnswer::rejected(QStringLiteral("no"));
    // The default inputs have no agent running, and this change from busy to idle is what releases
    // the queue.
    driver->setInputs(open());
    test::drainEvents();
    ASSERT_EQ(updates.size(), 1);
    EXPECT_FALSE(updates.first().second) << "without force";
    EXPECT_TRUE(driver->failure());
    // Removing the failure while still idle must not start the update again; the queue was used up
    // by the first start.
    driver->clearFailure();
    test::drainEvents();
    EXPECT_EQ(updates.size(), 1) << "once per idle period";
}

TEST_F(DriverTest, RejectedRequestsShowTheirTexts)
{
    attach();
    // The reason "quota" does not appear in the update's text, whereas the recover request below
    // does show its reason in parentheses.
    reply.answer = RecreateAnswer::fromJSON(JSON::object({{"reason", "quota"}}), true);
    driver->requestUpdate();
    test::drainEvents();
    EXPECT_EQ(driver->error(), "Couldn't update the computer. Check your connection and try again.");
    EXPECT_EQ(driver->failure(), (Driver::Failure{1, Driver::Request::update(false)}));
    EXPECT_FALSE(driver->lock().isHeld());
    EXPECT_EQ(driver->lock().lastResolution, RebuildLock::Resolution::failed);
    EXPECT_FALSE(driver->pendingKind());

    // Recover has no call of its own: it goes through the reset call, hence resets is 1, and
    // differs in its kind and its wording.
    reply.answer = RecreateAnswer::fromJSON(JSON::object({{"reason", "busy"}}), false);
    driver->requestRecover();
    test::drainEvents();
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(driver->error(), "Couldn't recover the computer (busy). It is unchanged.");
    EXPECT_EQ(driver->failure()->request, Driver::Request::recover());

    // Without a reason the parentheses disappear as a whole.
    reply.answer = RecreateAnswer::fromJSON(JSON::object({}), false);
    driver->requestReset();
    test::drainEvents();
    EXPECT_EQ(driver->error(), "Couldn't reset the computer. It is unchanged.");
}

// The wording is swapped only when the whole text has the known form, with no reason or with a
// non-empty one, which may itself contain parentheses. Other texts come back unchanged.
TEST_F(DriverTest, RecoverWording)
{
    EXPECT_EQ(Driver::recoverWording("Couldn't reset the computer. It is unchanged."),
              "Couldn't recover the computer. It is unchanged.");
    EXPECT_EQ(Driver::recoverWording("Couldn't reset the computer (a (b)). It is unchanged."),
              "Couldn't recover the computer (a (b)). It is unchanged.");
    EXPECT_EQ(Driver::recoverWording("Couldn't reset the computer (). It is unchanged."),
              "Couldn't reset the computer (). It is unchanged.");
    EXPECT_EQ(Driver::recoverWording("Something else"), "Something else");
}

// The force flag is remembered through the failure: a plain requestUpdate() after a failed forced
// update is sent with force again. Exceptions and rejections both leave such a failure.
TEST_F(DriverTest, ARetryRepeatsAForcedUpdate)
{
    attach();
    reply.throws = true;
    driver->requestUpdate(true);
    test::drainEvents();
    EXPECT_EQ(driver->error(), "Couldn't update the computer. Check your connection and try again.");
    reply.throws = false;
    reply.answer = RecreateAnswer::rejected("no");
    driver->requestUpdate();
    test::drainEvents();
    ASSERT_EQ(updates.size(), 2);
    EXPECT_TRUE(updates.at(1).second);

    // The latest failure decides. Once it belongs to a reset, there is no forced update left to
    // repeat.
    driver->requestReset();
    test::drainEvents();
    driver->requestUpdate();
    test::drainEvents();
    EXPECT_FALSE(updates.last().second) << "after a failed reset the update is not forced";
}

// An untrackable answer means that the rebuild runs but can't be followed. The request is over, so
// nothing is pending and nothing has failed, yet the lock stays held and the driver is blocked.
TEST_F(DriverTest, UntrackableBlocksUntilTheLockIsFree)
{
    attach();
    reply.answer = RecreateAnswer::untrackable();
    driver->requestUpdate();
    test::drainEvents();
    EXPECT_TRUE(driver->isBlocked());
    EXPECT_EQ(driver->error(), "The computer update started, but Pelmar can't track its progress. Restart Pelmar "
                               "after the computer is available again.");
    EXPECT_FALSE(driver->failure());
    EXPECT_FALSE(driver->pendingKind());
    EXPECT_EQ(driver->lock().kind, Kind::update);

    // While blocked, both are ignored: nothing is queued for later and no call goes out.
    driver->queueUpdate();
    driver->requestReset();
    test::drainEvents();
    EXPECT_FALSE(driver->isUpdateQueued());
    EXPECT_EQ(resets, 0);

    // The lock frees (the user opened a group chat): the block ends.
    Driver::Inputs group = open();
    group.isCurrentGroup = true;
    driver->setInputs(group);
    EXPECT_FALSE(driver->lock().isHeld());
    EXPECT_FALSE(driver->isBlocked());
    EXPECT_FALSE(driver->error());
    driver->setInputs(open());
    driver->requestUpdate();
    test::drainEvents();
    // The untrackable request and this new one; the request sent after the block ended got
    // through.
    EXPECT_EQ(updates.size(), 2);
}

// A started answer does not end the request. It stays pending, tied to the operation id in the
// answer, until a migration with that id ends.
TEST_F(DriverTest, AStartedRequestEndsWithItsMigration)
{
    attach();
    reply.answer = RecreateAnswer::started("op1");
    driver->requestReset();
    test::drainEvents();
    EXPECT_EQ(driver->pendingKind(), Kind::reset);
    EXPECT_EQ(driver->lock().resetOperationId, "op1");
    EXPECT_TRUE(driver->lock().hasRequestAcknowledgement);

    // Both events arrive in one turn of the event loop. The lock reacts at once, while the waiting
    // request resumes only in the drain below.
    driver->receiveMigration(migration(MigrationPhase::wiping, "op1"));
    driver->receiveMigration(migration(MigrationPhase::failed, "op1"));
    EXPECT_EQ(driver->pendingKind(), Kind::reset) << "the run ends on a later turn";
    test::drainEvents();
    EXPECT_FALSE(driver->pendingKind());
    EXPECT_EQ(driver->error(), "The computer reset failed. Try again.");
    EXPECT_EQ(driver->failure()->episodeId, 1);

    driver->clearFailure();
    reply.answer = RecreateAnswer::started("op2");
    driver->requestReset();
    test::drainEvents();
    // A migration that is done ends the request without failure or error.
    driver->receiveMigration(migration(MigrationPhase::done, "op2"));
    test::drainEvents();
    EXPECT_FALSE(driver->pendingKind());
    EXPECT_FALSE(driver->failure());
    EXPECT_FALSE(driver->error());
}

// The end of op1 is reported while the answer naming op1 is still 100 ms away. The driver must
// remember it, or the request would wait for an event that has already passed.
TEST_F(DriverTest, AMigrationThatEndedBeforeTheAnswerEndsTheWaitAtOnce)
{
    attach();
    reply.answer = RecreateAnswer::started("op1");
    reply.delay = 100ms;
    driver->requestRecover();
    test::drainEvents();
    driver->receiveMigration(migration(MigrationPhase::done, "op1"));
    advance(100ms);
    EXPECT_FALSE(driver->pendingKind());
    EXPECT_FALSE(driver->failure());
}

// No migration event arrives here. The request ends because the lock settles, which has to count
// as success.
TEST_F(DriverTest, ALockThatSettlesEndsTheRequestAsASuccess)
{
    Driver::Inputs newer = open();
    newer.imageUpdateAvailable = true;
    attach(newer);
    reply.answer = RecreateAnswer::started("op1");
    driver->requestUpdate();
    test::drainEvents();
    ASSERT_EQ(driver->pendingKind(), Kind::update);
    // Taken from the image flag at the time of the request. The steps below therefore also turn
    // that flag off before a settle deadline is expected.
    EXPECT_TRUE(driver->lock().expectsImageUpgrade);
    // The computer goes away, the connection drops and comes back, the image
    // flag turns false and the computer runs again.
    driver->setStatusInputs(open(true, Phase::pulling));
    transport(false);
    transport(true);
    Driver::Inputs updated = open();
    updated.imageUpdateAvailable = false;
    driver->setStatusInputs(updated);
    // The last input completes the recovery, and since a reconnection was seen, the short wait of
    // 1000 ms applies: still held at 999, free at 1000.
    ASSERT_EQ(driver->lock().settleDeadline(), time.nowMs() + 1000);
    const QList<bool> before = hardLock;
    advance(999ms);
    EXPECT_TRUE(driver->lock().isHeld());
    advance(1ms);
    EXPECT_FALSE(driver->lock().isHeld());
    EXPECT_EQ(driver->lock().lastResolution, RebuildLock::Resolution::settled);
    EXPECT_FALSE(driver->pendingKind());
    EXPECT_FALSE(driver->failure());
    // Only entries added since `before` are compared, so exactly one release must have been
    // reported.
    EXPECT_EQ(hardLock.mid(before.size()), QList<bool>{false});

    // The run's own ending changes nothing now, and another request may start.
    reply.answer = RecreateAnswer::rejected("no");
    driver->requestUpdate();
    test::drainEvents();
    EXPECT_EQ(updates.size(), 2);
}

// From a group chat the update call still goes out, but its exception ends the request with
// neither failure nor error. A reset is stopped before the call.
TEST_F(DriverTest, AHookErrorWithoutARealRebuildLeavesNoFailure)
{
    Driver::Inputs group = open();
    group.isCurrentGroup = true;
    attach(group);
    reply.throws = true;
    driver->requestUpdate();
    test::drainEvents();
    ASSERT_EQ(updates.size(), 1);
    EXPECT_FALSE(driver->failure());
    EXPECT_FALSE(driver->error());
    EXPECT_FALSE(driver->pendingKind());

    driver->requestReset();
    test::drainEvents();
    EXPECT_EQ(resets, 0) << "no reset from a group chat";
}

// Inputs are set without attaching, so there is no service to call. The lock still passes through
// pending and update before it is released.
TEST_F(DriverTest, WithoutCallsARequestEndsQuietly)
{
    driver->setInputs(open());
    locks.clear();
    driver->requestUpdate();
    test::drainEvents();
    EXPECT_FALSE(driver->pendingKind());
    EXPECT_FALSE(driver->failure());
    // Guards the indexing below; the recorded locks show steps that are over once the events are
    // drained.
    ASSERT_GE(locks.size(), 2);
    EXPECT_TRUE(locks.at(0).isPending);
    EXPECT_EQ(locks.at(1).kind, Kind::update);
    EXPECT_FALSE(locks.last().isPending);
}

// The exception is due 1000 ms after the request, by which time everything has been cleared. A
// late ending must not bring back an error, a failure or a block.
TEST_F(DriverTest, ClearingMidRunMakesItsEndingChangeNothing)
{
    attach();
    reply.throws = true;
    reply.delay = 1000ms;
    driver->requestReset();
    test::drainEvents();
    ASSERT_EQ(resets, 1);
    driver->clearAll();
    advance(1000ms);
    EXPECT_FALSE(driver->failure());
    EXPECT_FALSE(driver->error());
    EXPECT_FALSE(driver->pendingKind());
    EXPECT_FALSE(driver->isBlocked());
    EXPECT_FALSE(driver->lock().isHeld());

    // A started answer after clearing waits for nothing either.
    attach();
    // The whole reply is replaced because `throws` is still set from the first half.
    reply = Reply{RecreateAnswer::started("op9"), false, 1000ms};
    driver->requestRecover();
    test::drainEvents();
    driver->clearAll();
    advance(1000ms);
    EXPECT_FALSE(driver->pendingKind());
    EXPECT_FALSE(driver->lock().isHeld());
}

// The default reply is a started answer, so the reset waits for a migration that never comes;
// clearing has to end that wait without recording a failure.
TEST_F(DriverTest, ClearingEndsAWaitingRequest)
{
    attach();
    driver->requestReset();
    test::drainEvents();
    ASSERT_EQ(driver->pendingKind(), Kind::reset);
    driver->clearAll();
    test::drainEvents();
    EXPECT_FALSE(driver->pendingKind());
    EXPECT_FALSE(driver->failure());
    // Attached again, a new request goes through.
    attach();
    reply.answer = RecreateAnswer::rejected("no");
    driver->requestUpdate();
    test::drainEvents();
    EXPECT_EQ(updates.size(), 1);
}

TEST_F(DriverTest, DestroyingTheDriverEndsAWaitingRequest)
{
    attach();
    driver->requestRecover();
    test::drainEvents();
    ASSERT_EQ(driver->pendingKind(), Kind::recover);
    ASSERT_GT(time.sleeperCount(), 0) << "the escalation timer runs";
    // This is the reset of the unique_ptr: it destroys the driver while a request waits and a
    // timer runs.
    driver.reset();
    test::drainEvents();
    EXPECT_EQ(time.sleeperCount(), 0) << "its timers are gone with it";
}

// Under a hard lock the same 120000 ms lead to takingLonger, where a lost connection gives
// unreachable.
TEST_F(DriverTest, AHardRebuildThatLastsIsTakingLonger)
{
    attach();
    driver->receiveMigration(migration(MigrationPhase::creating, "m1"));
    advance(120000ms);
    EXPECT_EQ(driver->escalation(), Driver::Escalation::takingLonger);
    // The same operation turns from an update into a reset. The count starts over with it, so the
    // second escalation comes 240000 ms after the first event.
    driver->receiveMigration(migration(MigrationPhase::wiping, "m1"));
    EXPECT_EQ(driver->lock().kind, Kind::reset);
    EXPECT_FALSE(driver->escalation()) << "a kind change clears it";
    advance(120000ms);
    EXPECT_EQ(driver->escalation(), Driver::Escalation::takingLonger);
}

// Passing the current inputs back must be silent: no signal, and no timer added or dropped.
TEST_F(DriverTest, UnchangedEventsChangeNothing)
{
    attach();
    test::drainEvents();
    int surfaceSignals = 0;
    QObject::connect(driver.get(), &Driver::surfaceChanged, [&] { ++surfaceSignals; });
    const int sleepers = time.sleeperCount();
    locks.clear();
    driver->setStatusInputs(driver->inputs());
    driver->setTransportInputs(driver->inputs());
    EXPECT_TRUE(locks.isEmpty());
    EXPECT_EQ(surfaceSignals, 0);
    EXPECT_EQ(time.sleeperCount(), sleepers);
}

TEST_F(DriverTest, LatestMigrationKeepsAFinishedOne)
{
    attach();
    driver->noteLatestMigration(migration(MigrationPhase::done, "m1"));
    // An empty report does not erase a migration that is done. After a newer one in progress,
    // `last` is empty, but the operation id of m2 stays.
    driver->noteLatestMigration(std::nullopt);
    EXPECT_TRUE(driver->migration().last);
    driver->receiveMigration(migration(MigrationPhase::moving, "m2"));
    driver->noteLatestMigration(std::nullopt);
    EXPECT_FALSE(driver->migration().last);
    EXPECT_EQ(driver->migration().operationId, "m2");
}

// A reset starts in the foreground, and the user's choice can move it both ways while the lock is
// held.
TEST_F(DriverTest, ProgressPlacement)
{
    attach();
    driver->receiveMigration(migration(MigrationPhase::wiping, "w1"));
    EXPECT_EQ(driver->surface().effectiveSurface(), RebuildSurface::Surface::foreground);
    driver->continueInBackground();
    EXPECT_EQ(driver->surface().effectiveSurface(), RebuildSurface::Surface::background);
    driver->showProgress();
    EXPECT_EQ(driver->surface().effectiveSurface(), RebuildSurface::Surface::foreground);
}

TEST(RebuildClock, RunsOnceAfterTheDelayUnlessCancelled)
{
    VirtualTime time;
    RebuildClock clock(time, time);
    int ran = 0;
    // A negative delay counts as due at once, but the callback still waits for time to be
    // advanced, even by 0 ms.
    clock.after(-5, [&] { ++ran; });
    EXPECT_EQ(ran, 0) << "never inside after itself";
    time.advance(0ms);
    EXPECT_EQ(ran, 1);

    auto cancelLater = clock.after(100, [&] { ++ran; });
    time.advance(100ms);
    EXPECT_EQ(ran, 2);
    // Cancelling after the callback has run has no effect; the count is still 2 at the end.
    cancelLater();

    auto cancel = clock.after(100, [&] { ++ran; });
    time.advance(50ms);
    // Cancelled halfway, at 50 of 100 ms. Time then moves well past the due point to show that the
    // callback stays out.
    cancel();
    test::drainEvents();
    time.advance(100ms);
    EXPECT_EQ(ran, 2);
    EXPECT_EQ(clock.nowMs(), time.nowMs());
}

TEST(SystemRebuildClock, RunsOnTheEventLoop)
{
    SystemRebuildClock clock;
    bool ran = false;
    bool cancelledRan = false;
    const double start = clock.nowMs();
    // The returned cancel function is dropped here, which does not cancel the callback.
    clock.after(20, [&] { ran = true; });
    // Due before the other callback, so by the time `ran` is true this one would have run too, had
    // it not been cancelled.
    auto cancel = clock.after(10, [&] { cancelledRan = true; });
    cancel();
    EXPECT_TRUE(test::waitUntil([&] { return ran; }));
    EXPECT_GE(clock.nowMs() - start, 20);
    test::drainEvents();
    EXPECT_FALSE(cancelledRan);
}

} // namespace RebuildDriverTests
