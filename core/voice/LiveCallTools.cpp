// The two tools the voice agent calls and the client answers itself:
// handing work to the agent, and reading back the latest text messages.

#include "core/voice/LiveCall.h"

#include "core/backend/AgentBackend.h"
#include "core/base/Graphemes.h"
#include "core/voice/LiveCallFields.h"
#include "core/voice/VoiceCallText.h"
#include "core/voice/VoiceTransport.h"
#include "core/wire/JSONRead.h"

namespace pelmar {

namespace {

// Applies to the task and the quote separately.
constexpr qsizetype argumentLimit = 2000;

const QString& delivered()
{
    static const QString text = QStringLiteral(
        "Sent. If you have not acknowledged it yet, do so in a few words, then carry on with them. What it turns up "
        "comes back to you here.");
    return text;
}

// Stands both for a request that was never sent and for one whose sending failed.
const QString& notDelivered()
{
    static const QString text =
        QStringLiteral("That did not come back. Say you could not get to it, and offer to try again.");
    return text;
}

const QString& unreadable()
{
    static const QString text = QStringLiteral("The text messages could not be read just now.");
    return text;
}

// A string argument, trimmed and cut to its first 2000 characters; any other
// kind counts as empty.
QString argument(const JSON& parameters, QStringView key)
{
    const QString text = JSONRead::stringOr(parameters, key).trimmed();
    return Graphemes::prefix(text, argumentLimit).toString();
}

} // namespace

// Answers one tool call. A name it does not know still gets a result under the same tool id, so
// the voice agent hears back. The arguments are taken by value because they must last across the
// waits.
QCoro::Task<> LiveCall::runTool(std::weak_ptr<LiveCall> weak, VoiceEvent::Tool tool, QString agentId,
                                quint64 generation, CancelToken token)
{
    // The transport is held instead of the engine, so a slow tool does not keep the engine alive.
    std::shared_ptr<VoiceTransport> transport;
    if (auto self = weak.lock())
        transport = self->m_transport;
    // Checked here before any work goes out and again before the result is returned. A task
    // already sent is not taken back by a cancel; just its result is withheld.
    if (!transport || token.isCancelled())
        co_return;

    QString result;
    if (tool.name == u"send_task") {
        auto send = sendTask(weak, agentId, tool.parameters, generation);
        result = co_await std::move(send);
    } else if (tool.name == u"recall_text_messages") {
        auto recall = recallTextMessages(weak, agentId);
        result = co_await std::move(recall);
    } else {
        result = QStringLiteral("That tool isn't here.");
    }
    // The call ended meanwhile: its conversation is gone.
    if (token.isCancelled())
        co_return;
    auto answer = transport->sendToolResult(tool.id, result);
    co_await std::move(answer);
}

// Sends the work by one of two routes, a voiceCall request or a chat prompt when the call runs via
// chat. A failed send comes back as wording for the voice agent, not as an exception.
QCoro::Task<QString> LiveCall::sendTask(std::weak_ptr<LiveCall> weak, QString agentId, JSON parameters,
                                        quint64 generation)
{
    std::shared_ptr<AgentBackend> backend;
    QString callId;
    bool viaChat = false;
    bool open = false;
    // The engine is held just for this block. The lock is declared inside it and so is released
    // before the engine's reference, which keeps the mutex alive until it is unlocked.
    if (auto self = weak.lock()) {
        backend = self->m_backend.lock();
        std::lock_guard lock(self->m->lock);
        // Before the call's link is set up, or after the end, nothing goes.
        open = self->m->current == generation && self->m->opened && !self->m->finished;
        callId = self->m->callId;
        viaChat = self->m->viaChat;
    }
    if (!backend || !open)
        co_return notDelivered();
    const QString task = argument(parameters, u"task");
    const QString quote = argument(parameters, u"quote");

    try {
        if (!viaChat) {
            // An empty task is still sent on this route, as an empty request. The quotes key
            // appears only when there is a quote.
            JSON::Object params{{"agentId", agentId}, {"callId", callId}, {"kind", "request"}, {"request", task}};
            if (!quote.isEmpty())
                params.insert(QStringLiteral("quotes"), JSON::array({quote}));
            auto send = backend->rpc(QStringLiteral("voiceCall"), JSON(std::move(params)));
            co_await std::move(send);
        } else {
            // With the task "Book a table" and no quote, the prompt has two lines: "(On our call)
            // Book a table" and the request for a short answer. A quote adds a line between them.
            QStringList lines{QStringLiteral("(On our call) ")
                              + (task.isEmpty() ? QStringLiteral("Are you there?") : task)};
            if (!quote.isEmpty())
                lines << QStringLiteral("My words: \"") + quote + u'"';
            lines << QStringLiteral("Answer here in a sentence or two of plain text; it is read out to me on the call.");
            auto send = backend->sendPrompt(agentId, lines.join(u'\n'), {}, SendOptions{}, std::nullopt);
            co_await std::move(send);
        }
    } catch (...) {
        co_return notDelivered();
    }

    // Reached only after a successful send. An empty task leaves the earlier lastTask and activity
    // in place, and the generation check keeps a slow send from marking a newer call.
    if (!task.isEmpty()) {
        if (auto self = weak.lock()) {
            {
                std::lock_guard lock(self->m->lock);
                if (self->m->current == generation)
                    self->m->lastTask = task;
            }
            self->setActivity(generation, VoiceCallText::taskPhrase(task));
        }
    }
    co_return delivered();
}

// Reads a tail of up to 60 entries and passes them through recentLines with a limit of 20 before
// wording them. A missing backend or a failed read gives the fixed sentence instead.
QCoro::Task<QString> LiveCall::recallTextMessages(std::weak_ptr<LiveCall> weak, QString agentId)
{
    std::shared_ptr<AgentBackend> backend;
    if (auto self = weak.lock())
        backend = self->m_backend.lock();
    if (!backend)
        co_return unreadable();
    JSON answer;
    try {
        auto read = backend->rpc(QStringLiteral("getAgentTranscriptTail"),
                                 JSON::object({{"id", agentId}, {"limit", 60}}));
        answer = co_await std::move(read);
    } catch (...) {
        co_return unreadable();
    }
    // The reply may be an object with an entries array or a bare array. Any other shape leaves the
    // list empty, and the digest is then made from no lines.
    QList<JSON> entries;
    if (const JSON::Array* list = JSONRead::array(answer, u"entries"))
        entries = *list;
    else if (const JSON::Array* list = answer.arrayPtr())
        entries = *list;
    co_return VoiceCallText::messageDigest(VoiceCallText::recentLines(entries, 20));
}

} // namespace pelmar
