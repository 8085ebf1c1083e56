/*
 * Checks RebuildLock as a value: an event goes in, a new lock comes out and the old one is
 * unchanged, so several outcomes can be tried from one state. Events carry their own time, which
 * lets the tests fix deadlines without a clock. Single transitions go through reduce(), while
 * applying() is used where a tick may also settle the lock. The tests move from taking the lock,
 * through migrations and connection drops, to the conditions and waits that free it.
 */
#include "core/computer/RebuildLock.h"

#include <gtest/gtest.h>

namespace RebuildLockTests {

using namespace pelmar;

using Lock = RebuildLock;
using Kind = RebuildLock::Kind;
using Source = RebuildLock::Source;
using Event = RebuildLock::Event;
using Phase = ComputerPhase;
using MP = MigrationPhase;

namespace {

// A free lock that has seen computer b1 running while connected.
Lock healthy(double at = 0)
{
    // A new lock already counts as connected, so one report of a running box is enough.
    Lock lock;
    lock = lock.reduce(Event::box(QStringLiteral("b1"), Phase::running, at));
    return lock;
}

// Folds the events from left to right. Their order matters, since each one acts on the lock left
// by the one before.
Lock apply(Lock lock, std::initializer_list<Event> events)
{
    for (const Event& e : events)
        lock = lock.applying(e);
    return lock;
}

} // namespace

TEST(RebuildLock, UpdateRequestOnAFreeLock)
{
    Lock lock = healthy();
    lock = lock.reduce(Event::request(Kind::update, QStringLiteral("op1"), Source::request, 10));
    EXPECT_EQ(lock.kind, Kind::update);
    // The id given with an update request is not kept, unlike the id of a reset below.
    EXPECT_FALSE(lock.operationId);
    // The computer is already running and connected, so readiness counts from the request at 10
    // and not from the box report at 0.
    EXPECT_EQ(lock.readySince, 10);
    EXPECT_EQ(lock.connectedSince, 10);
    EXPECT_EQ(lock.lockBoxId, "b1");
    EXPECT_EQ(lock.updateSource, Source::request);
    // Still false, because no sign of a teardown has been seen; a reset sets it from the start.
    EXPECT_FALSE(lock.hasLeftHealthy);
}

TEST(RebuildLock, ResetRequestsRestartAndEscalate)
{
    Lock lock = healthy().reduce(Event::request(Kind::reset, QStringLiteral("op1"), std::nullopt, 1));
    EXPECT_TRUE(lock.hasLeftHealthy);
    EXPECT_EQ(lock.operationId, "op1");
    EXPECT_EQ(lock.resetOperationId, "op1");
    // Repeating the same operation changes nothing, not even a time, while a new id restarts the
    // reset.
    EXPECT_EQ(lock.reduce(Event::request(Kind::reset, QStringLiteral("op1"), std::nullopt, 2)), lock);
    const Lock restarted = lock.reduce(Event::request(Kind::reset, QStringLiteral("op2"), std::nullopt, 2));
    EXPECT_EQ(restarted.resetOperationId, "op2");
    EXPECT_TRUE(restarted.hasLeftHealthy);

    // A held lock only moves up: recover can't replace a reset, but a reset replaces recover, and
    // recover replaces an update. Reconnecting replaces none of them.
    EXPECT_EQ(lock.reduce(Event::request(Kind::recover, QStringLiteral("op3"), std::nullopt, 3)), lock);
    const Lock recovering = healthy().reduce(Event::request(Kind::recover, std::nullopt, std::nullopt, 1));
    EXPECT_EQ(recovering.reduce(Event::request(Kind::reset, QStringLiteral("r"), std::nullopt, 2)).kind, Kind::reset);

    const Lock updating = healthy().reduce(Event::request(Kind::update, std::nullopt, Source::request, 1));
    EXPECT_EQ(updating.reduce(Event::request(Kind::reconnecting, std::nullopt, std::nullopt, 2)), updating);
    const Lock escalated = updating.reduce(Event::request(Kind::recover, QStringLiteral("r"), std::nullopt, 2));
    EXPECT_EQ(escalated.kind, Kind::recover);
    EXPECT_EQ(escalated.resetOperationId, "r");
    EXPECT_TRUE(escalated.hasLeftHealthy);
}

TEST(RebuildLock, AutomaticUpdates)
{
    // The healthy computer starts pulling by itself.
    Lock lock = healthy().reduce(Event::box(QStringLiteral("b1"), Phase::pulling, 5));
    EXPECT_EQ(lock.kind, Kind::update);
    EXPECT_EQ(lock.updateSource, Source::automatic);
    EXPECT_EQ(lock.lockBoxId, "b1");
    EXPECT_TRUE(lock.hasLeftHealthy);
    EXPECT_EQ(lock.teardownObserved, Lock::Teardown::box);
    // Pulling on a computer that was not the observed one is no automatic update, so the lock
    // stays free.
    EXPECT_FALSE(healthy().reduce(Event::box(QStringLiteral("b2"), Phase::pulling, 5)).isHeld());

    EXPECT_EQ(lock.reduce(Event::request(Kind::update, std::nullopt, Source::automatic, 6)).updateSource,
              Source::automatic);
    // A repeated update request overwrites the source, even with an empty one.
    EXPECT_EQ(lock.reduce(Event::request(Kind::update, std::nullopt, std::nullopt, 6)).updateSource, std::nullopt);

    // Another computer reported ends it before it is recorded.
    const Lock ended = lock.reduce(Event::box(QStringLiteral("b2"), Phase::running, 7));
    EXPECT_FALSE(ended.isHeld());
    EXPECT_EQ(ended.lastResolution, Lock::Resolution::cancelled);
    EXPECT_EQ(ended.observedBoxId, "b2");
}

// The time 99 must not leak into the lock: readySince stays at 10, or repeated reports would keep
// pushing the settle deadline back.
TEST(RebuildLock, SameBoxReportChangesNothing)
{
    Lock lock = healthy().reduce(Event::request(Kind::update, std::nullopt, Source::request, 10));
    EXPECT_EQ(lock.reduce(Event::box(QStringLiteral("b1"), Phase::running, 99)), lock);
}

TEST(RebuildLock, Migrations)
{
    Lock lock = Lock().reduce(Event::migration(MP::backingUp, QStringLiteral("m1"), 1));
    EXPECT_EQ(lock.kind, Kind::update);
    EXPECT_EQ(lock.updateSource, Source::migration);
    EXPECT_EQ(lock.operationId, "m1");
    // The end of a different operation is ignored; only m1 marks the migration as finished.
    EXPECT_EQ(lock.reduce(Event::migration(MP::done, QStringLiteral("m2"), 2)), lock);
    EXPECT_TRUE(lock.reduce(Event::migration(MP::done, QStringLiteral("m1"), 2)).hasTerminalMigration);

    // An update is released even by a failure with another id, whereas the reset below insists on
    // its own.
    const Lock failed = lock.reduce(Event::migration(MP::failed, QStringLiteral("other"), 3));
    EXPECT_EQ(failed.lastResolution, Lock::Resolution::failed);
    EXPECT_EQ(failed.lastResolutionKind, Kind::update);
    // While a request is pending, a failure without an id can't be matched to it and is ignored.
    Lock pending = lock.reduce(Event::pending(true, 3));
    EXPECT_EQ(pending.reduce(Event::migration(MP::failed, std::nullopt, 4)), pending);

    const Lock reset = Lock().reduce(Event::migration(MP::wiping, QStringLiteral("w1"), 1));
    EXPECT_EQ(reset.kind, Kind::reset);
    EXPECT_EQ(reset.reduce(Event::migration(MP::failed, QStringLiteral("w2"), 2)), reset);
    EXPECT_FALSE(reset.reduce(Event::migration(MP::failed, QStringLiteral("w1"), 2)).isHeld());
}

TEST(RebuildLock, ConnectionDrops)
{
    const Lock held = healthy().reduce(Event::request(Kind::update, std::nullopt, Source::request, 1));
    const Lock dropped = held.reduce(Event::connection(false, 2));
    EXPECT_EQ(dropped.teardownObserved, Lock::Teardown::transport);
    EXPECT_TRUE(dropped.hasLeftHealthy);
    // A drop wipes the readiness, and the return at 3 starts it afresh, so time before the drop
    // does not count towards settling.
    EXPECT_FALSE(dropped.readySince);
    const Lock back = dropped.reduce(Event::connection(true, 3));
    EXPECT_TRUE(back.reconnectedSinceLeft);
    EXPECT_EQ(back.readySince, 3);

    // On a free lock a drop only records the connection; teardown is tracked just for a held lock.
    const Lock free = healthy().reduce(Event::connection(false, 2));
    EXPECT_FALSE(free.isConnected);
    EXPECT_EQ(free.teardownObserved, Lock::Teardown::none);
    EXPECT_FALSE(free.hasLeftHealthy);
}

TEST(RebuildLock, DeactivatingAPendingUpdateKeepsItsProgress)
{
    // Pending is set before the lock is taken, and this is what lets the progress survive
    // deactivation.
    Lock lock = healthy().reduce(Event::pending(true, 0));
    lock = lock.reduce(Event::request(Kind::update, std::nullopt, Source::request, 1));
    lock = lock.reduce(Event::connection(false, 2)).reduce(Event::connection(true, 3));
    const Lock off = lock.reduce(Event::deactivate(4));
    EXPECT_FALSE(off.isHeld());
    EXPECT_EQ(off.lastResolution, Lock::Resolution::cancelled);
    EXPECT_EQ(off.readySince, 3);
    EXPECT_TRUE(off.hasLeftHealthy);
    // Taking the lock again while still pending carries the progress over.
    EXPECT_TRUE(off.reduce(Event::request(Kind::update, std::nullopt, Source::request, 5)).reconnectedSinceLeft);
}

TEST(RebuildLock, SettleOfAReset)
{
    Lock lock = healthy().reduce(Event::pending(true, 0));
    // The box goes off, the connection drops and returns, and the box runs again at 100: a
    // complete teardown and recovery, but without the migration's end.
    lock = apply(lock, {Event::request(Kind::reset, QStringLiteral("op1"), std::nullopt, 1), Event::acknowledged(2),
                        Event::box(QStringLiteral("b1"), Phase::off, 3), Event::connection(false, 4),
                        Event::connection(true, 5), Event::box(QStringLiteral("b1"), Phase::running, 100)});
    ASSERT_TRUE(lock.isHeld());
    // Ready since 100 plus the long wait of 2500 gives 2600.
    EXPECT_EQ(lock.settleDeadline(), 2600) << "slow, and also while pending";

    // The end of the migration moves readySince from 100 to 500 and makes the short wait apply,
    // but a pending request withholds the deadline.
    lock = lock.applying(Event::migration(MP::done, QStringLiteral("op1"), 500));
    EXPECT_EQ(lock.readySince, 500);
    EXPECT_FALSE(lock.settleDeadline()) << "done, but the request is still pending";
    lock = lock.applying(Event::pending(false, 600));
    // 500 plus the short wait of 1000. The end of pending at 600 does not move the start.
    EXPECT_EQ(lock.settleDeadline(), 1500);

    // The deadline itself counts as due: held at 1499, free at 1500. settledIfDue() gives the same
    // lock as the tick.
    EXPECT_TRUE(lock.applying(Event::tick(1499)).isHeld());
    const Lock settled = lock.applying(Event::tick(1500));
    EXPECT_FALSE(settled.isHeld());
    EXPECT_EQ(settled.lastResolution, Lock::Resolution::settled);
    EXPECT_EQ(settled.lastResolutionKind, Kind::reset);
    EXPECT_EQ(lock.settledIfDue(1500), settled);
}

TEST(RebuildLock, SettleOfAnUpdate)
{
    Lock lock = healthy().reduce(Event::request(Kind::update, std::nullopt, Source::request, 1));
    // The update is acknowledged, and the box pulls and runs again without the connection ever
    // dropping.
    lock = apply(lock, {Event::acknowledged(2), Event::box(QStringLiteral("b1"), Phase::pulling, 3),
                        Event::box(QStringLiteral("b1"), Phase::running, 100)});
    EXPECT_EQ(lock.settleDeadline(), 2600) << "without a reconnection it waits longer";
    // Ready again since 300, and with a reconnection seen the short wait applies: 300 + 1000 =
    // 1300, earlier than the 2600 before.
    lock = lock.reduce(Event::connection(false, 200)).reduce(Event::connection(true, 300));
    EXPECT_EQ(lock.readySince, 300);
    EXPECT_EQ(lock.settleDeadline(), 1300);
}

TEST(RebuildLock, Stage)
{
    Lock reset = healthy().reduce(Event::request(Kind::reset, std::nullopt, std::nullopt, 1));
    // The phase is set directly, so the stage can be checked for it without the other effects of a
    // box event.
    reset.boxPhase = Phase::pulling;
    EXPECT_EQ(reset.stage(), Lock::Stage::preparing);
    Lock reconnecting = healthy().reduce(Event::request(Kind::reconnecting, std::nullopt, std::nullopt, 1));
    EXPECT_EQ(reconnecting.stage(), Lock::Stage::starting);
    // The same kind gives another stage once the box sleeps, so the stage depends on kind and
    // phase together.
    reconnecting.boxPhase = Phase::sleeping;
    EXPECT_EQ(reconnecting.stage(), Lock::Stage::tearingDown);
    EXPECT_FALSE(healthy().stage());
}

TEST(RebuildLock, RawValues)
{
    EXPECT_EQ(rawValue(Source::automatic), "auto");
    EXPECT_EQ(rebuildSourceFromRaw(u"auto"), Source::automatic);
    EXPECT_EQ(rebuildKindFromRaw(u"reconnecting"), Kind::reconnecting);
    // Raw texts are matched with their case, and an unknown one gives an empty result instead of a
    // default.
    EXPECT_FALSE(rebuildStageFromRaw(u"Starting"));
}

} // namespace RebuildLockTests
