// From ringing to a running conversation: the ringing task, the connect
// task and the one way a call ends with an error text.

#include "core/voice/LiveCall.h"

#include "core/account/PelmarAPIError.h"
#include "core/backend/AgentBackend.h"
#include "core/base/Clock.h"
#include "core/common/AppLanguage.h"
#include "core/voice/CallTonePlaying.h"
#include "core/voice/CallWords.h"
#include "core/voice/LiveCallFields.h"
#include "core/voice/VoiceCallText.h"
#include "core/voice/VoiceTransport.h"
#include "core/wire/JSONRead.h"

#include <QRandomGenerator>

namespace pelmar {

namespace {

// Runs two tasks side by side until the voice can begin. connect gathers the roster, the chat's
// last lines, a call token and the voice, opens the call with the service, then waits for the ring
// in progress and starts the transport. ringWhileConnecting plays tones meanwhile and gives the
// call up if the rings run out without a token. They tell each other how far things are through
// prepared, tokenHere and finished, under the lock. Errors that stop the call go to fail, where
// the first one to claim the call decides its text.
constexpr int firstRings = 2;
// Includes the first two rings, so at most five single ones follow.
constexpr int maxRings = 7;

// The chat tail as the connect task reads it: the answer's "entries", or
// the answer itself when it is a list.
QList<JSON> tailEntries(const JSON& answer)
{
    if (const JSON::Array* entries = JSONRead::array(answer, u"entries"))
        return *entries;
    if (const JSON::Array* entries = answer.arrayPtr())
        return *entries;
    return {};
}

// A failure text may echo what it was given; the call token never goes
// further than the transport.
QString withoutToken(QString text, const QString& token)
{
    // Replacing an empty string in a QString would put the mark between all the characters, so an
    // empty token leaves the text alone.
    if (!token.isEmpty())
        text.replace(token, QStringLiteral("…"));
    return text;
}

} // namespace

QCoro::Task<> LiveCall::ringWhileConnecting(std::weak_ptr<LiveCall> weak, quint64 generation, CancelToken token)
{
    std::shared_ptr<CallTonePlaying> tones;
    if (auto self = weak.lock())
        tones = self->m_tones;
    // Silent calls ring nothing and wait for the token as long as it takes.
    if (!tones)
        co_return;

    int count = 0;
    try {
        // The first two rings are asked for as one, so they play out even if everything is ready
        // sooner, unless the token is cancelled.
        auto ring = tones->ring(firstRings, token);
        co_await std::move(ring);
        count = firstRings;
        while (!token.isCancelled()) {
            {
                auto self = weak.lock();
                if (!self)
                    co_return;
                std::lock_guard lock(self->m->lock);
                // Looked at between rings and not during one, which is why connect waits for this
                // task after it sets prepared.
                if (self->m->current != generation || self->m->finished || self->m->prepared)
                    break;
            }
            if (count >= maxRings)
                break;
            auto next = tones->ring(1, token);
            co_await std::move(next);
            ++count;
        }
    } catch (const CancelledError&) {
        co_return;
    }

    auto self = weak.lock();
    if (!self || token.isCancelled())
        co_return;
    bool noToken;
    {
        std::lock_guard lock(self->m->lock);
        // Running out of rings is a failure only while the token is missing. If it came during the
        // sixth ring and the service is still opening the call, the ringing stops after the
        // seventh and connect goes on in silence. The answer is worked out under the lock and used
        // after it, because fail takes the lock itself.
        noToken = self->m->current == generation && !self->m->finished && !self->m->tokenHere && count >= maxRings;
    }
    if (noToken) {
        self->writeLog(QStringLiteral("connect: no token after %1 rings").arg(count));
        self->fail(CallWords::couldntConnect(), generation);
    }
}

QCoro::Task<> LiveCall::connect(std::weak_ptr<LiveCall> weak, quint64 generation, QString agentId,
                                QString agentName, CancelToken token)
{
    std::shared_ptr<AgentBackend> backend;
    {
        auto self = weak.lock();
        if (!self)
            co_return;
        backend = self->m_backend.lock();
        if (!backend) {
            self->fail(CallWords::couldntConnect(), generation);
            co_return;
        }
    }
    // Between any two steps a hang-up or a newer call stops the task, with
    // no further effect.
    auto wanted = [&]() -> std::shared_ptr<LiveCall> {
        auto self = weak.lock();
        if (!self || token.isCancelled() || !self->stillWanted(generation))
            return nullptr;
        // The checks that only test the result drop the pointer at once, so the engine is not held
        // across the next request.
        return self;
    };

    QList<Agent> roster;
    try {
        auto read = backend->listAgents();
        roster = co_await std::move(read);
    } catch (...) {
        // The call goes on without the roster.
    }
    if (!wanted())
        co_return;
    // Stays empty when the roster could not be read or lacks the agent; the name passed to start
    // is then used, with no title, description or roster voice.
    std::optional<Agent> agent;
    for (const Agent& candidate : roster) {
        if (candidate.id == agentId) {
            agent = candidate;
            break;
        }
    }

    QList<JSON> entries;
    try {
        auto read = backend->rpc(QStringLiteral("getAgentTranscriptTail"),
                                 JSON::object({{"id", agentId}, {"limit", 80}}));
        entries = tailEntries(co_await std::move(read));
    } catch (...) {
        // The call goes on without the chat's lines.
    }
    if (!wanted())
        co_return;

    JSON answer;
    try {
        auto request = backend->callAPI(QStringLiteral("proxy/v1/voice/calls"), QStringLiteral("POST"),
                                        JSON(JSON::Object()));
        answer = co_await std::move(request);
    } catch (const PelmarAPIError& error) {
        if (auto self = weak.lock()) {
            self->writeLog(QStringLiteral("connect: the server refused the call: ") + error.message());
            // A 402 and a 503 have their own texts; any other status, such as 500, gives the
            // general one.
            const QString& status = error.status() == 402   ? CallWords::outOfCredit()
                                    : error.status() == 503 ? CallWords::notSwitchedOn()
                                                            : CallWords::couldntConnect();
            self->fail(status, generation);
        }
        co_return;
    } catch (const std::exception& error) {
        if (auto self = weak.lock()) {
            self->writeLog(QStringLiteral("connect: the server refused the call: ") + describeFailure(error));
            self->fail(CallWords::couldntConnect(), generation);
        }
        co_return;
    }
    if (!wanted())
        co_return;
    const QString callToken = JSONRead::stringOr(answer, u"token");
    // An answer without a token is treated like a refused call.
    if (callToken.isEmpty()) {
        if (auto self = weak.lock())
            self->fail(CallWords::couldntConnect(), generation);
        co_return;
    }

    QString instructions, greeting, language;
    std::optional<QString> voice;
    {
        auto self = wanted();
        if (!self)
            co_return;
        {
            std::lock_guard lock(self->m->lock);
            if (self->m->current == generation) {
                self->m->conversationId = JSONRead::text(answer, u"conversation_id");
                // From here on the ringing task no longer fails the call when its rings run out.
                self->m->tokenHere = true;
            }
        }
        const QString name = agent ? agent->name : agentName;
        const std::optional<QString> person = self->m_personName ? self->m_personName() : std::nullopt;
        QList<VoiceCallText::Teammate> teammates;
        for (const Agent& other : roster) {
            // Leaves out the agent being called, groups, hidden agents, remote rooms and agents
            // without a name.
            if (other.id != agentId && !other.isGroup && !other.isHidden && !other.isRemoteRoom && !other.name.isEmpty())
                teammates.append({other.name, other.title});
        }
        const QString code = AppLanguage::currentCode();
        instructions = VoiceCallText::instructions(name, agent ? agent->title : QString(),
                                                   agent ? agent->description : QString(),
                                                   VoiceCallText::recentLines(entries, 6), person, teammates, code);
        greeting = VoiceCallText::greeting(name, person, code, QRandomGenerator::global()->generateDouble());
        language = VoiceCallText::voiceLanguage(code);
        // The roster's voice counts only when no voice function was set; otherwise the function
        // below decides alone.
        if (!self->m_voiceFor && agent)
            voice = agent->voiceId;
    }
    {
        // A copy, so the function object stays alive while its task is awaited and the engine need
        // not be held for it.
        VoiceFor voiceFor;
        if (auto self = weak.lock())
            voiceFor = self->m_voiceFor;
        if (voiceFor) {
            try {
                auto choose = voiceFor(agentId);
                voice = co_await std::move(choose);
            } catch (...) {
                // A failed choice does not stop the call; without a voice the agent's own at the
                // service is used.
                voice.reset();
            }
        }
    }

    if (!wanted())
        co_return;
    // Done before prepared is set, so the ringing can go on while the service answers. The tasks
    // this starts may run before the transport does, but no reply is sent until the phase is live.
    auto open = openCall(weak, generation, agentId);
    co_await std::move(open);

    std::optional<SharedTask<void>> ringing;
    {
        auto self = weak.lock();
        if (!self)
            co_return;
        std::lock_guard lock(self->m->lock);
        if (self->m->current == generation && !self->m->finished) {
            // Set together with taking the ring task out, so the ringing loop stops after the ring
            // now playing. For a finished call neither happens and the check further down ends the
            // task.
            self->m->prepared = true;
            ringing = std::exchange(self->m->ringing, std::nullopt);
        }
    }
    // The ring that is playing finishes; no ring plays over the voice.
    if (ringing) {
        try {
            auto rung = ringing->result(token);
            co_await std::move(rung);
        } catch (...) {
            // An error of the tones themselves is ignored and the call goes on; only a cancelled
            // task stops here.
            if (token.isCancelled())
                co_return;
        }
    }

    auto self = wanted();
    if (!self)
        co_return;
    if (self->m_tones)
        self->m_tones->stop();
    self->writeLog(QStringLiteral("connect: token issued for agent ") + agentId + QStringLiteral(" (voice ")
                   + voice.value_or(QStringLiteral("the agent's own")) + QStringLiteral(", ")
                   + QString::number(entries.size()) + QStringLiteral(" chat entries read)"));
    const std::shared_ptr<VoiceTransport> transport = self->m_transport;
    self.reset();

    // Holds the engine weakly: the engine owns the transport, and a strong pointer kept by the
    // transport would keep both alive. The generation lets handleEvent tell an event of an older
    // call.
    auto onEvent = [weak, generation, agentId](const VoiceEvent& event) {
        if (auto engine = weak.lock())
            engine->handleEvent(event, generation, agentId);
    };
    try {
        auto started = transport->start(callToken, instructions, greeting, voice, language, onEvent);
        co_await std::move(started);
    } catch (const std::exception& error) {
        if (auto engine = weak.lock()) {
            // The token is taken out before the text is logged or examined.
            const QString description = withoutToken(describeFailure(error), callToken);
            engine->writeLog(QStringLiteral("starting the conversation failed: ") + description);
            const QString lower = description.toLower();
            // The cause is recognised by words in the error text: "Microphone access denied" gives
            // the microphone text, "Timed out" the general one.
            const bool microphone = lower.contains(u"microphone") || lower.contains(u"permission");
            engine->fail(microphone ? CallWords::microphoneRefused() : CallWords::couldntConnect(), generation);
        }
    }
}

void LiveCall::fail(const QString& text, quint64 generation)
{
    Claim claim;
    {
        std::lock_guard lock(m->lock);
        if (m->current == generation) {
            claim.alreadyFinished = m->finished;
            claim.opened = m->opened;
            claim.callId = m->callId;
            if (m->state)
                claim.agentId = m->state->agentId;
            // Reading the old value and setting the new one in the same lock section lets one
            // caller through. If the ringing task and connect both fail call 5, the second finds
            // finished already true and returns without touching the text shown.
            m->finished = true;
        }
    }
    if (claim.alreadyFinished)
        return;

    if (m_tones)
        m_tones->stop();
    writeLog(QStringLiteral("call failed: ") + text);
    showFailure(text);
    // This also cancels the token of the task that called fail, so the callers return right after
    // it.
    cancelTasks();
    spawn([transport = m_transport] { endTransport(transport); });
    // A record is sent only for a call the service or the chat fallback had marked as opened. The
    // lambda keeps the backend alive until the request has been started.
    if (auto backend = m_backend.lock(); backend && claim.opened && claim.agentId) {
        spawn([backend, agentId = *claim.agentId, callId = claim.callId] {
            sendEmptyRecord(backend, agentId, callId);
        });
    }
    // With a value of 4 the failed state is cleared after 4 s, and the generation keeps that timer
    // off a newer call. Without a value the state stays, and start does nothing until dismiss has
    // cleared it.
    if (m_failedStays) {
        spawn([weak = weak_from_this(), delay = *m_failedStays, generation] {
            clearEndedLater(weak, delay, generation);
        });
    }
}

} // namespace pelmar
