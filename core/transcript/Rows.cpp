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

// The voice call a participant's id names, if any.
std::optional<QString> callId(const JSON& party)
{
    const QString& id = *JSONRead::string(party, u"id");
    if (!id.contains(u"voice-call"))
        return std::nullopt;
    if (auto parts = Entry::voiceCallParts(id))
        return parts->callId;
    return std::nullopt;
}

QList<Entry> copies(const QList<EntryFacts>& facts, qsizetype from, qsizetype to)
{
    QList<Entry> list;
    list.reserve(to - from);
    for (qsizetype k = from; k < to; ++k)
        list.append(*facts[k].entry);
    return list;
}

// Only a person's file or an agent's attachment post can be a picture:
// the facts say which without reading the payload again.
std::optional<ChatImage> pictureOf(const EntryFacts& facts)
{
    const Entry& entry = *facts.entry;
    if (entry.is(EntryKind::UserAttachment) || (entry.is(EntryKind::SendMessage) && JSONRead::is(facts.messageType, u"attachment")))
        return ChatImage::fromEntry(entry);
    return std::nullopt;
}

// "" for the person, "agent:<id>" for an agent.
QString speakerOf(const Bubble& bubble)
{
    if (bubble.fromPerson)
        return QString();
    return QStringLiteral("agent:") + (bubble.author ? bubble.author->id : QString());
}

// The walk over classified entries; `all` is where replied-to entries are
// looked up.
QList<ChatRow> layOutFacts(const QList<EntryFacts>& entries, const QList<Entry>& all, const LayoutOptions& options,
                           const QList<size_t>* idHashes = nullptr)
{
    QList<ChatRow> rows;
    rows.reserve(entries.size() + entries.size() / 4 + 2);
    const QHash<QString, double> nonces = nonceTimes(entries);
    StampState state{rows, nonces, DayCache(options.calendar), options.lastReadMs, !options.lastReadMs};

    const qsizetype n = entries.size();
    qsizetype i = 0;
    while (i < n) {
        const EntryFacts& facts = entries[i];
        const Entry& first = *facts.entry;

        if (const JSON* party = first.is(EntryKind::Message) ? facts.counterpart() : nullptr) {
            const auto call = callId(*party);
            qsizetype end = i + 1;
            while (end < n) {
                const JSON* next = entries[end].entry->is(EntryKind::Message) ? entries[end].counterpart() : nullptr;
                if (!next || callId(*next) != call)
                    break;
                ++end;
            }
            placeStamp(facts, state);
            if (call) {
                QList<CallLine> lines;
                lines.reserve(end - i);
                for (qsizetype k = i; k < end; ++k)
                    lines.append({entries[k].fromAgent != nullptr, JSONRead::stringOr(entries[k].entry->raw, u"content")});
                const qint64 seconds = Entry::voiceCallParts(*JSONRead::string(*party, u"id"))->line;
                rows.append(ChatRow::VoiceCall{first.id, seconds, std::move(lines), false});
            } else {
                const QList<Entry> run = copies(entries, i, end);
                rows.append(ChatRow::Teammates{first.id, Exchange::fromEntries(run), run});
            }
            i = end;
            continue;
        }

        if (facts.routineEvent) {
            qsizetype end = i + 1;
            while (end < n && entries[end].routineEvent)
                ++end;
            placeStamp(facts, state);
            const auto groups = routineChanges(copies(entries, i, end));
            for (qsizetype k = 0; k < groups.size(); ++k) {
                const QString id = k == 0 ? first.id : first.id + u'-' + groups[k].action;
                rows.append(ChatRow::Routines{id, groups[k].action, groups[k].routines});
            }
            i = end;
            continue;
        }

        if (auto picture = pictureOf(facts)) {
            QList<ChatImage> images{std::move(*picture)};
            const QString key = batchKey(first);
            qsizetype end = i + 1;
            while (end < n) {
                const Entry& candidate = *entries[end].entry;
                auto next = pictureOf(entries[end]);
                if (!next || batchKey(candidate) != key)
                    break;
                images.append(std::move(*next));
                ++end;
            }
            placeStamp(facts, state);
            Bubble bubble;
            bubble.id = first.id;
            bubble.fromPerson = first.is(EntryKind::UserAttachment);
            if (!bubble.fromPerson)
                bubble.author = first.author();
            for (const Reaction& reaction : first.reactions())
                bubble.reactions.append(reaction.emoji);
            bubble.myReactions = first.ownReactions();
            bubble.replyTo = first.replyTo();
            bubble.timestampMs = facts.time;
            bubble.images = std::move(images);
            rows.append(std::move(bubble));
            i = end;
            continue;
        }

        if (auto row = ChatRow::fromEntry(facts)) {
            placeStamp(facts, state);
            rows.append(std::move(*row));
        }
        ++i;
    }

    addQuotes(rows, all, idHashes);
    dropRepeatedIds(rows);
    if (options.isGroup)
        markSpeakers(rows);
    return rows;
}

