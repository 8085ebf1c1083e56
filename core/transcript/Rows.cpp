#include "core/transcript/Rows.h"

#include "core/common/ChatCalendar.h"
#include "core/transcript/IdTable.h"
#include "core/wire/JSONRead.h"
#include "core/transcript/ReplyPreview.h"
#include "core/transcript/Runs.h"
#include "core/transcript/Stamps.h"
#include "core/transcript/Threads.h"

#include <QSet>

namespace pelmar::Chat {

namespace {

// The agent a "message" entry went to, else the one it came from.
std::optional<Party> counterpart(const Entry& entry)
{
    if (!entry.is(EntryKind::Message))
        return std::nullopt;
    return entry.counterpart();
}

std::optional<QString> callId(const Party& party)
{
    if (!party.id.contains(u"voice-call"))
        return std::nullopt;
    if (auto parts = Entry::voiceCallParts(party.id))
        return parts->callId;
    return std::nullopt;
}

// "" for the person, "agent:<id>" for an agent.
QString speakerOf(const Bubble& bubble)
{
    if (bubble.fromPerson)
        return QString();
    return QStringLiteral("agent:") + (bubble.author ? bubble.author->id : QString());
}

} // namespace

QList<ChatRow> layOut(const QList<Entry>& entries, const QList<Entry>* all, bool isGroup,
                      std::optional<double> lastReadMs, const ChatCalendar& calendar)
{
    QList<ChatRow> rows;
    rows.reserve(entries.size() + entries.size() / 4 + 2);
    const QHash<QString, double> nonces = nonceTimes(entries);
    StampState state{rows, nonces, calendar, lastReadMs, !lastReadMs};

    const qsizetype n = entries.size();
    qsizetype i = 0;
    while (i < n) {
        const Entry& first = entries[i];

        if (const auto party = counterpart(first)) {
            const auto call = callId(*party);
            qsizetype end = i + 1;
            while (end < n) {
                const auto next = counterpart(entries[end]);
                if (!next || callId(*next) != call)
                    break;
                ++end;
            }
            const QList<Entry> run = entries.mid(i, end - i);
            placeStamp(first, state);
            if (call) {
                QList<CallLine> lines;
                lines.reserve(run.size());
                for (const Entry& entry : run)
                    lines.append({entry.fromAgent().has_value(), JSONRead::stringOr(entry.raw, u"content")});
                const qint64 seconds = Entry::voiceCallParts(party->id)->line;
                rows.append(ChatRow::VoiceCall{first.id, seconds, std::move(lines), false});
            } else {
                rows.append(ChatRow::Teammates{first.id, Exchange::fromEntries(run), run});
            }
            i = end;
            continue;
        }

        if (first.isRoutineEvent()) {
            qsizetype end = i + 1;
            while (end < n && entries[end].isRoutineEvent())
                ++end;
            placeStamp(first, state);
            const auto groups = routineChanges(entries.mid(i, end - i));
            for (qsizetype k = 0; k < groups.size(); ++k) {
                const QString id = k == 0 ? first.id : first.id + u'-' + groups[k].action;
                rows.append(ChatRow::Routines{id, groups[k].action, groups[k].routines});
            }
            i = end;
            continue;
        }

        if (auto picture = ChatImage::fromEntry(first)) {
            QList<ChatImage> images{std::move(*picture)};
            const QString key = batchKey(first);
            qsizetype end = i + 1;
            while (end < n) {
                auto next = ChatImage::fromEntry(entries[end]);
                if (!next || batchKey(entries[end]) != key)
                    break;
                images.append(std::move(*next));
                ++end;
            }
            placeStamp(first, state);
            Bubble bubble;
            bubble.id = first.id;
            bubble.fromPerson = first.is(EntryKind::UserAttachment);
            if (!bubble.fromPerson)
                bubble.author = first.author();
            for (const Reaction& reaction : first.reactions())
                bubble.reactions.append(reaction.emoji);
            bubble.myReactions = first.ownReactions();
            bubble.replyTo = first.replyTo();
            bubble.timestampMs = JSONRead::number(first.raw, u"timestampMs");
            bubble.images = std::move(images);
            rows.append(std::move(bubble));
            i = end;
            continue;
        }

        if (auto row = ChatRow::fromEntry(first)) {
            placeStamp(first, state);
            rows.append(std::move(*row));
        }
        ++i;
    }

    addQuotes(rows, all ? *all : entries);
    dropRepeatedIds(rows);
    if (isGroup)
        markSpeakers(rows);
    return rows;
}

QList<ChatRow> layOut(const QList<Entry>& entries, const QList<Entry>* all, bool isGroup,
                      std::optional<double> lastReadMs)
{
    return layOut(entries, all, isGroup, lastReadMs, ChatCalendar::current());
}

QList<ChatRow> rows(const QList<Entry>& entries, bool isGroup, std::optional<double> lastReadMs, bool dropStrays,
                    const ChatCalendar& calendar)
{
    // Without replies the main line is the transcript itself, and laying it
    // out against itself is the same as laying it out alone.
    const MainLine line = mainLine(entries, dropStrays);
    QList<ChatRow> laid = layOut(line.entries, &entries, isGroup, lastReadMs, calendar);
    if (line.replyCounts.isEmpty())
        return laid;

    // Each row with replies is followed by its thread chip. The chips go in
    // place, from the back, so no row moves more than once.
    IdTable<qint64> counts(line.replyCounts.size());
    for (auto it = line.replyCounts.cbegin(); it != line.replyCounts.cend(); ++it)
        counts.insert(it.key(), it.value());
    auto chipCount = [&](const ChatRow& row) -> std::optional<qint64> {
        if (row.is<ChatRow::Stamp>() || row.is<ChatRow::Unread>() || row.is<ChatRow::FailedSend>()
            || row.is<ChatRow::QueuedSend>() || row.is<ChatRow::Thread>())
            return std::nullopt;
        const qint64* count = counts.find(row.id());
        return count ? std::optional(*count) : std::nullopt;
    };
    qsizetype chips = 0;
    for (const ChatRow& row : laid)
        if (chipCount(row))
            ++chips;
    if (chips == 0)
        return laid;
    qsizetype from = laid.size();
    laid.reserve(laid.size() + chips);
    for (qsizetype k = 0; k < chips; ++k)
        laid.append(ChatRow::Unread{});
    qsizetype to = laid.size();
    while (from > 0 && to > from) {
        ChatRow& row = laid[--from];
        if (const auto count = chipCount(row)) {
            const QString id = row.id();
            laid[--to] = ChatRow::Thread{QStringLiteral("thread-") + id, id, *count, row.side()};
        }
        if (to - 1 != from)
            laid[to - 1] = std::move(row);
        --to;
    }
    return laid;
}

QList<ChatRow> rows(const QList<Entry>& entries, bool isGroup, std::optional<double> lastReadMs, bool dropStrays)
{
    return rows(entries, isGroup, lastReadMs, dropStrays, ChatCalendar::current());
}

QList<ChatRow> threadRows(const QString& rootId, const QList<Entry>& transcript, bool isGroup)
{
    return layOut(threadEntries(rootId, transcript), &transcript, isGroup, std::nullopt);
}

QHash<QString, qint64> replyCounts(const QList<Entry>& transcript)
{
    return mainLine(transcript, false).replyCounts;
}

void addQuotes(QList<ChatRow>& rows, const QList<Entry>& entries)
{
    // Only the entries and bubbles that something replies to are indexed.
    // The keys are the bubbles' own reply ids, which this pass leaves alone.
    qsizetype replies = 0;
    for (const ChatRow& row : rows)
        if (const Bubble* bubble = row.get<Bubble>(); bubble && bubble->replyTo)
            ++replies;
    if (replies == 0)
        return;
    IdTable<const Entry*> targets(replies);
    for (const ChatRow& row : rows)
        if (const Bubble* bubble = row.get<Bubble>(); bubble && bubble->replyTo)
            targets.insert(*bubble->replyTo, nullptr);
    for (const Entry& entry : entries)
        if (const Entry** slot = targets.find(entry.id); slot && !*slot)
            *slot = &entry;
    IdTable<qsizetype> bubblesById(replies);
    for (qsizetype j = 0; j < rows.size(); ++j)
        if (const Bubble* bubble = rows[j].get<Bubble>(); bubble && targets.contains(bubble->id))
            bubblesById.insert(bubble->id, j);

    for (qsizetype j = 0; j < rows.size(); ++j) {
        Bubble* bubble = rows[j].get<Bubble>();
        if (!bubble || !bubble->replyTo)
            continue;
        const Entry* target = *targets.find(*bubble->replyTo);
        if (!bubble->fromPerson) {
            const qsizetype* at = bubblesById.find(*bubble->replyTo);
            if (at && *at < j) {
                const qsizetype e = *at;
                if (e == j - 1)
                    continue;
                const QString speaker = speakerOf(*rows[e].get<Bubble>());
                bool interrupted = false;
                for (qsizetype k = e + 1; k < j && !interrupted; ++k)
                    if (const Bubble* between = rows[k].get<Bubble>())
                        interrupted = speakerOf(*between) == speaker;
                if (!interrupted)
                    continue;
            }
        }
        bubble->quote = replyLine(target, 96);
    }
}

void dropRepeatedIds(QList<ChatRow>& rows)
{
    // Keys are views of the kept rows' ids: moving a row keeps its strings.
    IdTable<bool> seen(rows.size());
    qsizetype firstRepeat = -1;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (!seen.insert(rows[i].id(), true)) {
            firstRepeat = i;
            break;
        }
    }
    if (firstRepeat < 0)
        return;
    QList<ChatRow> kept;
    kept.reserve(rows.size());
    for (qsizetype i = 0; i < firstRepeat; ++i)
        kept.append(std::move(rows[i]));
    for (qsizetype i = firstRepeat + 1; i < rows.size(); ++i)
        if (seen.insert(rows[i].id(), true))
            kept.append(std::move(rows[i]));
    rows = std::move(kept);
}

void markSpeakers(QList<ChatRow>& rows)
{
    auto authorId = [&](qsizetype i) -> std::optional<QString> {
        if (i < 0 || i >= rows.size())
            return std::nullopt;
        const Bubble* bubble = rows[i].get<Bubble>();
        if (!bubble || bubble->fromPerson || !bubble->author)
            return std::nullopt;
        return bubble->author->id;
    };
    // Each test reads the neighbours as they were before this pass; the
    // pass only changes the two flags, never what the tests read.
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const auto own = authorId(i);
        if (!own)
            continue;
        Bubble* bubble = rows[i].get<Bubble>();
        bubble->showsName = authorId(i - 1) != own;
        bubble->showsAvatar = authorId(i + 1) != own;
    }
}

} // namespace pelmar::Chat
