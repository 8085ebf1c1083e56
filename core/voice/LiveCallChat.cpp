// The agent's chat during a call: opening the call with the service,
// reading the agent's replies, the activity line, and handing the replies
// to the voice agent once the line is quiet.

#include "core/voice/LiveCall.h"

#include "core/backend/AgentBackend.h"
#include "core/base/Clock.h"
#include "core/base/Graphemes.h"
#include "core/voice/CallNap.h"
#include "core/voice/LiveCallFields.h"
#include "core/voice/VoiceCallText.h"
#include "core/voice/VoiceTransport.h"
#include "core/wire/JSONRead.h"

namespace pelmar {

namespace {

// Carries the agent's written replies into a running voice call. openCall asks the service to take
// the call and chooses the source: the service's outbox if it did, the tail of the agent's chat if
// not. It then sets off the call's tasks, of which pollChat collects new replies into
// pendingReplies and deliverWhenQuiet empties that list into the transport. The tasks meet in the
// engine's fields under its lock, and they take the engine anew after a wait instead of holding
// it, so it can go away while they sleep.
constexpr int failuresBeforeGivingUp = 10;
// Applies to replies read from the chat tail; replies from the outbox are trimmed but not cut.
constexpr qsizetype replyLimit = 2000;

JSON openParams(const QString& agentId, const QString& callId)
{
    return JSON::object({{"agentId", agentId}, {"callId", callId}, {"kind", "open"}});
}

JSON emptyRecordParams(const QString& agentId, const QString& callId)
{
    // Closes an opened call that has nothing to report: no seconds, no recap and an empty
    // transcript.
    return JSON::object({{"agentId", agentId},
                         {"callId", callId},
                         {"kind", "ended"},
                         {"record", JSON::object({{"seconds", 0}, {"recap", nullptr}, {"transcript", JSON::Array()}})}});
}

// Only an "entries" list counts here.
JSON::Array entriesOf(const JSON& answer)
{
    // An answer without such a list counts as a good read with no entries, not as a failure.
    if (const JSON::Array* entries = JSONRead::array(answer, u"entries"))
        return *entries;
    return {};
}

// The id and text of an agent's text reply in the chat.
struct ChatReply {
    QString id;
    QString content;
};

std::optional<ChatReply> chatReply(const JSON& entry)
{
    // An entry that lacks any of the expected parts is skipped by returning nothing, so one odd
    // entry does not stop the reading of the others.
    if (!entry.objectPtr() || !JSONRead::hasText(entry, u"kind", u"send-message"))
        return std::nullopt;
    const QString* id = JSONRead::textPtr(entry, u"id");
    const JSON* message = JSONRead::object(entry, u"message");
    if (!id || !message || !JSONRead::hasText(*message, u"type", u"text"))
        return std::nullopt;
    const QString* content = JSONRead::textPtr(*message, u"content");
    if (!content)
        return std::nullopt;
    return ChatReply{*id, *content};
}

} // namespace

QCoro::Task<> LiveCall::openCall(std::weak_ptr<LiveCall> weak, quint64 generation, QString agentId)
{
    std::shared_ptr<AgentBackend> backend;
    QString callId;
    {
        auto self = weak.lock();
        if (!self)
            co_return;
        // The backend is held strongly for the whole task, so a call the service has opened can be
        // closed again even when the engine is gone by then.
        backend = self->m_backend.lock();
        if (!backend)
            co_return;
        std::lock_guard lock(self->m->lock);
        callId = self->m->callId;
    }

    bool opened = false;
    try {
        auto open = backend->rpc(QStringLiteral("voiceCall"), openParams(agentId, callId));
        co_await std::move(open);
        opened = true;
    } catch (...) {
    }

    if (opened) {
        bool start = false;
        if (auto self = weak.lock()) {
            std::lock_guard lock(self->m->lock);
            if (self->m->current == generation) {
                self->m->opened = true;
                // A call that failed before this point had opened still false, so fail sent no
                // record for it and the closing request below does. If the call fails later, fail
                // finds opened set and sends the record itself.
                start = !self->m->finished;
            }
        }
        if (start) {
            if (auto self = weak.lock())
                self->startCallTasks(generation, agentId);
            co_return;
        }
        // The call ended, or a newer one began, while the service opened
        // this one: it is closed again, with nothing to report.
        try {
            auto close = backend->rpc(QStringLiteral("voiceCall"), emptyRecordParams(agentId, callId));
            co_await std::move(close);
        } catch (...) {
        }
        co_return;
    }

    // The service did not take the call: the replies are read from the chat,
    // and those already there are not news.
    std::optional<QSet<QString>> seen;
    try {
        auto read = backend->rpc(QStringLiteral("getAgentTranscriptTail"),
                                 JSON::object({{"id", agentId}, {"limit", 30}}));
        const JSON answer = co_await std::move(read);
        // Filled in only after the read has succeeded, so that an unreadable chat (none) stays
        // distinct from an empty one (an empty set). The first leaves seeded false, and pollChat
        // then learns the old entries on its first good read.
        seen.emplace();
        for (const JSON& entry : entriesOf(answer)) {
            if (JSONRead::hasText(entry, u"kind", u"send-message")) {
                if (const QString* id = JSONRead::textPtr(entry, u"id"))
                    seen->insert(*id);
            }
        }
    } catch (...) {
    }
    auto self = weak.lock();
    if (!self)
        co_return;
    {
        std::lock_guard lock(self->m->lock);
        if (self->m->current != generation)
            co_return;
        self->m->seenChat = seen.value_or(QSet<QString>());
        self->m->seeded = seen.has_value();
        self->m->viaChat = true;
        // Set before startCallTasks, because pollChat leaves at its first check when opened is
        // still false.
        self->m->opened = true;
    }
    if (self->stillWanted(generation))
        self->startCallTasks(generation, agentId);
}

void LiveCall::startCallTasks(quint64 generation, const QString& agentId)
{
    const std::weak_ptr<LiveCall> weak = weak_from_this();
    // Each task gets a token of its own from newTask, so cancelTasks ends their waits together.
    // The calls return at the first wait inside each task, and nobody waits for the tasks to
    // finish.
    pollChat(weak, generation, agentId, newTask());
    animateLevels(weak, generation, newTask());
    deliverWhenQuiet(weak, generation, newTask());
}

QCoro::Task<> LiveCall::pollChat(std::weak_ptr<LiveCall> weak, quint64 generation, QString agentId,
                                 CancelToken token)
{
    int failures = 0;
    while (!token.isCancelled()) {
        std::shared_ptr<AgentBackend> backend;
        Sleeper* sleeper;
        {
            auto self = weak.lock();
            if (!self)
                co_return;
            backend = self->m_backend.lock();
            // Declared after self, so the lock is released before the engine pointer. The other
            // way round, dropping the last pointer could destroy the fields with their lock still
            // held.
            std::lock_guard lock(self->m->lock);
            if (!backend || self->m->current != generation || !self->m->opened || self->m->finished)
                co_return;
            sleeper = &self->m_sleeper;
        }
        // Not held across the wait: the backend may go meanwhile.
        backend.reset();
        try {
            // The wait comes before the read, so a failed read, which goes back to the top, is
            // also followed by a pause.
            auto wait = sleeper->sleep(std::chrono::milliseconds(1200), token);
            co_await std::move(wait);
        } catch (const CancelledError&) {
            co_return;
        }

        QString callId;
        bool viaChat;
        double after;
        {
            auto self = weak.lock();
            if (!self || token.isCancelled())
                co_return;
            backend = self->m_backend.lock();
            std::lock_guard lock(self->m->lock);
            // Checked again because the call may have ended or been replaced during the wait.
            if (!backend || self->m->current != generation || !self->m->opened || self->m->finished)
                co_return;
            callId = self->m->callId;
            viaChat = self->m->viaChat;
            after = self->m->after;
        }

        JSON answer;
        try {
            auto read = viaChat ? backend->rpc(QStringLiteral("getAgentTranscriptTail"),
                                               JSON::object({{"id", agentId}, {"limit", 30}}))
                                : backend->rpc(QStringLiteral("voiceCall"), JSON::object({{"agentId", agentId},
                                                                                          {"callId", callId},
                                                                                          {"kind", "outbox"},
                                                                                          {"after", after}}));
            answer = co_await std::move(read);
        } catch (...) {
            // Only failures in a row count, since a full good round sets the number back to 0.
            // With a wait of 1.2 s before each read, ten of them take at least 12 s; then the
            // activity line is cleared and the polling stops for this call.
            if (++failures >= failuresBeforeGivingUp) {
                if (auto self = weak.lock(); self && !token.isCancelled())
                    self->setActivity(generation, std::nullopt);
                co_return;
            }
            continue;
        }
        if (token.isCancelled())
            co_return;

        QStringList replies;
        {
            auto self = weak.lock();
            if (!self)
                co_return;
            std::lock_guard lock(self->m->lock);
            if (self->m->current != generation)
                co_return;
            if (viaChat) {
                // When the chat could not be read as the call opened, the
                // first good read only learns what is already there.
                const bool seeding = !self->m->seeded;
                for (const JSON& entry : entriesOf(answer)) {
                    const auto reply = chatReply(entry);
                    if (!reply || self->m->seenChat.contains(reply->id))
                        continue;
                    // The id is remembered even while seeding, so an old entry is never passed on
                    // by a later round.
                    self->m->seenChat.insert(reply->id);
                    if (!seeding)
                        replies << Graphemes::prefix(reply->content, replyLimit).toString();
                }
                self->m->seeded = true;
            } else if (const JSON::Array* messages = JSONRead::array(answer, u"messages")) {
                for (const JSON& message : *messages) {
                    const double seq = JSONRead::number(message, u"seq").value_or(0);
                    // Drops what was already taken: with after at 4, messages 3, 5 and 6 give 5
                    // and 6 and leave after at 6. A message without a number counts as 0 and is
                    // skipped, as after starts at 0.
                    if (!(seq > self->m->after))
                        continue;
                    // Moved on before the text is looked at, so a message with blank text is
                    // passed over once and not met again.
                    self->m->after = seq;
                    if (const QString* text = JSONRead::string(message, u"text")) {
                        if (const QString trimmed = text->trimmed(); !trimmed.isEmpty())
                            replies << trimmed;
                    }
                }
            }
        }

        // The activity line follows the agent's own work.
        std::optional<QString> activity;
        bool rosterRead = false;
        QList<Agent> roster;
        try {
            auto read = backend->listAgents();
            roster = co_await std::move(read);
            rosterRead = true;
        } catch (...) {
        }
        auto self = weak.lock();
        if (!self || token.isCancelled())
            co_return;
        if (rosterRead) {
            for (const Agent& agent : roster) {
                if (agent.id != agentId)
                    continue;
                if (agent.isRunning) {
                    // The phrase for the current activity comes first, and the last task's phrase
                    // stands in when there is none.
                    activity = VoiceCallText::activityPhrase(agent.activityKind, agent.activityTool,
                                                             agent.activityDetail);
                    std::optional<QString> lastTask;
                    {
                        std::lock_guard lock(self->m->lock);
                        lastTask = self->m->lastTask;
                    }
                    if (!activity && lastTask)
                        activity = VoiceCallText::taskPhrase(*lastTask);
                }
                break;
            }
        }
        // With an unread roster, an agent not in it or one that is not running, activity is still
        // empty here, and this clears the line.
        self->setActivity(generation, activity);

        if (!replies.isEmpty()) {
            std::lock_guard lock(self->m->lock);
            // These replies are already marked as taken, by id or by number, so they will not be
            // read again; this is where they reach deliverWhenQuiet.
            if (self->m->current == generation)
                self->m->pendingReplies << replies;
        }
        failures = 0;
    }
}

QCoro::Task<> LiveCall::deliverWhenQuiet(std::weak_ptr<LiveCall> weak, quint64 generation, CancelToken token)
{
    // The moment the present quiet stretch was first seen; none while someone speaks or the call
    // is not live.
    std::optional<QDateTime> quietSince;
    while (!token.isCancelled()) {
        Sleeper* sleeper;
        {
            auto self = weak.lock();
            if (!self || !self->stillWanted(generation))
                co_return;
            sleeper = &self->m_sleeper;
        }
        auto nap = napThenHold(*sleeper, std::chrono::milliseconds(100), token, weak);
        // The pointer belongs to one round of the loop, so the engine is not held during the next
        // nap.
        std::shared_ptr<LiveCall> self = co_await std::move(nap);
        if (!self)
            co_return;

        bool quiet;
        {
            std::lock_guard lock(self->m->lock);
            if (!self->m->state) {
                quietSince.reset();
                continue;
            }
            // Before the conversation is live nothing counts as quiet, so replies that arrive
            // early stay in pendingReplies.
            quiet = self->m->state->phase == CallState::Phase::live && !self->m->speaking && self->m->activity < 0.5;
        }
        if (!quiet) {
            quietSince.reset();
            continue;
        }
        const QDateTime now = self->m_clock.now();
        if (!quietSince)
            quietSince = now;
        // With m_quiet at 1, a line first seen quiet at 10.0 s passes from 11.0 s on. Any sound in
        // between resets quietSince and the full second starts again.
        if (quietSince->msecsTo(now) < qint64(self->m_quiet * 1000))
            continue;
        QStringList replies;
        {
            std::lock_guard lock(self->m->lock);
            // Taking the whole list in one exchange means a reply added meanwhile by pollChat is
            // either in this batch or kept for the next.
            if (self->m->current == generation)
                replies = std::exchange(self->m->pendingReplies, {});
        }
        // quietSince is kept here, so a reply that arrives on a line long quiet goes out after the
        // next nap, without another full wait.
        if (replies.isEmpty())
            continue;
        quietSince.reset();
        const std::shared_ptr<VoiceTransport> transport = self->m_transport;
        // The engine is let go before the send is awaited; the local transport pointer is enough
        // to finish it.
        self.reset();
        auto send = transport->sendUpdate(VoiceCallText::repliesNote(replies),
                                          QStringLiteral("(Your work just came back.)"));
        co_await std::move(send);
    }
}

// The arguments are taken by value because the task outlives the lambda that starts it. A failed
// request is dropped, as the call is already over and nobody waits for the result.
QCoro::Task<> LiveCall::sendEmptyRecord(std::shared_ptr<AgentBackend> backend, QString agentId, QString callId)
{
    try {
        auto send = backend->rpc(QStringLiteral("voiceCall"), emptyRecordParams(agentId, callId));
        co_await std::move(send);
    } catch (...) {
    }
}

} // namespace pelmar
