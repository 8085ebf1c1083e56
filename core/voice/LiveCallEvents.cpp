// What the transport reports: events into state changes, tool calls into
// tasks, and the voice wave's levels.

#include "core/voice/LiveCall.h"

#include "core/agents/PlainWords.h"
#include "core/base/Clock.h"
#include "core/voice/CallNap.h"
#include "core/voice/CallWords.h"
#include "core/voice/LiveCallFields.h"
#include "core/voice/VoiceTransport.h"

#include <QRandomGenerator>

#include <algorithm>

namespace pelmar {

namespace {

constexpr int levelCount = 24;

// A number from 0.25 to 1.0, both ends included.
double liveBarFactor()
{
    // The divisor rounds to 2^64 as a double, and so does the largest draw, so the quotient
    // reaches exactly 1.0. A draw of 0 gives a factor of 0.25, one halfway gives 0.625.
    const double unit = double(QRandomGenerator::global()->generate64()) / double(UINT64_MAX);
    return 0.25 + 0.75 * std::min(unit, 1.0);
}

} // namespace

// Drops events of another generation, then acts on the first matching kind. The lock is held just
// for reading or writing fields and is released before updateCall, fail or endCall is reached.
void LiveCall::handleEvent(const VoiceEvent& event, quint64 generation, const QString& agentId)
{
    bool finished;
    {
        std::lock_guard lock(m->lock);
        if (m->current != generation)
            return;
        finished = m->finished;
    }
    if (finished) {
        // A conversation that connected after the call ended is closed.
        if (event.as<VoiceEvent::Connected>())
            spawn([transport = m_transport] { endTransport(transport); });
        return;
    }

    if (const auto* connected = event.as<VoiceEvent::Connected>()) {
        std::optional<QString> conversationId;
        {
            std::lock_guard lock(m->lock);
            // A connection reported without an id keeps the one already stored. endCall later
            // hands this id to the wrap-up for its recap asks.
            if (connected->conversationId)
                m->conversationId = connected->conversationId;
            conversationId = m->conversationId;
        }
        writeLog(QStringLiteral("connected: conversation ") + conversationId.value_or(QStringLiteral("unknown")));
        const QDateTime now = m_clock.now();
        // connectedAt keeps the first time, so a repeated Connected event does not move the start
        // of the call.
        updateCall(generation, [&](CallState& state) {
            state.phase = CallState::Phase::live;
            state.status.clear();
            if (!state.connectedAt)
                state.connectedAt = now;
        });
    } else if (const auto* speaking = event.as<VoiceEvent::AgentSpeaking>()) {
        {
            // Kept twice: this flag drives the wave in animateLevels, while agentSpeaking in the
            // state is what listeners see.
            std::lock_guard lock(m->lock);
            m->speaking = speaking->speaking;
        }
        updateCall(generation, [&](CallState& state) { state.agentSpeaking = speaking->speaking; });
    } else if (const auto* activity = event.as<VoiceEvent::Activity>()) {
        // Nothing is published here; the next tick of animateLevels picks the level up.
        std::lock_guard lock(m->lock);
        m->activity = activity->level;
    } else if (const auto* line = event.as<VoiceEvent::Line>()) {
        const QString text = line->text.trimmed();
        if (text.isEmpty() || isHiddenLine(text))
            return;
        updateCall(generation, [&](CallState& state) { state.lines.append(CallLine{line->fromPerson, text}); });
    } else if (const auto* transcript = event.as<VoiceEvent::Transcript>()) {
        // Replaces all lines gathered so far, where a Line event adds one. A transcript with
        // nothing worth keeping empties the list.
        QList<CallLine> kept;
        for (const CallLine& each : transcript->lines) {
            if (!each.text.trimmed().isEmpty() && !isHiddenLine(each.text))
                kept.append(each);
        }
        updateCall(generation, [&](CallState& state) { state.lines = kept; });
    } else if (const auto* tool = event.as<VoiceEvent::Tool>()) {
        // The token is taken before the task is spawned, so an end that comes before the task
        // starts is still noticed. The tool is copied because the event is only borrowed for this
        // call.
        const CancelToken token = newTask();
        spawn([weak = weak_from_this(), tool = *tool, agentId, generation, token] {
            runTool(weak, tool, agentId, generation, token);
        });
    } else if (const auto* failed = event.as<VoiceEvent::Failed>()) {
        handleFailure(failed->message, generation);
    } else if (event.as<VoiceEvent::Ended>()) {
        // An end before any connection is a failed start, not a finished call. If another thread
        // finished the call since the check above, this goes to endCall, which returns at once.
        bool stillConnecting;
        {
            std::lock_guard lock(m->lock);
            stillConnecting = (!m->state || !m->state->connectedAt) && !m->finished;
        }
        if (stillConnecting)
            fail(CallWords::couldntConnect(), generation);
        else
            endCall(agentId);
    }
}

void LiveCall::handleFailure(const QString& message, quint64 generation)
{
    bool connected;
    {
        std::lock_guard lock(m->lock);
        connected = m->state && m->state->connectedAt;
    }
    if (connected) {
        // The call goes on until the transport reports its end.
        writeLog(QStringLiteral("banner: sdk error: ") + message);
        return;
    }
    writeLog(QStringLiteral("banner: sdk error before connecting: ") + message);
    // A blank message says nothing a person could act on.
    QString text = PlainWords::orFallback(message, CallWords::couldntConnect());
    if (text.isEmpty())
        text = CallWords::couldntConnect();
    fail(text, generation);
}

// Redraws the wave about every 90 ms until the token is cancelled, the call is no longer wanted or
// the engine is gone. The engine is not held by this loop while it naps.
QCoro::Task<> LiveCall::animateLevels(std::weak_ptr<LiveCall> weak, quint64 generation, CancelToken token)
{
    while (!token.isCancelled()) {
        Sleeper* sleeper;
        {
            auto self = weak.lock();
            if (!self || !self->stillWanted(generation))
                co_return;
            sleeper = &self->m_sleeper;
        }
        auto nap = napThenHold(*sleeper, std::chrono::milliseconds(90), token, weak);
        const std::shared_ptr<LiveCall> self = co_await std::move(nap);
        if (!self)
            co_return;

        double base;
        {
            std::lock_guard lock(self->m->lock);
            const bool muted = self->m->state && self->m->state->isMuted;
            // The agent's voice wins over mute and gives full height; a muted person gives flat
            // bars. Otherwise the activity sets the height: at 0.4, each bar falls between 0.1 and
            // 0.4.
            base = self->m->speaking ? 1.0 : muted ? 0.0 : std::clamp(self->m->activity, 0.0, 1.0);
        }
        QList<double> levels(levelCount);
        for (double& level : levels)
            level = base * liveBarFactor();

        std::optional<CallState> state;
        QList<Listener> listeners;
        quint64 sequence;
        {
            std::lock_guard lock(self->m->lock);
            if (!self->m->state)
                continue;
            if (self->m->state->phase == CallState::Phase::live)
                self->m->state->levels = std::move(levels);
            // State, number and listeners are copied under one lock so that they match. notify
            // runs after it is released, because a listener that called back into the engine would
            // otherwise block on the same mutex.
            state = self->m->state;
            sequence = ++self->m->sequence;
            listeners = self->m->listeners;
        }
        self->notify(state, sequence, listeners);
    }
}

} // namespace pelmar
