/*
 * Two coroutines, a connection loop and a watchdog, share one mutex-guarded state. The loop in run
 * opens a stream at the resume offset, lets read drain it, pauses and starts again; read passes
 * values to handle, which stores the offset, updates the latest events, steers the watchdog and
 * calls the listeners. The watchdog does not reconnect by itself: it cancels the reader, and the
 * loop does the rest. Tokens are cancelled and listeners called after the mutex is released,
 * because either may run code that takes it again.
 */
#include "core/computer/MigrationRelay.h"

#include "core/computer/MigrationRelayState.h"
#include "core/account/ComputerServiceStream.h"
#include "core/wire/ConnectEnvelopes.h"

#include <QLoggingCategory>

#include <algorithm>
#include <cmath>

namespace pelmar {

namespace {
Q_LOGGING_CATEGORY(relayLog, "pelmar.migration")
}

using RelayState = MigrationRelay::State;

MigrationRelay::MigrationRelay(Opener open, const Clock& clock, Sleeper& sleeper)
    : d(std::make_shared<RelayState>(std::move(open), clock, sleeper))
{
}

MigrationRelay::Opener MigrationRelay::serviceOpener(AccountClient& api, HTTPStreamOpener& http)
{
    return [&api, &http](const QString& offset) {
        return streamComputerService(api, http, QStringLiteral("WatchTarnBoxMigration"),
                                     JSON::object({{"fromOffsetKey", offset}, {"includeFinished", true}}));
    };
}

MigrationRelay::~MigrationRelay()
{
    // Waiting tasks hold the state weakly, so dropping it would not wake them; cancelling their
    // tokens does.
    stop();
}

double MigrationRelay::retryDelay(int quickEnds)
{
    if (quickEnds < 2)
        return baseDelay;
    // The exponent is capped so a long row of quick ends cannot grow it without bound: 2 gives 3 *
    // 2 = 6 s, 5 gives 3 * 16 = 48 s, and 6 or more give 96, cut to 60 s.
    return std::min(maxDelay, baseDelay * std::pow(2.0, std::min(quickEnds, 6) - 1));
}

void MigrationRelay::start()
{
    CancelToken loop;
    {
        std::lock_guard lock(d->mutex);
        if (d->running)
            return;
        d->noComputer = 0;
        d->running = RelayState::Slot{loop, d->nextId++};
    }
    // Called with the mutex released: the coroutine runs at once up to its first wait and locks
    // the same non-recursive mutex on the way.
    RelayState::run(d, loop);
}

void MigrationRelay::stop()
{
    RelayState::Slot running, attempt, watchdog;
    {
        // The slots are emptied before the tokens are cancelled, so a task that wakes up finds no
        // running loop and restartWatchdog arms no new timer. The resume offset stays, and a later
        // start continues from it.
        std::lock_guard lock(d->mutex);
        running = std::exchange(d->running, {});
        attempt = std::exchange(d->attempt, {});
        watchdog = std::exchange(d->watchdog, {});
        d->owed.reset();
    }
    // Cancelling the loop also cancels its pause (a child of its token).
    for (const RelayState::Slot* slot : {&running, &attempt, &watchdog}) {
        if (*slot)
            slot->token.cancel();
    }
}

std::function<void()> MigrationRelay::addListener(Listener listener)
{
    quint64 id;
    {
        std::lock_guard lock(d->mutex);
        id = d->nextId++;
        d->listeners.insert(id, std::move(listener));
    }
    return [weak = std::weak_ptr<RelayState>(d), id] {
        if (auto state = weak.lock()) {
            std::lock_guard lock(state->mutex);
            state->listeners.remove(id);
        }
    };
}

void MigrationRelay::expect(std::optional<QString> operationId)
{
    RelayState::Slot pause;
    {
        std::lock_guard lock(d->mutex);
        // Set here as well as in arm, which leaves owed alone when a watchdog is already running.
        d->owed = operationId;
        // A long back-off means the computer seemed absent; an accepted
        // request says it is coming, so look at once.
        if (d->noComputer >= 2)
            pause = d->pausing;
        d->noComputer = 0;
    }
    if (pause)
        pause.token.cancel();
    d->arm(operationId);
}

std::optional<MigrationEvent> MigrationRelay::latest() const
{
    std::lock_guard lock(d->mutex);
    // lastUpdate is cleared when its connection ends, so between connections progress is no longer
    // reported, while the last ending still is.
    return d->lastUpdate ? d->lastUpdate : d->lastTerminal;
}

std::optional<QString> MigrationRelay::owed() const
{
    std::lock_guard lock(d->mutex);
    return d->owed;
}

bool MigrationRelay::isWatching() const
{
    std::lock_guard lock(d->mutex);
    return bool(d->watchdog);
}

QCoro::Task<> RelayState::run(std::weak_ptr<RelayState> weak, CancelToken loop)
{
    for (;;) {
        if (loop.isCancelled())
            co_return;
        auto state = weak.lock();
        if (!state)
            co_return;
        QString offset;
        {
            std::lock_guard lock(state->mutex);
            offset = state->resumeOffset;
        }
        const QDateTime started = state->clock.now();
        JSONStream stream = state->open(offset);
        const CancelToken reader = loop.child();
        quint64 readerId;
        {
            std::lock_guard lock(state->mutex);
            readerId = state->nextId++;
            state->attempt = Slot{reader, readerId};
        }
        state.reset(); // never held across a wait
        const bool empty = co_await read(weak, std::move(stream), offset, reader);

        state = weak.lock();
        if (!state)
            co_return;
        // Counts a stream that ended normally without a value in under 5 s; a failure, a cut or a
        // cancelled reader sets the count back to 0 and waits the base 3 s.
        const bool quick = empty && started.msecsTo(state->clock.now()) < qint64(quickEnd * 1000);
        double delay;
        {
            std::lock_guard lock(state->mutex);
            state->lastUpdate.reset();
            // After a stop and a new start this slot may belong to another loop's reader, which
            // must not be forgotten here.
            if (state->attempt.id == readerId)
                state->attempt = {};
            if (quick) {
                state->noComputer += 1;
                delay = retryDelay(state->noComputer);
            } else {
                state->noComputer = 0;
                delay = baseDelay;
            }
        }
        if (loop.isCancelled())
            co_return;
        const CancelToken pause = loop.child();
        quint64 pauseId;
        {
            std::lock_guard lock(state->mutex);
            pauseId = state->nextId++;
            state->pausing = Slot{pause, pauseId};
        }
        Sleeper& sleeper = state->sleeper;
        state.reset();
        try {
            co_await sleeper.sleep(std::chrono::milliseconds(qint64(delay * 1000)), pause);
        } catch (const CancelledError&) {
            // `expect` cut the pause short, or the loop was stopped.
        }
        if (auto s = weak.lock()) {
            std::lock_guard lock(s->mutex);
            if (s->pausing.id == pauseId)
                s->pausing = {};
        }
    }
}

QCoro::Task<bool> RelayState::read(std::weak_ptr<RelayState> weak, JSONStream stream, QString offset, CancelToken token)
{
    bool arrived = false;
    try {
        for (;;) {
            std::optional<JSON> value = co_await stream.next(token);
            if (!value)
                break;
            if (auto state = weak.lock())
                state->handle(*value);
            arrived = true;
        }
        // The one path that can return true: a normal end with nothing delivered, which run may
        // count towards the back-off.
        co_return !arrived && !token.isCancelled();
    } catch (const CancelledError&) {
        co_return false; // the watchdog or `stop` broke the connection
    } catch (const ConnectStreamCut&) {
        co_return false; // a cut keeps the offset: the position is still good
    } catch (const std::exception& error) {
        qCDebug(relayLog) << "migration stream failed:" << error.what();
    } catch (...) {
    }
    // A stream that fails before delivering anything may have been refused
    // for its offset: start the next one from the beginning.
    if (!arrived && !offset.isEmpty() && !token.isCancelled()) {
        if (auto state = weak.lock()) {
            std::lock_guard lock(state->mutex);
            state->resumeOffset.clear();
        }
    }
    co_return false;
}

void RelayState::handle(const JSON& value)
{
    // The position is kept even when the value names no known phase, so such a value still moves
    // the resume point.
    if (const JSON* key = value.objectPtr() ? value.find(u"offsetKey") : nullptr) {
        if (auto offset = key->nonEmptyString()) {
            std::lock_guard lock(mutex);
            resumeOffset = *offset;
        }
    }
    const auto event = MigrationEvent::decode(value);
    if (!event)
        return;
    QList<Listener> targets;
    {
        std::lock_guard lock(mutex);
        lastUpdate = event;
        // An ending outlives its connection until a different operation shows up: after "a" is
        // done, a creating event for "b" drops it, while an event without an id leaves it in
        // place.
        if (isTerminal(event->phase)) {
            lastTerminal = event;
        } else if (lastTerminal && event->operationId && event->operationId != lastTerminal->operationId) {
            lastTerminal.reset(); // another operation has begun
        }
        // A copy, so listeners run unlocked and may add or remove listeners; one removed during
        // this delivery may still be called.
        targets = listeners.values();
    }
    if (!isTerminal(event->phase)) {
        arm(event->operationId);
        restartWatchdog();
    } else {
        bool finished;
        {
            std::lock_guard lock(mutex);
            // With "b" owed, the end of "a" keeps the watchdog going; with nothing owed, whichever
            // end comes stops it.
            finished = !owed || owed == event->operationId;
        }
        if (finished)
            disarm();
        else
            restartWatchdog(); // the expected operation has not ended yet
    }
    for (const Listener& listener : targets)
        listener(*event);
}

void RelayState::arm(const std::optional<QString>& operationId)
{
    {
        std::lock_guard lock(mutex);
        // The budget is refilled even when a watchdog is running, but owed is not replaced then:
        // progress of another operation does not change which end is awaited.
        remainingStalls = stallBudget;
        if (watchdog || !running)
            return;
        owed = operationId;
    }
    restartWatchdog();
}

void RelayState::restartWatchdog()
{
    Slot previous;
    CancelToken timer;
    {
        std::lock_guard lock(mutex);
        if (!running)
            return;
        previous = watchdog;
        // A child of the loop's token, so stopping the loop ends the timer too. The new slot is in
        // place before the old timer is cancelled.
        timer = running.token.child();
        watchdog = Slot{timer, nextId++};
    }
    if (previous)
        previous.token.cancel();
    watch(weak_from_this(), timer);
}

QCoro::Task<> RelayState::watch(std::weak_ptr<RelayState> weak, CancelToken token)
{
    Sleeper* sleeper;
    {
        auto state = weak.lock();
        if (!state)
            co_return;
        sleeper = &state->sleeper;
    }
    try {
        co_await sleeper->sleep(std::chrono::milliseconds(qint64(stallTimeout * 1000)), token);
    } catch (const CancelledError&) {
        co_return;
    }
    // The sleep may have run out just before the token was cancelled; a replaced timer must not
    // count as a stall.
    if (token.isCancelled())
        co_return;
    if (auto state = weak.lock())
        state->watchdogFired();
}

void RelayState::watchdogFired()
{
    Slot reader;
    {
        std::lock_guard lock(mutex);
        // A budget of 20 pays for 20 reconnects; with no events in between, the 21st expiry, about
        // 21 * 30 = 630 s after the last refill, gives up.
        if (remainingStalls < 1) {
            // Twenty silences in a row: the operation is not coming back.
            watchdog = {};
            owed.reset();
            return;
        }
        remainingStalls -= 1;
        // Empty during the pause between connections: the stall is still spent, but there is no
        // reader to cancel.
        reader = attempt;
    }
    if (reader)
        reader.token.cancel(); // the loop reconnects from the resume offset
    restartWatchdog();
}

void RelayState::disarm()
{
    Slot timer;
    {
        std::lock_guard lock(mutex);
        timer = std::exchange(watchdog, {});
        owed.reset();
    }
    if (timer)
        timer.token.cancel();
}

} // namespace pelmar