IdTable<qint64> replyTable(const QHash<QString, qint64>& replyCounts)
{
    IdTable<qint64> counts(replyCounts.size());
    for (auto it = replyCounts.cbegin(); it != replyCounts.cend(); ++it)
        counts.insert(it.key(), it.value());
    return counts;
}

// Each row with replies is followed by its thread chip. The chips go in
// place, from the back, so no row moves more than once.
void addThreadChips(QList<ChatRow>& laid, const IdTable<qint64>& counts)
{
    if (counts.isEmpty())
        return;
    // Where a chip goes and its count, in row order.
    QList<std::pair<qsizetype, qint64>> chips;
    for (qsizetype i = 0; i < laid.size(); ++i) {
        const ChatRow& row = laid[i];
        if (row.is<ChatRow::Stamp>() || row.is<ChatRow::Unread>() || row.is<ChatRow::FailedSend>()
            || row.is<ChatRow::QueuedSend>() || row.is<ChatRow::Thread>())
            continue;
        if (const qint64* count = counts.find(row.id()))
            chips.append({i, *count});
    }
    if (chips.isEmpty())
        return;
    qsizetype from = laid.size();
    laid.reserve(laid.size() + chips.size());
    for (qsizetype k = 0; k < chips.size(); ++k)
        laid.append(ChatRow::Unread{});
    qsizetype to = laid.size();
    qsizetype chip = chips.size() - 1;
    while (from > 0 && to > from) {
        ChatRow& row = laid[--from];
        if (chip >= 0 && chips[chip].first == from) {
            const QString id = row.id();
            laid[--to] = ChatRow::Thread{prefixedId(u"thread-", id), id, chips[chip].second, row.side()};
            --chip;
        }
        if (to - 1 != from)
            laid[to - 1] = std::move(row);
        --to;
    }
}

} // namespace

QList<ChatRow> layOut(const QList<Entry>& entries, const QList<Entry>* all, const LayoutOptions& options)
{
    return layOutFacts(classify(entries), all ? *all : entries, options);
}

Layout fullLayout(const QList<Entry>& entries, const LayoutOptions& options)
{
    // Each id is hashed once; the passes below that look ids up share it.
    QList<size_t> idHashes(entries.size());
    for (qsizetype i = 0; i < entries.size(); ++i)
        idHashes[i] = idHash(entries[i].id);
    MainLineView line = mainLineView(entries, options.dropStrays, &idHashes);
    const QList<EntryFacts> facts = classify(line.entries);
    for (const EntryFacts& entry : facts)
        entry.setIdHash(idHashes[entry.entry - entries.constData()]);
    const IdTable<qint64> counts = replyTable(line.replyCounts);
    Layout layout;
    layout.rows = layOutFacts(facts, entries, options, &idHashes);
    addThreadChips(layout.rows, counts);
    layout.runFlags = runFlags(facts, shownItems(facts, options.lastReadMs, options.calendar), counts);
    layout.replyCounts = std::move(line.replyCounts);
    layout.threadRoots = std::move(line.roots);
    return layout;
}

QList<ChatRow> rows(const QList<Entry>& entries, const LayoutOptions& options)
{
    const MainLineView line = mainLineView(entries, options.dropStrays);
    QList<ChatRow> laid = layOutFacts(classify(line.entries), entries, options);
    addThreadChips(laid, replyTable(line.replyCounts));
    return laid;
}

QList<ChatRow> threadRows(const QString& rootId, const QList<Entry>& transcript, const LayoutOptions& options)
{
    LayoutOptions thread = options;
    thread.lastReadMs.reset();
    return layOut(threadEntries(rootId, transcript), &transcript, thread);
}

QHash<QString, qint64> replyCounts(const QList<Entry>& transcript)
{
    return mainLine(transcript, false).replyCounts;
}

void addQuotes(QList<ChatRow>& rows, const QList<Entry>& entries, const QList<size_t>* idHashes)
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
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const Entry& entry = entries[i];
        const size_t hash = idHashes ? (*idHashes)[i] : idHash(entry.id);
        if (const Entry** slot = targets.find(entry.id, hash); slot && !*slot)
            *slot = &entry;
    }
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
