/*
 * Plays a scripted voice call on timers. start publishes a ringing state, then launches one
 * coroutine per script step and one that moves the wave; each sleeps, takes hold of the call again
 * and changes the state through update. hangUp cancels them, publishes the ended state and has
 * clearLater remove it. State, listeners, numbers and task tokens are shared under m_lock, and
 * listeners are called after it is released.
 */
#include "core/voice/DemoCall.h"

#include "core/base/Clock.h"
#include "core/base/Error.h"
#include "core/voice/CallNap.h"
#include "core/voice/CallWords.h"

#include <QRandomGenerator>

#include <chrono>
#include <cmath>

namespace pelmar {

namespace {

std::chrono::milliseconds seconds(double value)
{
    // Rounds to the nearest millisecond: 2.4 seconds at speed 0.7 is 3,428.57 ms and becomes
    // 3,429.
    return std::chrono::milliseconds(std::llround(value * 1000));
}

// A number from 0.25 to 1.0, both ends included.
double demoBarFactor()
{
    const double unit = double(QRandomGenerator::global()->generate64()) / double(UINT64_MAX);
    return 0.25 + 0.75 * std::min(unit, 1.0);
}

} // namespace

const QList<DemoCall::Step>& DemoCall::script()
{
    // Times count from the start of the call, not from the step before. Live comes first because
    // the clock and the wave wait for it. No step ends the call: after the last one it stays live
    // and listening until hangUp.
    static const QList<Step> steps{
        {2.4, Live{}},
        {3.0, Speak{}},
        {3.2, CallLine{false, QStringLiteral("Hey Sam, good to hear from you. What can I do for you?")}},
        {5.2, Listen{}},
        {7.6, CallLine{true, QStringLiteral("Can you move the launch review to Friday?")}},
        {8.4, Speak{}},
        {8.6, CallLine{false, QStringLiteral("Done. The launch review is now on Friday at 2 pm, and Priya and "
                                             "Marco have the new time.")}},
        {11.8, Listen{}},
        {14.2, CallLine{true, QStringLiteral("Perfect, thanks.")}},
        {14.8, Speak{}},
        {15.0, CallLine{false, QStringLiteral("Anytime. Anything else?")}},
        {16.8, Listen{}},
    };
    return steps;
}

std::shared_ptr<DemoCall> DemoCall::create(double speed, Clock* clock, Sleeper* sleeper)
{
    // A shared_ptr has to own the call, since start and hangUp hand out weak_from_this. A clock or
    // sleeper passed in is kept by reference and must outlive the call.
    return std::shared_ptr<DemoCall>(new DemoCall(speed, clock ? *clock : Clock::system(),
                                                  sleeper ? *sleeper : Sleeper::system()));
}

// A speed of 0 or less becomes 1, as step times are divided by it.
DemoCall::DemoCall(double speed, Clock& clock, Sleeper& sleeper)
    : m_speed(speed > 0 ? speed : 1), m_clock(clock), m_sleeper(sleeper)
{
}

DemoCall::~DemoCall()
{
    // Sleeping coroutines hold only weak pointers; cancelling lets them end without waiting out
    // their pause.
    for (const CancelToken& token : m_tasks)
        token.cancel();
}

void DemoCall::publish(std::optional<CallState> state)
{
    QList<Listener> listeners;
    quint64 sequence;
    {
        // State, number and listeners are taken together under the lock. The calls come after it,
        // so two threads can deliver out of order, and the number tells which state is newer.
        std::lock_guard lock(m_lock);
        m_state = state;
        sequence = ++m_sequence;
        listeners = m_listeners;
    }
    for (const Listener& listener : listeners)
        listener(state, sequence);
}

template <typename Change>
void DemoCall::update(Change&& change)
{
    std::optional<CallState> state;
    QList<Listener> listeners;
    quint64 sequence;
    {
        std::lock_guard lock(m_lock);
        // change runs under the lock, so it must not call back into the engine. Returning false
        // uses no number and tells nobody, so it must then have left the state alone.
        if (!m_state || !change(*m_state))
            return;
        state = m_state;
        sequence = ++m_sequence;
        listeners = m_listeners;
    }
    for (const Listener& listener : listeners)
        listener(state, sequence);
}

void DemoCall::start(const QString& agentId, const QString& agentName, const QString& agentColour)
{
    {
        std::lock_guard lock(m_lock);
        // An ended state still counts, so a new call is refused until clearLater has run.
        if (m_state)
            return;
    }
    CallState ringing;
    ringing.phase = CallState::Phase::ringing;
    ringing.status = CallWords::calling();
    ringing.agentId = agentId;
    ringing.agentName = agentName;
    ringing.agentColour = agentColour;
    // Published before the beats start, because update does nothing without a state.
    publish(ringing);

    QList<CancelToken> tokens;
    const std::weak_ptr<DemoCall> weak = weak_from_this();
    for (const Step& step : script()) {
        tokens.append(CancelToken());
        playBeat(weak, step, tokens.last());
    }
    tokens.append(CancelToken());
    animateLevels(weak, tokens.last());
    std::lock_guard lock(m_lock);
    m_tasks = tokens;
}

void DemoCall::setMuted(bool muted)
{
    update([muted](CallState& state) {
        state.isMuted = muted;
        return true;
    });
}

void DemoCall::hangUp()
{
    std::optional<CallState> state;
    QList<CancelToken> tasks;
    {
        std::lock_guard lock(m_lock);
        state = m_state;
        tasks = std::exchange(m_tasks, {});
    }
    if (!state || state->phase == CallState::Phase::ended)
        return;
    // A Live beat sets the phase whatever it was, so pending ones are cancelled before the call is
    // marked ended.
    for (const CancelToken& token : tasks)
        token.cancel();
    const QDateTime now = m_clock.now();
    update([&](CallState& call) {
        call.phase = CallState::Phase::ended;
        call.status = CallWords::callEnded();
        call.agentSpeaking = false;
        call.levels = {};
        call.endedAt = now;
        return true;
    });
    CancelToken token;
    clearLater(weak_from_this(), token);
    std::lock_guard lock(m_lock);
    m_tasks.append(token);
}

void DemoCall::observe(Listener listener)
{
    std::optional<CallState> state;
    quint64 sequence;
    {
        std::lock_guard lock(m_lock);
        // Joining the list and reading the state under one lock leaves no gap in which a change
        // could be missed.
        m_listeners.append(listener);
        state = m_state;
        sequence = m_sequence;
    }
    listener(state, sequence);
}

void DemoCall::dismiss() {}

QCoro::Task<> DemoCall::playBeat(std::weak_ptr<DemoCall> weak, Step step, CancelToken token)
{
    double speed = 1;
    Sleeper* sleeper = nullptr;
    // This hold ends with the block, so the sleep below does not keep the call alive.
    if (auto self = weak.lock()) {
        speed = self->m_speed;
        sleeper = &self->m_sleeper;
    } else {
        co_return;
    }
    auto nap = napThenHold(*sleeper, seconds(step.time / speed), token, weak);
    const std::shared_ptr<DemoCall> self = co_await std::move(nap);
    if (!self)
        co_return;
    const QDateTime now = self->m_clock.now();
    self->update([&](CallState& state) {
        if (const auto* line = std::get_if<CallLine>(&step.beat)) {
            state.lines.append(*line);
        } else if (std::holds_alternative<Live>(step.beat)) {
            state.phase = CallState::Phase::live;
            state.status.clear();
            state.connectedAt = now;
        } else {
            // Speak sets the flag and Listen clears it; a spoken line leaves it as it was.
            state.agentSpeaking = std::holds_alternative<Speak>(step.beat);
        }
        return true;
    });
}

QCoro::Task<> DemoCall::animateLevels(std::weak_ptr<DemoCall> weak, CancelToken token)
{
    while (!token.isCancelled()) {
        Sleeper* sleeper = nullptr;
        if (auto self = weak.lock())
            sleeper = &self->m_sleeper;
        else
            co_return;
        auto nap = napThenHold(*sleeper, std::chrono::milliseconds(90), token, weak);
        const std::shared_ptr<DemoCall> self = co_await std::move(nap);
        if (!self)
            co_return;
        self->update([](CallState& state) {
            // While the call rings the loop keeps ticking but publishes nothing.
            if (state.phase != CallState::Phase::live)
                return false;
            // A speaking agent gives levels from 0.25 to 1 even when muted; listening gives 0.0875
            // to 0.35, or a flat 0 when muted.
            const double base = state.agentSpeaking ? 1.0 : (state.isMuted ? 0.0 : 0.35);
            QList<double> levels(24);
            for (double& level : levels)
                level = base * demoBarFactor();
            state.levels = std::move(levels);
            return true;
        });
    }
}

QCoro::Task<> DemoCall::clearLater(std::weak_ptr<DemoCall> weak, CancelToken token)
{
    Sleeper* sleeper = nullptr;
    if (auto self = weak.lock())
        sleeper = &self->m_sleeper;
    else
        co_return;
    auto nap = napThenHold(*sleeper, std::chrono::milliseconds(1200), token, weak);
    // With the state gone, start accepts a call again. The 1.2 seconds are not scaled by the
    // call's speed.
    if (const std::shared_ptr<DemoCall> self = co_await std::move(nap))
        self->publish(std::nullopt);
}

} // namespace pelmar
