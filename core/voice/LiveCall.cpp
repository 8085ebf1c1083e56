// The engine object: its construction, its state operations and the five
// operations of a call engine.

#include "core/voice/LiveCall.h"

#include "core/backend/AgentBackend.h"
#include "core/base/Clock.h"
#include "core/base/ThreadContext.h"
#include "core/voice/CallTonePlaying.h"
#include "core/voice/CallWords.h"
#include "core/voice/LiveCallFields.h"
#include "core/voice/VoiceCallText.h"
#include "core/voice/VoiceTransport.h"

#include <QUuid>

namespace pelmar {

// Holds the state of one call at a time and passes its changes on to the listeners. A state change
// is made under the lock, takes the next sequence number and copies the listener list; notify then
// runs with the lock released. start gets a new generation from beginCall, publishes the ringing
// state and sets off the ringing and connect tasks, which carry that generation to tell later
// whether the call is still theirs. dismiss clears the state once the call has ended, and start
// does nothing while a state is present.
std::shared_ptr<LiveCall> LiveCall::create(Setup setup)
{
    return std::shared_ptr<LiveCall>(new LiveCall(std::move(setup)));
}

LiveCall::LiveCall(Setup setup)
    : m_backend(setup.backend),
      m_transport(std::move(setup.transport)),
      m_personName(std::move(setup.personName)),
      m_voiceFor(std::move(setup.voiceFor)),
      m_tones(std::move(setup.tones)),
      m_quiet(setup.quiet),
      m_failedStays(setup.failedStays),
      m_log(std::move(setup.log)),
      m_clock(setup.clock ? *setup.clock : Clock::system()),
      m_sleeper(setup.sleeper ? *setup.sleeper : Sleeper::system()),
      m(std::make_unique<Fields>())
{
    // Tasks are handed to the thread that constructs the engine, so create has to be called on the
    // thread meant to run them.
    m->home = currentThreadContext();
}

LiveCall::~LiveCall()
{
    // The tasks end on their own once they find the engine gone; cancelling
    // them ends their waits now.
    for (const CancelToken& token : m->tasks)
        token.cancel();
}

// --- State operations ---------------------------------------------------------------------

void LiveCall::notify(const std::optional<CallState>& state, quint64 sequence,
                      const QList<Listener>& listeners) const
{
    for (const Listener& listener : listeners)
        listener(state, sequence);
}

void LiveCall::publish(std::optional<CallState> state)
{
    QList<Listener> listeners;
    quint64 sequence;
    {
        std::lock_guard lock(m->lock);
        m->state = state;
        sequence = ++m->sequence;
        // The copy lets a listener call observe during the round without disturbing the loop in
        // notify. The number shows which of two states is newer when two threads deliver them out
        // of order.
        listeners = m->listeners;
    }
    notify(state, sequence, listeners);
}

void LiveCall::update(const std::function<void(CallState&)>& change)
{
    std::optional<CallState> state;
    QList<Listener> listeners;
    quint64 sequence;
    {
        std::lock_guard lock(m->lock);
        if (!m->state)
            return;
        // Runs with the lock held, so the change must be short and must not call back into the
        // engine.
        change(*m->state);
        state = m->state;
        sequence = ++m->sequence;
        listeners = m->listeners;
    }
    notify(state, sequence, listeners);
}

void LiveCall::updateCall(quint64 generation, const std::function<void(CallState&)>& change)
{
    std::optional<CallState> state;
    QList<Listener> listeners;
    quint64 sequence;
    {
        std::lock_guard lock(m->lock);
        // Finished is checked as well as the generation, because an ended call keeps its
        // generation until the next start. An event of call 3 that comes after call 3 has
        // finished, or after call 4 began, changes nothing and tells no one.
        if (!m->state || m->current != generation || m->finished)
            return;
        change(*m->state);
        state = m->state;
        sequence = ++m->sequence;
        listeners = m->listeners;
    }
    notify(state, sequence, listeners);
}

void LiveCall::showFailure(const QString& text)
{
    const QDateTime now = m_clock.now();
    // This goes through update and not updateCall, because fail has already marked the call
    // finished and updateCall would refuse the change.
    update([&](CallState& state) {
        state.phase = CallState::Phase::ended;
        state.status = text;
        state.failed = true;
        state.activity.reset();
        // A fresh list, not one emptied in place: that one keeps its storage,
        // and Qt 6.4 compares it with an unallocated list through
        // memcmp(nullptr), which the sanitizers stop on.
        state.levels = {};
        state.endedAt = now;
    });
}

void LiveCall::setActivity(quint64 generation, std::optional<QString> text)
{
    updateCall(generation, [&](CallState& state) { state.activity = text; });
}

void LiveCall::clearIfEnded(std::optional<quint64> generation)
{
    QList<Listener> listeners;
    quint64 sequence;
    {
        std::lock_guard lock(m->lock);
        // A clearing timer of an earlier call must not touch the next one.
        if (generation && *generation != m->current)
            return;
        // A dismiss while the call is ringing or live ends here without effect.
        if (!m->state || m->state->phase != CallState::Phase::ended)
            return;
        m->state.reset();
        sequence = ++m->sequence;
        listeners = m->listeners;
    }
    notify(std::nullopt, sequence, listeners);
}

// --- Call-level operations ----------------------------------------------------------------

quint64 LiveCall::beginCall()
{
    const QString callId = QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
    std::lock_guard lock(m->lock);
    // The new generation and the reset fields share one lock section, so no task sees the new
    // number beside the old call's values. The sequence number is left alone and keeps rising from
    // call to call.
    ++m->current;
    m->callId = callId;
    m->conversationId.reset();
    m->opened = false;
    m->viaChat = false;
    m->after = 0;
    m->seenChat.clear();
    m->seeded = false;
    m->lastTask.reset();
    m->finished = false;
    m->speaking = false;
    m->activity = 0;
    m->pendingReplies.clear();
    m->prepared = false;
    m->tokenHere = false;
    return m->current;
}

bool LiveCall::stillWanted(quint64 generation) const
{
    std::lock_guard lock(m->lock);
    return m->current == generation && !m->finished;
}

void LiveCall::spawn(std::function<void()> fn) const
{
    QPointer<QObject> home;
    {
        std::lock_guard lock(m->lock);
        // The lock covers just this copy, since fn may run at once and take the lock itself.
        home = m->home;
    }
    callFor(home.data(), std::move(fn));
}

CancelToken LiveCall::newTask()
{
    CancelToken token;
    std::lock_guard lock(m->lock);
    m->tasks.append(token);
    return token;
}

void LiveCall::cancelTasks()
{
    QList<CancelToken> tasks;
    {
        std::lock_guard lock(m->lock);
        // The list is emptied under the lock and the tokens are cancelled outside it, so that
        // whatever a cancelled wait resumes can take the lock.
        tasks = std::exchange(m->tasks, {});
    }
    for (const CancelToken& token : tasks)
        token.cancel();
}

void LiveCall::writeLog(const QString& line) const
{
    if (m_log)
        m_log(line);
}

bool LiveCall::isHiddenLine(const QString& text)
{
    const QString trimmed = text.trimmed();
    // The first text is the one deliverWhenQuiet sends along with the replies, so the two must
    // stay equal.
    return trimmed == u"(Your work just came back.)" || trimmed == u"(Your work just came back. Tell me what it found.)";
}

LiveCall::Snapshot LiveCall::snapshot() const
{
    std::lock_guard lock(m->lock);
    // The values are matched by position, so their order must follow the fields of Snapshot. One
    // lock section makes them all belong to the same moment.
    return Snapshot{m->current, m->callId, m->conversationId, m->opened,
                    m->viaChat, m->finished, m->after,          m->lastTask,
                    m->pendingReplies.size()};
}

// --- The call engine ----------------------------------------------------------------------

void LiveCall::start(const QString& agentId, const QString& agentName, const QString& agentColour)
{
    {
        std::lock_guard lock(m->lock);
        // An ended state that has not been cleared yet blocks a new call too.
        if (m->state)
            return;
    }
    writeLog(QStringLiteral("call started for agent ") + agentId);
    const quint64 generation = beginCall();

    CallState ringing;
    ringing.phase = CallState::Phase::ringing;
    ringing.status = CallWords::calling();
    ringing.agentId = agentId;
    ringing.agentName = agentName;
    ringing.agentColour = agentColour;
    // The state has to be there before the tasks run: updateCall does nothing without one, and
    // fail takes the agent's id from it.
    publish(ringing);

    // Each task's token is among the call's tasks before the task runs, so
    // an end that comes while it starts still stops it.
    const std::weak_ptr<LiveCall> weak = weak_from_this();
    const CancelToken ringToken = newTask();
    SharedTask<void> ring(ringWhileConnecting(weak, generation, ringToken));
    {
        std::lock_guard lock(m->lock);
        // connect takes this task out of the fields to wait for the last ring, so it is stored
        // before connect starts.
        if (m->current == generation)
            m->ringing = ring;
    }
    connect(weak, generation, agentId, agentName, newTask());
}

void LiveCall::setMuted(bool muted)
{
    update([muted](CallState& state) { state.isMuted = muted; });
    const CancelToken token = newTask();
    // The token is among the call's tasks, so a mute still queued when they are cancelled is
    // dropped.
    spawn([weak = weak_from_this(), muted, token] {
        if (auto self = weak.lock(); self && !token.isCancelled()) {
            auto task = self->m_transport->setMuted(muted);
            Q_UNUSED(task);
        }
    });
}

void LiveCall::hangUp()
{
    std::optional<QString> agentId;
    {
        std::lock_guard lock(m->lock);
        if (m->state)
            agentId = m->state->agentId;
    }
    if (!agentId)
        return;
    endCall(*agentId);
    // The lambda holds the transport and not the engine, so the conversation can be ended even if
    // the engine goes first.
    spawn([transport = m_transport] { endTransport(transport); });
}

void LiveCall::observe(Listener listener)
{
    std::optional<CallState> state;
    quint64 sequence;
    {
        std::lock_guard lock(m->lock);
        // Adding the listener and reading the state in one lock section means no change is missed
        // in between. A change made on another thread may still reach the listener before the call
        // below; the sequence number then shows which is newer.
        m->listeners.append(listener);
        state = m->state;
        sequence = m->sequence;
    }
    listener(state, sequence);
}

void LiveCall::dismiss()
{
    clearIfEnded(std::nullopt);
}

QCoro::Task<> LiveCall::endTransport(std::shared_ptr<VoiceTransport> transport)
{
    auto end = transport->end();
    co_await std::move(end);
}

} // namespace pelmar
