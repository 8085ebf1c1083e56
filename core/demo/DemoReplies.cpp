/*
 * Stores what the user sends in the demo's state and plays back a canned answer over time. A
 * prompt becomes transcript entries, then an answer is picked and cut into growing pieces, each
 * put on a timer. Every piece carries the same entry id, so the first one adds the message and
 * later ones replace it. The last piece also ends the composing state that was set when the answer
 * began.
 */
#include "core/demo/DemoBackend.h"

#include "core/agents/Preview.h"
#include "core/demo/DemoState.h"

#include <cmath>

// The user's messages and the agents' answers to them. An answer streams in
// as a live one does: the chat shows the agent composing, one message grows
// a few words at a time while it is marked streaming, then settles.

namespace pelmar {

namespace {

// A pause before the first words, then a few words every beat.
constexpr double thinking = 0.5;
// In seconds, like the pause before the first words; streamReply multiplies by 1000 to get
// milliseconds.
constexpr double beat = 0.12;
constexpr qsizetype wordsPerBeat = 3;

// The canned answers for one agent. The list is never empty, since an unknown id gets the general
// answer at the end, and replyTo relies on that when it divides by the size.
QStringList repliesOf(const QString& agentId)
{
    if (agentId == u"pelmar") {
        return {
            QStringLiteral("On it. I'll check with the team and come back to you before the end of the day with "
                           "what needs you and what doesn't."),
            QStringLiteral("Good question. The launch is still on for **Thursday**; the only open item is the "
                           "pricing page, and it has moved to next week."),
            QStringLiteral("I can take that. I'll put it on the launch squad's list and tell you here when it's "
                           "done."),
        };
    }
    if (agentId == u"bookkeeper") {
        return {
            QStringLiteral("Happy to look. September is closed, so I can pull that from the close file and send you "
                           "the numbers in a few minutes."),
            QStringLiteral("Runway is still **14 months**. Nothing has changed since the close, and both late "
                           "invoices now have reminders."),
        };
    }
    if (agentId == u"helpdesk") {
        return {
            QStringLiteral("Got it. I'll go through the open tickets with that in mind and hand you anything that "
                           "needs a person."),
            QStringLiteral("Nothing urgent in the inbox right now. The one refund request is still waiting for your "
                           "answer."),
        };
    }
    if (agentId == u"researcher") {
        return {
            QStringLiteral("Good idea. I'll go through this week's interviews and support notes and bring back the "
                           "three things that matter most."),
            QStringLiteral("Customers keep coming back to the import step. I'll add what I find to the review "
                           "document."),
        };
    }
    return {QStringLiteral("Thanks, I'm on it. I'll come back to you here as soon as I have something worth your "
                           "time.")};
}

// The same message always gets the same answer.
QString replyTo(const QString& agentId, const QString& prompt)
{
    const QStringList replies = repliesOf(agentId);
    quint32 sum = 0;
    for (QChar c : prompt)
        sum += c.unicode();
    return replies[qsizetype(sum % quint32(replies.size()))];
}

} // namespace

void DemoBackend::prompt(const QString& agentId, const QString& text, const QList<AttachmentRef>& attachments,
                         const SendOptions& options, const std::optional<QString>& clientNonce)
{
    // Read once, so the attachments and the text of one send share a timestamp.
    const double now = nowMs();
    for (const AttachmentRef& attachment : attachments) {
        appendEntry(agentId, JSON::object({
                                 {"kind", "user-attachment"},
                                 {"id", QString(QStringLiteral("up-") + DemoArgs::uuidPrefix(8, true))},
                                 {"file_path", attachment.path},
                                 {"file_name", attachment.name},
                                 {"timestampMs", now},
                             }));
    }
    // Attachments sent without text are stored but get no answer.
    if (text.isEmpty())
        return;
    const QString id = QStringLiteral("u-") + DemoArgs::uuidPrefix(8, true);
    JSON::Object message{
        {"kind", "message"},
        {"id", id},
        {"role", "user"},
        {"content", text},
        {"isStreaming", false},
        {"timestampMs", now},
    };
    // Set only for a forked reply, and to this new message's own id, so the answer hangs from the
    // question. A plain reply leaves it empty and is answered on the main line.
    std::optional<QString> inThread;
    if (options.replyTo) {
        message.insert("replyTo", *options.replyTo);
        if (options.isFork) {
            message.insert("branched", true);
            inThread = id;
        }
    }
    if (options.composedAtMs)
        message.insert("sentWhileOfflineAtMs", *options.composedAtMs);
    if (clientNonce)
        message.insert("clientNonce", *clientNonce);
    // Stored before the answer is scheduled, so the question comes first in the transcript.
    appendEntry(agentId, JSON(std::move(message)));
    streamReply(agentId, text, inThread);
}

void DemoBackend::streamReply(const QString& chatId, const QString& prompt, const std::optional<QString>& inThread)
{
    // Who answers: the chat's agent, or in a group its chief of staff (else
    // its first member).
    struct Speaker {
        QString id;
        QString name;
        bool inGroup = false;
    };
    // Hands back copies of the id and name, not pointers, because an Agent pointer leads into
    // state that may change once the call returns.
    const std::optional<Speaker> speaker = d->locked([&](const State& state) -> std::optional<Speaker> {
        const Agent* chat = state.agent(chatId);
        if (!chat)
            return std::nullopt;
        if (!chat->isGroup)
            return Speaker{chat->id, chat->name, false};
        // Unknown ids and nested groups are skipped. The empty check must come before
        // members.first(), which is evaluated even when a chief is found.
        QList<Agent> members;
        for (const QString& id : chat->memberIds) {
            if (const Agent* member = state.agent(id); member && !member->isGroup)
                members.append(*member);
        }
        if (members.isEmpty())
            return std::nullopt;
        const Agent chief = Agent::chiefOfStaff(members).value_or(members.first());
        return Speaker{chief.id, chief.name, true};
    });
    // Leaves before isComposing is set, so a chat with nobody to answer is not left composing.
    if (!speaker)
        return;

    const QStringList words = replyTo(speaker->id, prompt).split(u' ', Qt::SkipEmptyParts);
    // Shared by all pieces. The fixed id makes them one message, and the timestamp is when the
    // first words are due: 500 ms from now at a pace of 1.
    JSON::Object base{
        {"kind", "message"},
        {"id", QString(QStringLiteral("reply-") + DemoArgs::uuidPrefix(8))},
        {"role", "assistant"},
        {"timestampMs", nowMs() + double(std::llround(thinking * m_pace * 1000.0))},
    };
    if (speaker->inGroup)
        base.insert("author", JSON::object({{"id", speaker->id}, {"name", speaker->name}}));
    // Asked in a thread, answered in it: not on the main line, where the
    // person in the thread would not see it.
    if (inThread) {
        base.insert("replyTo", *inThread);
        base.insert("branched", true);
    }

    changeAgent(chatId, [](Agent& agent) { agent.isComposing = true; });
    // Rounds up: 20 words make 7 beats. The loop runs once more than that, so the full text first
    // appears still streaming, and the eighth update settles it at 0.5 + 7 × 0.12 = 1.34 seconds
    // before any pacing.
    const qsizetype beats = (words.size() + wordsPerBeat - 1) / wordsPerBeat;
    for (qsizetype i = 0; i <= beats; ++i) {
        const bool last = i == beats;
        JSON::Object entry = base;
        entry.insert("content", words.mid(0, last ? words.size() : (i + 1) * wordsPerBeat).join(u' '));
        entry.insert("isStreaming", !last);
        const JSON value(std::move(entry));
        // Captures by value, because the timers fire after this function has returned.
        after(thinking + beat * double(i),
              [chatId, value, last](DemoBackend& demo) { demo.upsertReply(chatId, value, last); });
    }
}

void DemoBackend::upsertReply(const QString& chatId, const JSON& object, bool last)
{
    const std::optional<Entry> entry = Entry::fromJSON(object);
    if (!entry)
        return;
    // A chat deleted while the answer streams gets none of it.
    const bool stored = d->locked([&](State& state) {
        // Checked before the lookup below, since transcripts[chatId] would create a new transcript
        // for a chat that is gone.
        if (!state.agent(chatId))
            return false;
        QList<Entry>& chat = state.transcripts[chatId];
        // Replacing in place keeps the answer's position even if other entries were added while it
        // streamed.
        auto existing = std::find_if(chat.begin(), chat.end(), [&](const Entry& e) { return e.id == entry->id; });
        if (existing != chat.end())
            *existing = *entry;
        else
            chat.append(*entry);
        return true;
    });
    if (!stored)
        return;
    // Sent once the entry is stored, so a listener that reads the transcript finds it there.
    emit(BackendEvent::Transcript{TranscriptChange(TranscriptChange::Upsert{chatId, *entry})});
    if (!last)
        return;
    const std::optional<QString> preview = Preview::line(entry->kind, entry->raw);
    const double now = nowMs();
    changeAgent(chatId, [&](Agent& agent) {
        agent.isComposing = false;
        agent.lastActivityAt = now;
        // Without a preview line the old one stays.
        if (preview)
            agent.lastMessagePreview = preview;
    });
}

} // namespace pelmar
