/*
 * Tracks each started run as a flight keyed by agent and routine, and keeps that key blocked until
 * the flight ends. `start` records the flight before it sends the request; the request's answer
 * and the store's change news then both move it on, whichever comes first. A flight ends in
 * `finish`, which clears the flight, its number, its timers and its block together. Two timer
 * tables feed into that, one for the cool-down and one for a running run that has gone missing.
 */
#include "core/routines/RoutineTestRuns.h"

#include "core/base/CancelToken.h"
#include "core/base/Clock.h"
#include "core/base/Error.h"
#include "core/routines/RoutineStore.h"

#include <QHash>
#include <QPointer>

#include <algorithm>
#include <functional>

namespace pelmar {

namespace {

// Joins the two ids in a key. An agent id must not contain it, since `refresh` cuts the agent
// prefix off to get the routine id back.
constexpr QChar separator(0x1F);

// Calls `then` after `delay` unless the token is cancelled first.
QCoro::Task<> afterDelay(Sleeper& sleeper, std::chrono::milliseconds delay, CancelToken token,
                         std::function<void()> then)
{
    try {
        auto wait = sleeper.sleep(delay, token);
        co_await std::move(wait);
    } catch (const CancelledError&) {
        co_return;
    }
    // A token cancelled without the sleep throwing still stops the call here.
    if (!token.isCancelled())
        then();
}

} // namespace

struct RoutineTestRuns::Private {
    explicit Private(Sleeper& s) : sleeper(s) {}

    Sleeper& sleeper;
    QSet<QString> blocked;
    QHash<QString, RoutineRunFlight> flights;
    // Which start a flight belongs to, so that a late answer never acts on
    // a newer flight of the same routine.
    QHash<QString, quint64> flightNumbers;
    quint64 lastFlightNumber = 0;
    QHash<QString, CancelToken> expiries;
    QHash<QString, CancelToken> vanished;
    // An agent whose last flight was ended by a timer stays in this set until the next change news
    // drops it.
    QSet<QString> watching;
    // The stores followed, each once.
    QSet<const RoutineStore*> followed;

