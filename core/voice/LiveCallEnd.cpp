// The end of a call: once, with the end tone and the ended state; then the
// wrap-up that reports the duration, waits for the recap and files the call.

#include "core/voice/LiveCall.h"

#include "core/backend/AgentBackend.h"
#include "core/base/Clock.h"
#include "core/common/DateWording.h"
#include "core/voice/CallTonePlaying.h"
#include "core/voice/CallWords.h"
#include "core/voice/LiveCallFields.h"
#include "core/wire/JSONRead.h"

#include <QUrl>

namespace pelmar {

namespace {

// Ready when it carries both a recap and the service's transcript.
bool isReady(const std::optional<JSON>& answer)
{
    // The tests run left to right, so an empty optional or a non-object answer is ruled out before
    // its fields are read. An empty transcript array counts as not ready.
    return answer && answer->objectPtr() && JSONRead::textPtr(*answer, u"summary")
        && JSONRead::array(*answer, u"transcript") && !JSONRead::array(*answer, u"transcript")->isEmpty();
}

JSON::Array transcriptItems(const QList<CallLine>& lines)
{
    JSON::Array items;
    items.reserve(lines.size());
    for (const CallLine& line : lines) {
        items.append(JSON::object(
            {{"speaker", line.fromPerson ? QStringLiteral("user") : QStringLiteral("agent")}, {"text", line.text}}));
    }
    return items;
}

// The call as a text message in the agent's chat: "Voice call · 1:15", a
// blank line and the recap. Its outcome is not looked at.
QCoro::Task<> postCallMessage(std::shared_ptr<AgentBackend> backend, QString agentId, qint64 seconds,
                              std::optional<QString> recap)
{
    QString text = QStringLiteral("Voice call \u00b7 ") + formatClockDuration(seconds);
    if (recap)
        text += QStringLiteral("\n\n") + *recap;
    try {
        auto append = backend->rpc(
            QStringLiteral("appendSendMessage"),
            JSON::object({{"agentId", agentId}, {"message", JSON::object({{"type", "text"}, {"content", text}})}}));
        co_await std::move(append);
    } catch (...) {
    }
}

} // namespace

// Gives nothing for an id that cannot stand as one path segment, and wrapUp then skips the recap
// asks. Other ids are percent-encoded, so a slash cannot add a segment: a/b becomes
// proxy/v1/voice/calls/a%2Fb/end. The encoding leaves dots alone, which is why the two dot names
// need their own test.
std::optional<QString> LiveCall::endPath(const QString& conversationId)
{
    // "." and ".." would climb out of the path once resolved.
    if (conversationId.isEmpty() || conversationId == u"." || conversationId == u"..")
        return std::nullopt;
    return QStringLiteral("proxy/v1/voice/calls/") + QString::fromLatin1(QUrl::toPercentEncoding(conversationId))
         + QStringLiteral("/end");
}

// Claims the end under the lock, then works from the values copied there: it stops the tones,
// publishes the ended state, cancels the call's tasks and starts two more, one to clear the ended
// state and one to wrap up.
void LiveCall::endCall(const QString& agentId)
{
    std::optional<QString> conversationId;
    QString callId;
    bool opened, viaChat;
    std::optional<CallState> state;
    quint64 generation;
    {
        std::lock_guard lock(m->lock);
        // A call ends once.
        if (std::exchange(m->finished, true))
            return;
        // Copied in the same locked section that sets the flag, so the values belong to one moment
        // of one call. The state is taken before update marks it ended, so its phase still tells
        // whether the call was live.
        conversationId = m->conversationId;
        callId = m->callId;
        opened = m->opened;
        viaChat = m->viaChat;
        state = m->state;
        generation = m->current;
    }
    const QDateTime now = m_clock.now();
    const qint64 seconds = state ? state->seconds(now) : 0;

    if (m_tones) {
        m_tones->stop();
        // A call that never got past ringing ends without the chime.
        if (state && state->phase == CallState::Phase::live)
            m_tones->playEndTone();
    }
    // The levels go back to empty here, and animateLevels fills them only in the live phase, so a
    // late tick cannot bring the wave back.
    update([&](CallState& call) {
        call.phase = CallState::Phase::ended;
        call.status = CallWords::callEnded();
        call.agentSpeaking = false;
        call.activity.reset();
        call.levels = {};
        call.endedAt = now;
    });
    if (!state || !state->connectedAt)
        writeLog(QStringLiteral("call ended before it connected (agent ") + agentId + u')');
    else
        writeLog(QStringLiteral("call ended: %1s").arg(seconds));
    // Neither of the two tasks spawned below takes a cancel token, so they run on when the call's
    // own tasks are told to stop.
    cancelTasks();

    spawn([weak = weak_from_this(), generation] { clearEndedLater(weak, 1.2, generation); });

    Captured captured;
    captured.backend = m_backend.lock();
    captured.lines = state ? state->lines : QList<CallLine>();
    captured.conversationId = conversationId;
    captured.state = state;
    captured.seconds = seconds;
    captured.sleeper = &m_sleeper;
    captured.opened = opened;
    captured.viaChat = viaChat;
    captured.personName = m_personName ? m_personName() : std::nullopt;
    captured.agentId = agentId;
    captured.callId = callId;
    // wrapUp takes its argument by value, so the coroutine owns a copy that stays valid across its
    // waits.
    spawn([captured = std::move(captured)] { wrapUp(captured); });
}

// Runs in three stages: ask for the recap, choose the recap and transcript, then file the record
// or post a chat message. Without a backend it does none of them.
QCoro::Task<> LiveCall::wrapUp(Captured captured)
{
    const std::shared_ptr<AgentBackend> backend = captured.backend;
    if (!backend)
        co_return;
    const JSON::Array local = transcriptItems(captured.lines);
    const bool connected = captured.state && captured.state->connectedAt;

    // The recap takes the service a little while: up to three asks, the
    // second 5 s after the first answer, the third 10 s after the second.
    std::optional<JSON> held;
    const std::optional<QString> path = captured.conversationId ? endPath(*captured.conversationId) : std::nullopt;
    if (path && connected) {
        const JSON body = JSON::object({{"seconds", captured.seconds}});
        for (int ask = 0; ask < 3; ++ask) {
            if (ask > 0) {
                auto wait = captured.sleeper->sleep(std::chrono::seconds(ask == 1 ? 5 : 10));
                co_await std::move(wait);
            }
            try {
                // An exception leaves before the assignment to held. If the first ask brings a
                // summary without a transcript and the next two fail, that summary is still used
                // below.
                auto request = backend->callAPI(*path, QStringLiteral("POST"), body);
                held = co_await std::move(request);
            } catch (...) {
                // A failed ask keeps the answer already held.
            }
            if (isReady(held))
                break;
        }
    }

    std::optional<QString> recap;
    JSON::Array transcript = local;
    // Recap and transcript are taken separately, so a half-ready answer still counts: a summary
    // with an empty transcript gives the service's recap beside the locally gathered lines.
    if (held) {
        recap = JSONRead::text(*held, u"summary");
        if (const JSON::Array* items = JSONRead::array(*held, u"transcript"); items && !items->isEmpty())
            transcript = *items;
    }

    // Such a call is not filed with voiceCall. If it connected it leaves a chat message, otherwise
    // nothing.
    if (!captured.opened || captured.viaChat) {
        if (connected) {
            auto post = postCallMessage(backend, captured.agentId, captured.seconds, recap);
            co_await std::move(post);
        }
        co_return;
    }

    bool settled = false;
    try {
        // An absent name or recap goes in as an empty JSON value, so the record has the same four
        // keys every time.
        const JSON record = JSON::object({{"seconds", captured.seconds},
                                          {"personName", captured.personName ? JSON(*captured.personName) : JSON()},
                                          {"recap", recap ? JSON(*recap) : JSON()},
                                          {"transcript", transcript}});
        auto send = backend->rpc(QStringLiteral("voiceCall"), JSON::object({{"agentId", captured.agentId},
                                                                             {"callId", captured.callId},
                                                                             {"kind", "ended"},
                                                                             {"record", record}}));
        const JSON answer = co_await std::move(send);
        // Filed means a whole, non-zero exchange number. A missing one, a 0 or an exception leaves
        // settled false, and a connected call then falls back on the chat message.
        const auto exchange = JSONRead::whole(answer, u"exchange");
        settled = exchange && *exchange != 0;
    } catch (...) {
    }
    if (!settled && connected) {
        auto post = postCallMessage(backend, captured.agentId, captured.seconds, recap);
        co_await std::move(post);
    }
}

// Holds the engine weakly across the wait, so a pending clear does not keep it alive. The delay is
// in seconds: 1.2 becomes 1200 ms.
QCoro::Task<> LiveCall::clearEndedLater(std::weak_ptr<LiveCall> weak, double delay, quint64 generation)
{
    Sleeper* sleeper;
    {
        auto self = weak.lock();
        if (!self)
            co_return;
        sleeper = &self->m_sleeper;
    }
    auto wait = sleeper->sleep(std::chrono::milliseconds(qint64(delay * 1000)));
    co_await std::move(wait);
    if (auto self = weak.lock())
        self->clearIfEnded(generation);
}

} // namespace pelmar
