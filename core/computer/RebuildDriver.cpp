/*
 * Feeds a rebuild lock with events and turns its changes into signals, placement and timers. Store
 * inputs, transport changes, migration events and timer callbacks become lock events that go
 * through apply, which compares the old lock with the new one and acts on the difference.
 * Migration events that come while the driver is inactive are recorded, and the last one is
 * applied when refreshActivity sees it become active. Since apply can re-enter itself, its later
 * steps read m_lock again instead of relying on their own copies. A full reset in clearAll
 * bypasses apply and replaces the lock directly.
 */
#include "core/computer/RebuildDriver.h"

#include "core/computer/RebuildDriverWaiter.h"

namespace pelmar {

using Event = RebuildLock::Event;
using Kind = RebuildLock::Kind;

namespace {

bool isResetting(std::optional<Kind> kind)
{
    return kind == Kind::reset || kind == Kind::recover;
}

} // namespace

RebuildDriver::Kind RebuildDriver::Request::kind() const
{
    switch (type) {
    case Type::reset:
        return Kind::reset;
    case Type::recover:
        return Kind::recover;
    case Type::update:
        break;
    }
    return Kind::update;
}

QString RebuildDriver::rawValue(Escalation escalation)
{
    return escalation == Escalation::unreachable ? QStringLiteral("unreachable") : QStringLiteral("taking-longer");
}

std::optional<RebuildDriver::Escalation> RebuildDriver::escalationFromRaw(QStringView raw)
{
    if (raw == u"unreachable")
        return Escalation::unreachable;
    if (raw == u"taking-longer")
        return Escalation::takingLonger;
    return std::nullopt;
}

RebuildDriver::RebuildDriver(std::shared_ptr<RebuildClock> clock, QObject* parent)
    : QObject(parent),
      m_lock(ComputerPhase::off, std::nullopt),
      m_surface(RebuildSurface::LockView(), std::nullopt),
      m_clock(clock ? std::move(clock) : std::make_shared<SystemRebuildClock>())
{
    noteTransport();
}

// Setters that signal only on a real change ---------------------------------

void RebuildDriver::setLockValue(const RebuildLock& lock)
{
    if (lock == m_lock)
        return;
    m_lock = lock;
    Q_EMIT lockChanged();
}

void RebuildDriver::setPendingKind(std::optional<Kind> kind)
{
    if (kind != m_pendingKind) {
        m_pendingKind = kind;
        Q_EMIT pendingKindChanged();
    }
    // A pending kind set where none was forgets an earlier placement choice.
    m_surface.setPending(kind);
    Q_EMIT surfaceChanged();
}

void RebuildDriver::setUpdateQueued(bool queued)
{
    if (queued == m_isUpdateQueued)
        return;
    m_isUpdateQueued = queued;
    Q_EMIT isUpdateQueuedChanged();
}

void RebuildDriver::setBlocked(bool blocked)
{
    if (blocked == m_isBlocked)
        return;
    m_isBlocked = blocked;
    Q_EMIT isBlockedChanged();
}

void RebuildDriver::setError(const std::optional<QString>& error)
{
    if (error == m_error)
        return;
    m_error = error;
    Q_EMIT errorChanged();
}

void RebuildDriver::setFailure(const std::optional<Failure>& failure)
{
    if (failure == m_failure)
        return;
    m_failure = failure;
    Q_EMIT failureChanged();
}

void RebuildDriver::setEscalation(std::optional<Escalation> escalation)
{
    if (escalation == m_escalation)
        return;
    m_escalation = escalation;
    Q_EMIT escalationChanged();
}

void RebuildDriver::setInputsValue(const Inputs& inputs)
{
    if (inputs == m_inputs)
        return;
    m_inputs = inputs;
    Q_EMIT inputsChanged();
}

void RebuildDriver::cancel(RebuildClock::Cancel& timer)
{
    if (!timer)
        return;
    // Forget it first: cancelling may run code that arms a new one.
    auto cancelIt = std::move(timer);
    timer = nullptr;
    cancelIt();
}

// The store's side ----------------------------------------------------------

bool RebuildDriver::isActive() const
{
    // A reset or recover counts without a box, so the driver stays active while the box is gone; a
    // pending update needs one.
    return !m_inputs.isCurrentGroup && (m_inputs.boxId || isResetting(m_pendingKind));
}

void RebuildDriver::attach(Calls calls, const Inputs& inputs)
{
    m_calls = std::move(calls);
    setInputsValue(inputs);
    m_connectedOnce = true;
    // Set before noteTransport, so a transport that is down at attach arms no reconnect timer
    // until it has been up once.
    m_connectedSinceConnect = inputs.transportConnected;
    noteTransport();
    refreshActivity();
    syncInputs();
}

void RebuildDriver::setInputs(const Inputs& inputs)
{
    setInputsValue(inputs);
    refreshActivity();
    syncInputs();
    fireQueuedUpdate();
}

// Unlike setInputs, this neither checks activity nor tries the queued update itself.
void RebuildDriver::setStatusInputs(const Inputs& inputs)
{
    setInputsValue(inputs);
    syncInputs();
}

void RebuildDriver::setTransportInputs(const Inputs& inputs)
{
    setInputsValue(inputs);
    noteTransport();
}

void RebuildDriver::applyPendingRequest(Kind kind, const std::optional<QString>& operationId)
{
    if (isResetting(kind))
        apply(Event::request(kind, operationId, std::nullopt, now()));
    else
        apply(Event::request(Kind::update, std::nullopt, RebuildLock::Source::request, now()));
}

void RebuildDriver::applyLastMigration()
{
    if (const auto& last = m_migration.last)
        apply(Event::migration(last->phase, last->operationId, now()));
}

void RebuildDriver::refreshActivity()
{
    const bool active = isActive();
    if (active == m_wasActive)
        return;
    // Stored before an event is applied, because apply can call this method again.
    m_wasActive = active;
    if (!active) {
        cancel(m_reconnectTimer);
        apply(Event::deactivate(now()));
        return;
    }
    // Migration events that came while inactive did not reach the lock: the pending request goes
    // in first, then the last migration on top of it.
    if (m_pendingKind)
        applyPendingRequest(*m_pendingKind, m_resetOperationIdHeld);
    applyLastMigration();
}

void RebuildDriver::syncInputs()
{
    if (m_inputs.imageUpdateAvailable != m_lock.imageUpdateAvailable)
        apply(Event::imageUpdate(m_inputs.imageUpdateAvailable, now()));
    // The computer says there is nothing to update to.
    if (m_inputs.imageUpdateAvailable == false && m_isUpdateQueued)
        setUpdateQueued(false);
    apply(Event::box(m_inputs.boxId, m_inputs.phase, now()));
}

void RebuildDriver::noteTransport()
{
    const bool up = m_inputs.transportConnected;
    if (m_lastTransport == up)
        return;
    m_lastTransport = up;
    apply(Event::connection(up, now()));
    // A return within the 2.5 s grace stops the timer here: down at 0 ms and up at 1000 ms does
    // not become a reconnecting rebuild.
    cancel(m_reconnectTimer);
    if (up) {
        if (m_connectedOnce)
            m_connectedSinceConnect = true;
        return;
    }
    // A drop becomes a reconnecting rebuild only after a grace period, only
    // when the transport had been up since attaching, and only when nothing
    // else holds the lock by then.
    if (m_connectedOnce && m_connectedSinceConnect && isActive()) {
        QPointer<RebuildDriver> self(this);
        m_reconnectTimer = m_clock->after(2500, [self] {
            if (!self)
                return;
            self->m_reconnectTimer = nullptr;
            if (!self->m_lock.kind && self->isActive())
                self->apply(Event::request(Kind::reconnecting, std::nullopt, std::nullopt, self->now()));
        });
    }
}

void RebuildDriver::receiveMigration(const std::optional<MigrationEvent>& event)
{
    const MigrationRecord before = m_migration;
    m_migration.record(event);
    // Signalled even for an event that leaves the record unchanged; the waiter and the lock are
    // told of real changes alone.
    Q_EMIT migrationChanged();
    if (m_migration == before)
        return;
    if (m_waiter)
        m_waiter->check(m_migration.last);
    if (m_migration.last && isActive())
        applyLastMigration();
}

void RebuildDriver::noteLatestMigration(const std::optional<MigrationEvent>& event)
{
    // A finished migration stays recorded when the backend has none to tell.
    if (!event && m_migration.last && isTerminal(m_migration.last->phase))
        return;
    receiveMigration(event);
}

// Applying events ------------------------------------------------------------

void RebuildDriver::apply(const Event& event)
{
    // Copies, because a nested apply below may replace m_lock while these two are still being
    // compared.
    const RebuildLock old = m_lock;
    const RebuildLock next = old.applying(event);
    if (next == old)
        return;

    const bool wasHard = isHardLocked();
    setLockValue(next);
    if (isHardLocked() != wasHard && m_onHardLockChanged)
        m_onHardLockChanged(isHardLocked());

    // Failures.
    if (!old.isHard() && next.isHard()) {
        // A real rebuild began.
        setFailure(std::nullopt);
        if (!m_pendingKind)
            setUpdateQueued(false);
    } else if (old.isHard() && !next.kind && next.lastResolution == RebuildLock::Resolution::failed && !m_failure) {
        // The request is rebuilt from the kind that failed, so a failed recover yields a recover
        // request. A failure already set is kept.
        const Request request = *old.kind == Kind::reset     ? Request::reset()
                                : *old.kind == Kind::recover ? Request::recover()
                                                             : Request::update(false);
        setFailure(Failure{++m_episodes, request});
    }

    // Placement.
    if (RebuildSurface::LockView(old) != RebuildSurface::LockView(next) || old.stage() != next.stage()
        || old.lastResolutionKind != next.lastResolutionKind) {
        m_surface.update(RebuildSurface::LockView(m_lock));
        Q_EMIT surfaceChanged();
    }

    // Timers.
    if (!old.kind) {
        // No kind was held before, so the release steps further down do not apply and the method
        // ends early.
        if (next.kind)
            syncEscalation();
        scheduleSettle();
        return;
    }
    if (old.kind == next.kind) {
        // Same kind, perhaps a new stage or deadline: the settle timer is set again while the
        // escalation timer runs on.
        scheduleSettle();
    } else {
        syncEscalation();
        scheduleSettle();
        if (!next.kind && next.lastResolution == RebuildLock::Resolution::settled && m_pendingKind) {
            // This client's request ended with the rebuild; the run's own
            // ending is stale from here on.
            ++m_requestCount;
            // The waiter is detached before it is finished, so code it resumes finds none in
            // place.
            if (auto waiter = std::exchange(m_waiter, nullptr))
                waiter->finish(nullptr);
            m_inFlight = false;
            // Cleared before refreshActivity, which counts a pending reset as activity: without a
            // box the driver may now turn inactive.
            setPendingKind(std::nullopt);
            refreshActivity();
            apply(Event::pending(false, now()));
        }
    }

    // Reads m_lock rather than next, since the nested events above may have moved it on.
    if (!m_lock.kind && m_isBlocked && !m_pendingKind) {
        setBlocked(false);
        m_inFlight = false;
        setError(std::nullopt);
    }
    if (!m_lock.kind)
        fireQueuedUpdate();
}

void RebuildDriver::scheduleSettle()
{
    cancel(m_settleTimer);
    if (!m_lock.kind)
        return;
    const auto deadline = m_lock.settleDeadline();
    if (!deadline)
        return;
    QPointer<RebuildDriver> self(this);
    // A deadline already past gives 0; one at 10000 with now at 9400 gives 600 ms.
    m_settleTimer = m_clock->after(std::max(*deadline - now(), 0.0), [self] {
        if (!self)
            return;
        self->m_settleTimer = nullptr;
        self->apply(Event::tick(self->now()));
        // A tick that leaves the lock as it was makes apply return before it sets a timer, so one
        // is set here; a timer that apply did set is kept. The driver may be gone by now, through
        // code run by its signals.
        if (self && !self->m_settleTimer)
            self->scheduleSettle();
    });
}

void RebuildDriver::syncEscalation()
{
    // Restarts on a change of kind alone, so stage changes within one rebuild do not put off the
    // escalation.
    if (m_lock.kind == m_escalationKind)
        return;
    m_escalationKind = m_lock.kind;
    restartEscalation();
}

void RebuildDriver::restartEscalation()
{
    cancel(m_escalationTimer);
    setEscalation(std::nullopt);
    if (!m_lock.kind)
        return;
    QPointer<RebuildDriver> self(this);
    // After two minutes without a restart, a reconnecting lock is reported as unreachable and the
    // other kinds as taking longer.
    m_escalationTimer = m_clock->after(120000, [self] {
        if (!self || !self->m_lock.kind)
            return;
        self->m_escalationTimer = nullptr;
        self->setEscalation(self->m_lock.kind == Kind::reconnecting ? Escalation::unreachable
                                                                    : Escalation::takingLonger);
    });
}

void RebuildDriver::keepWaiting()
{
    // Withdraws the escalation and allows another two minutes; with no kind held there is nothing
    // to wait for.
    if (m_lock.kind)
        restartEscalation();
}

// The queued update -----------------------------------------------------------

void RebuildDriver::queueUpdate()
{
    if (m_isBlocked || m_isUpdateQueued)
        return;
    setUpdateQueued(true);
    // A newly queued update may start at once, even if an earlier one already fired in this idle
    // period.
    m_queueFired = false;
    fireQueuedUpdate();
}

void RebuildDriver::cancelQueuedUpdate()
{
    setUpdateQueued(false);
}

void RebuildDriver::clearFailure()
{
    if (!m_failure)
        return;
    setFailure(std::nullopt);
    // A queued update that already fired in this idle period stays put, because m_queueFired is
    // still set.
    fireQueuedUpdate();
}

void RebuildDriver::fireQueuedUpdate()
{
    // Once per idle period: a queued update that failed starts again only
    // after some agent has worked and stopped.
    if (m_inputs.anyRunning) {
        m_queueFired = false;
        return;
    }
    if (!m_isUpdateQueued || m_queueFired || m_inFlight || m_pendingKind || m_lock.kind || !m_inputs.boxId)
        return;
    // Set before start, so a call that comes back here does not start a second one.
    m_queueFired = true;
    start(Request::update(false));
}

// Placement -------------------------------------------------------------------

void RebuildDriver::continueInBackground()
{
    m_surface.moveToBackground();
    Q_EMIT surfaceChanged();
}

void RebuildDriver::showProgress()
{
    m_surface.bringToForeground();
    Q_EMIT surfaceChanged();
}

// Clearing --------------------------------------------------------------------

void RebuildDriver::clearAll()
{
    ++m_generation;
    if (auto waiter = std::exchange(m_waiter, nullptr))
        waiter->finish(nullptr);
    cancel(m_settleTimer);
    cancel(m_reconnectTimer);
    m_inFlight = false;
    setBlocked(false);
    if (m_pendingKind) {
        // Not through setPendingKind, as the surface is built anew further down.
        m_pendingKind.reset();
        Q_EMIT pendingKindChanged();
    }
    setUpdateQueued(false);
    m_queueFired = false;
    setError(std::nullopt);
    setFailure(std::nullopt);
    m_resetOperationIdHeld.reset();
    // Directly, not as an event: the store is resetting and is not told.
    setLockValue(RebuildLock(ComputerPhase::off, std::nullopt));
    // With activity and transport state forgotten, the next attach counts both as changes: an
    // active driver replays what it holds, and the transport state is sent to the lock again.
    m_wasActive = false;
    m_lastTransport.reset();
    m_migration = MigrationRecord{};
    Q_EMIT migrationChanged();
    m_calls.reset();
    m_surface = RebuildSurface(RebuildSurface::LockView(), std::nullopt);
    m_surface.update(RebuildSurface::LockView(m_lock));
    Q_EMIT surfaceChanged();
    // Comes after the lock is replaced, so an escalation timer left from the old kind is cancelled
    // and its escalation withdrawn.
    syncEscalation();
}

} // namespace pelmar