    bool hasFlightOf(const QString& agentId) const
    {
        // The separator is part of the prefix, so agent "a1" does not match the keys of agent
        // "a10".
        const QString prefix = agentId + separator;
        for (auto it = flights.cbegin(); it != flights.cend(); ++it) {
            if (it.key().startsWith(prefix))
                return true;
        }
        return false;
    }
};

RoutineTestRuns::RoutineTestRuns(Sleeper& sleeper, QObject* parent)
    : QObject(parent), d(std::make_unique<Private>(sleeper))
{
}

RoutineTestRuns::~RoutineTestRuns()
{
    // Pending delays end quietly.
    for (const CancelToken& token : std::as_const(d->expiries))
        token.cancel();
    for (const CancelToken& token : std::as_const(d->vanished))
        token.cancel();
}

QString RoutineTestRuns::key(const QString& agentId, const QString& routineId)
{
    return agentId + separator + routineId;
}

bool RoutineTestRuns::isBlocked(const QString& agentId, const QString& routineId) const
{
    return d->blocked.contains(key(agentId, routineId));
}

QSet<QString> RoutineTestRuns::blocked() const
{
    return d->blocked;
}

std::optional<RoutineRunFlight> RoutineTestRuns::flight(const QString& agentId, const QString& routineId) const
{
    const auto it = d->flights.constFind(key(agentId, routineId));
    if (it == d->flights.cend())
        return std::nullopt;
    return *it;
}

bool RoutineTestRuns::isWatching(const QString& agentId) const
{
    return d->watching.contains(agentId);
}

QCoro::Task<> RoutineTestRuns::start(QString agentId, QString routineId, RoutineStore* store)
{
    const QString k = key(agentId, routineId);
    if (!store || d->flights.contains(k))
        co_return;
    const std::optional<Routine> routine = store->routine(agentId, routineId);
    const quint64 number = ++d->lastFlightNumber;
    // Recorded before the signal and the request: a listener that starts the same routine again is
    // turned away, and change news that arrives ahead of the answer finds the flight.
    d->flights.insert(k, RoutineRunFlight::awaitingNext(routine ? &*routine : nullptr));
    d->flightNumbers.insert(k, number);
    d->blocked.insert(k);
    Q_EMIT blockedChanged();
    watch(agentId, store);

    QPointer<RoutineTestRuns> self(this);
    QPointer<RoutineStore> storeGuard(store);
    auto request = store->runAgentAutomationNow(agentId, routineId);
    const bool accepted = co_await std::move(request);
    if (!self)
        co_return;
    // The flight can end while the request is pending, for instance when the routine disappears,
    // and the user can start it again. If this call made flight 1 and the key now holds flight 2,
    // the numbers differ and the late answer leaves the new flight alone.
    const auto ours = [&] { return d->flights.contains(k) && d->flightNumbers.value(k) == number; };

    if (accepted) {
        // Done before the phase is read below, because the list may already show the run as
        // running or finished.
        if (storeGuard)
            refresh(agentId, *storeGuard);
        if (ours()) {
            // A run that has not shown up yet is held for the cool-down only;
            // one seen running stays blocked until it is seen finished.
            RoutineRunFlight::Phase phase = d->flights.value(k).phase;
            if (std::holds_alternative<RoutineRunFlight::Awaiting>(phase))
                phase = RoutineRunFlight::Cooldown{};
            setPhase(k, phase);
        }
    } else if (ours() && !std::holds_alternative<RoutineRunFlight::Cooldown>(d->flights.value(k).phase)) {
        // A flight already cooling down does not get here; its timer ends it even though the
        // request failed.
        finish(k);
    }
}

void RoutineTestRuns::watch(const QString& agentId, RoutineStore* store)
{
    if (d->watching.contains(agentId))
        return;
    d->watching.insert(agentId);
    if (d->followed.contains(store))
        return;
    d->followed.insert(store);
    // A later store may be allocated at the same address; if the old pointer stayed in the set,
    // that store would count as followed and never be connected.
    connect(store, &QObject::destroyed, this, [this, store] { d->followed.remove(store); });
    store->onRoutinesChanged(this, [this, store](const QString& changed) { onRoutinesChanged(changed, store); });
}

void RoutineTestRuns::onRoutinesChanged(const QString& agentId, const RoutineStore* store)
{
    // A copy, because the loop removes agents and a listener of `blockedChanged` may start a run
    // that adds one.
    const QSet<QString> agents = d->watching;
    for (const QString& agent : agents) {
        if (!agentId.isEmpty() && agent != agentId)
            continue;
        refresh(agent, *store);
        if (!d->hasFlightOf(agent))
            d->watching.remove(agent);
    }
}

void RoutineTestRuns::refresh(const QString& agentId, const RoutineStore& store)
{
    const QString prefix = agentId + separator;
    // A snapshot, because `finish` removes entries while the loop runs. Each key is checked again
    // in case a signal listener caused its flight to end meanwhile.
    const QList<QString> keys = d->flights.keys();
    for (const QString& k : keys) {
        if (!k.startsWith(prefix) || !d->flights.contains(k))
            continue;
        const std::optional<Routine> routine = store.routine(agentId, k.mid(prefix.size()));
        RoutineRunFlight flight = d->flights.value(k);
        if (!flight.advance(routine ? &*routine : nullptr)) {
            finish(k);
            continue;
        }
        setPhase(k, flight.phase);
        if (const auto* running = std::get_if<RoutineRunFlight::Running>(&flight.phase)) {
            // Reading `routine` unchecked relies on `advance` having answered false when the
            // routine is gone. A run that reappears stops its timer, so a later absence gets the
            // full minute again.
            const bool present = std::any_of(routine->runs.cbegin(), routine->runs.cend(),
                [&](const RoutineRun& run) { return run.id == running->runId; });
            if (present)
                stopTimer(k, true);
            else
                finishAfter(k, vanishedRunLimit, true);
        }
    }
}

void RoutineTestRuns::setPhase(const QString& k, const RoutineRunFlight::Phase& phase)
{
    d->flights[k].phase = phase;
    // From here only the cool-down timer decides the end, so the wait for a missing run is
    // dropped.
    if (std::holds_alternative<RoutineRunFlight::Cooldown>(phase)) {
        stopTimer(k, true);
        finishAfter(k, cooldown, false);
    }
}

void RoutineTestRuns::finish(const QString& k)
{
    // The signal comes last, so a listener already sees the flight gone and can start the routine
    // again at once.
    d->flights.remove(k);
    d->flightNumbers.remove(k);
    stopTimer(k, false);
    stopTimer(k, true);
    if (d->blocked.remove(k))
        Q_EMIT blockedChanged();
}

void RoutineTestRuns::finishAfter(const QString& k, std::chrono::milliseconds delay, bool vanished)
{
    QHash<QString, CancelToken>& timers = vanished ? d->vanished : d->expiries;
    // A second cool-down (or a run still missing) does not restart the wait.
    if (timers.contains(k))
        return;
    const CancelToken token;
    timers.insert(k, token);
    afterDelay(d->sleeper, delay, token, [self = QPointer<RoutineTestRuns>(this), k, vanished] {
        if (self)
            self->timerFired(k, vanished);
    });
}

void RoutineTestRuns::timerFired(const QString& k, bool vanished)
{
    (vanished ? d->vanished : d->expiries).remove(k);
    finish(k);
}

void RoutineTestRuns::stopTimer(const QString& k, bool vanished)
{
    QHash<QString, CancelToken>& timers = vanished ? d->vanished : d->expiries;
    if (const auto it = timers.find(k); it != timers.end()) {
        // Copied because erasing invalidates the iterator, and erased first so that code resumed
        // by the cancel no longer finds the timer.
        const CancelToken token = *it;
        timers.erase(it);
        token.cancel();
    }
}

} // namespace pelmar
