#include "core/transcript/Rows.h"

#include "core/common/ChatCalendar.h"
#include "core/transcript/IdTable.h"
#include "core/transcript/LayoutTail.h"
#include "core/transcript/LayoutWalk.h"
#include "core/wire/JSONRead.h"
#include "core/transcript/ReplyPreview.h"
#include "core/transcript/Runs.h"
#include "core/transcript/Stamps.h"
#include "core/transcript/Threads.h"

#include <QSet>

#include <algorithm>

namespace pelmar::Chat {

namespace {

// The voice call a participant's id names, if any.
std::optional<QString> callId(const QString& id)
{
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
    if (facts.is(EntryKind::UserAttachment) || (facts.is(EntryKind::SendMessage) && facts.isPosted(EntryFacts::Posted::Attachment)))
        return ChatImage::fromEntry(*facts.entry);
    return std::nullopt;
}

// `batchKey` of a picture's entry, in its two parts, told from the facts:
// the key's strings are never made, nor the payload read again for them.
struct PictureBatch {
    bool fromPerson = false;
    QStringView rest;
    bool operator==(const PictureBatch& other) const
    {
        return fromPerson == other.fromPerson && rest == other.rest;
    }
};

PictureBatch pictureBatch(const EntryFacts& facts)
{
    if (facts.is(EntryKind::UserAttachment))
        return {true, facts.batchId ? QStringView(*facts.batchId) : QStringView(u"legacy")};
    return {false, facts.authorId ? QStringView(*facts.authorId) : QStringView()};
}


// What the row of an entry a few places on reads outside its facts: its
// text, id and author's strings, each shared into the row, which counts
// one more reference in the string's own block. Asked for early, and for
// writing, as `classify` asks for what it reads, so that the walk's waits
// on memory overlap: the nearer entry's strings, the farther one's string
// records.
void fetchRowParts(const QList<EntryFacts>& entries, qsizetype i)
{
    constexpr qsizetype far = 10, near = 5;
    const qsizetype n = entries.size();
    if (i + far < n) {
        const EntryFacts& facts = entries[i + far];
        if (const QString* text = facts.content())
            __builtin_prefetch(text);
        if (const QString* author = facts.authorId)
            __builtin_prefetch(author);
        if (const QString* name = facts.authorName())
            __builtin_prefetch(name);
    }
    if (i + near < n) {
        const EntryFacts& facts = entries[i + near];
        __builtin_prefetch(facts.entry->id.constData(), 1);
        if (const QString* text = facts.content())
            __builtin_prefetch(text->constData(), 1);
        if (const QString* author = facts.authorId)
            __builtin_prefetch(author->constData(), 1);
        if (const QString* name = facts.authorName())
            __builtin_prefetch(name->constData(), 1);
    }
}

} // namespace

QString speakerOf(const Bubble& bubble)
{
    if (bubble.fromPerson)
        return QString();
    return QStringLiteral("agent:") + (bubble.author ? bubble.author->id : QString());
}

IdTable<qint64> replyTable(const QHash<QString, qint64>& replyCounts)
{
    IdTable<qint64> counts(replyCounts.size());
    for (auto it = replyCounts.cbegin(); it != replyCounts.cend(); ++it)
        counts.insert(it.key(), it.value());
    return counts;
}

// Each row with replies is followed by its thread chip, put in as the row
// is: the passes after the walk let chips go with the row before them, and
// no row moves to make room for one.
RowWalk walkRows(const QList<EntryFacts>& entries, const LayoutOptions& options, const IdTable<qint64>* replyCounts,
                 const RowWalkState* start, RowWalkNotes* notes)
{
    RowWalk walk;
    QList<ChatRow>& rows = walk.rows;
    rows.reserve(entries.size() + entries.size() / 4 + 2);
    // The key of each row (no id for chips, which nothing looks up): the
    // passes after the walk look rows up by id, and most rows carry an
    // entry's id, hashed once per layout.
    QList<RowKey>& rowKeys = walk.keys;
    rowKeys.reserve(rows.capacity());
    const QHash<QString, double> nonces = nonceTimes(entries);
    StampState state{rows, rowKeys, nonces, DayCache(options.calendar), options.lastReadMs, !options.lastReadMs};
    if (start) {
        state.previousMs = start->stampMs;
        state.unreadPlaced = start->unreadPlaced || !options.lastReadMs;
    }
    if (notes)
        state.nonceLookups = &notes->nonceLookups;
    if (replyCounts && replyCounts->isEmpty())
        replyCounts = nullptr;
    // Every row of the walk but the stamps goes in through here, just
    // after it is put last, with its id (the entry's, for nearly every row)
    // and the id's hash.
    auto added = [&](const QString& id, size_t hash) {
        const ChatRow& row = std::as_const(rows).last();
        RowKey::Kind kind = RowKey::Kind::Other;
        if (const Bubble* bubble = row.get<Bubble>())
            kind = bubble->replyTo ? RowKey::Kind::ReplyingBubble : RowKey::Kind::Bubble;
        rowKeys.append({row.id(), hash, kind});
        if (!replyCounts)
            return;
        if (const qint64* count = replyCounts->find(id, hash)) {
            ChatRow chip = ChatRow::Thread{prefixedId(u"thread-", id), id, *count, row.side()};
            rows.append(std::move(chip));
            rowKeys.append({{}, 0, RowKey::Kind::ThreadChip});
        }
    };

    const qsizetype n = entries.size();
    qsizetype i = 0;
    while (i < n) {
        if (notes && i >= notes->marksFrom)
            notes->marks.append({i, rows.size(), {state.previousMs, state.unreadPlaced}, !state.pendingKey});
        fetchRowParts(entries, i);
        const EntryFacts& facts = entries[i];
        const Entry& first = *facts.entry;

        if (const QString* party = facts.is(EntryKind::Message) ? facts.counterpartId() : nullptr) {
            const auto call = callId(*party);
            qsizetype end = i + 1;
            while (end < n) {
                const QString* next = entries[end].is(EntryKind::Message) ? entries[end].counterpartId() : nullptr;
                if (!next || callId(*next) != call)
                    break;
                ++end;
            }
            placeStamp(facts, state);
            if (call) {
                QList<CallLine> lines;
                lines.reserve(end - i);
                for (qsizetype k = i; k < end; ++k)
                    lines.append({entries[k].fromAgentId != nullptr, JSONRead::stringOr(entries[k].entry->raw, u"content")});
                const qint64 seconds = Entry::voiceCallParts(*party)->line;
                rows.append(ChatRow::VoiceCall{first.id, seconds, std::move(lines), false});
            } else {
                const QList<Entry> run = copies(entries, i, end);
                rows.append(ChatRow::Teammates{first.id, Exchange::fromEntries(run), run});
            }
            added(first.id, facts.idHash());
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
                added(id, k == 0 ? facts.idHash() : idHash(id));
            }
            i = end;
            continue;
        }

        if (auto picture = pictureOf(facts)) {
            QList<ChatImage> images{std::move(*picture)};
            const PictureBatch batch = pictureBatch(facts);
            qsizetype end = i + 1;
            while (end < n) {
                auto next = pictureOf(entries[end]);
                if (!next || pictureBatch(entries[end]) != batch)
                    break;
                images.append(std::move(*next));
                ++end;
            }
            placeStamp(facts, state);
            Bubble& bubble = *rows.emplaceBack(std::in_place_type<Bubble>).get<Bubble>();
            bubble.id = first.id;
            bubble.fromPerson = first.is(EntryKind::UserAttachment);
            if (!bubble.fromPerson)
                bubble.author = facts.author();
            for (const Reaction& reaction : first.reactions())
                bubble.reactions.append(reaction.emoji);
            bubble.myReactions = first.ownReactions();
            bubble.replyTo = first.replyTo();
            bubble.timestampMs = facts.time();
            bubble.images = std::move(images);
            added(first.id, facts.idHash());
            i = end;
            continue;
        }

        // The row is made in place at the end; the stamps go before it.
        if (ChatRow::appendFromEntry(facts, rows)) {
            placeStamp(facts, state, true);
            // A row of one entry carries the entry's id.
            added(first.id, facts.idHash());
        }
        ++i;
    }
    return walk;
}

namespace {

// The walk and the passes after it; `all` is where replied-to entries are
// looked up, and `idHashes`, when given, holds `idHash` of each of its ids.
QList<ChatRow> layOutFacts(const QList<EntryFacts>& entries, const QList<Entry>& all, const LayoutOptions& options,
                           const IdTable<qint64>* replyCounts = nullptr, const QList<size_t>* idHashes = nullptr)
{
    RowWalk walk = walkRows(entries, options, replyCounts);
    addQuotes(walk.rows, walk.keys, all, idHashes);
    dropRepeatedIds(walk.rows, walk.keys);
    if (options.isGroup)
        markSpeakers(walk.rows);
    return std::move(walk.rows);
}

} // namespace

QList<ChatRow> layOut(const QList<Entry>& entries, const QList<Entry>* all, const LayoutOptions& options)
{
    return layOutFacts(classify(entries), all ? *all : entries, options);
}

namespace {

// The main line of a transcript, each of its entries read once. Each id of
// the transcript is hashed once, and the passes of a layout that look ids up
// share the hash.
struct MainLineRead {
    // `idHash` of each entry's id, in order.
    QList<size_t> idHashes;
    MainLineView view;
    QList<EntryFacts> facts;
};

MainLineRead readMainLine(const QList<Entry>& entries, bool dropStrays,
                          QList<BranchNote>* branches = nullptr)
{
    MainLineRead line;
    // Every entry is read and its id hashed once; the thread replies' facts
    // then leave.
    line.facts = classify(entries, line.idHashes);
    line.view = mainLineView(line.facts, entries, dropStrays, &line.idHashes, branches);
    if (line.view.entries.size() != entries.size()) {
        qsizetype kept = 0;
        const Entry* const* next = line.view.entries.constData();
        const Entry* const* end = next + line.view.entries.size();
        EntryFacts* facts = line.facts.data();
        for (qsizetype i = 0; i < line.facts.size() && next != end; ++i) {
            if (facts[i].entry != *next)
                continue;
            if (kept != i)
                facts[kept] = std::move(facts[i]);
            ++kept;
            ++next;
        }
        line.facts.resize(kept);
    }
    return line;
}

} // namespace

Layout fullLayout(const QList<Entry>& entries, const LayoutOptions& options, std::optional<qsizetype> markLimit)
{
    if (!markLimit) {
        MainLineRead line = readMainLine(entries, options.dropStrays);
        const IdTable<qint64> counts = replyTable(line.view.replyCounts);
        Layout layout;
        layout.rows = layOutFacts(line.facts, entries, options, &counts, &line.idHashes);
        layout.runFlags = runFlags(line.facts, shownItems(line.facts, options.lastReadMs, options.calendar), counts);
        layout.replyCounts = std::move(line.view.replyCounts);
        layout.threadRoots = std::move(line.view.roots);
        return layout;
    }
    // The same passes, each noting what the tail keeps; the places to start
    // again are only looked for among the last entries.
    TailNotes notes{entries, *markLimit};
    MainLineRead line = readMainLine(entries, options.dropStrays, &notes.branches);
    const IdTable<qint64> counts = replyTable(line.view.replyCounts);
    notes.rowNotes.marksFrom = std::max<qsizetype>(0, line.facts.size() - tailReach);
    notes.itemNotes.marksFrom = notes.rowNotes.marksFrom;
    RowWalk walk = walkRows(line.facts, options, &counts, nullptr, &notes.rowNotes);
    addQuotes(walk.rows, walk.keys, entries, &line.idHashes, &notes.replying);
    notes.dropped = dropRepeatedIds(walk.rows, walk.keys);
    if (options.isGroup)
        markSpeakers(walk.rows);
    const ShownItems items =
        walkItems(line.facts, 0, options.lastReadMs, options.calendar, nullptr, &notes.itemNotes);
    Layout layout;
    layout.runFlags = runFlags(line.facts, items, counts);
    layout.tail = makeTail(notes, line.facts, walk.keys, items, std::move(line.idHashes), line.view);
    layout.rows = std::move(walk.rows);
    layout.replyCounts = std::move(line.view.replyCounts);
    layout.threadRoots = std::move(line.view.roots);
    return layout;
}

QList<ChatRow> rows(const QList<Entry>& entries, const LayoutOptions& options)
{
    const MainLineRead line = readMainLine(entries, options.dropStrays);
    const IdTable<qint64> counts = replyTable(line.view.replyCounts);
    return layOutFacts(line.facts, entries, options, &counts, &line.idHashes);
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

void addQuotes(QList<ChatRow>& rows, const QList<RowKey>& rowKeys, const QList<Entry>& entries,
               const QList<size_t>* idHashes, QList<ReplyingRow>* replyingOut)
{
    // Only the entries and bubbles that something replies to are indexed.
    // The keys are the bubbles' own reply ids, which this pass leaves alone.
    // The rows themselves are only read where a bubble replies or is
    // replied to; the walks go over the keys.
    ChatRow* const laid = rows.data();
    const RowKey* const keys = rowKeys.constData();
    const qsizetype n = rows.size();
    // The replying bubbles and the hashes of the ids they reply to.
    QList<std::pair<qsizetype, size_t>> replying;
    for (qsizetype j = 0; j < n; ++j)
        if (keys[j].kind == RowKey::Kind::ReplyingBubble)
            replying.append({j, idHash(*laid[j].get<Bubble>()->replyTo)});
    if (replying.isEmpty()) {
        if (replyingOut)
            replyingOut->clear();
        return;
    }
    IdTable<const Entry*> targets(replying.size());
    for (const auto& [j, hash] : replying)
        targets.insert(*laid[j].get<Bubble>()->replyTo, hash, nullptr);
    // With the hashes given, an entry is only read when one of the targets'
    // hashes is like its id's.
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (idHashes && !targets.mayContain((*idHashes)[i]))
            continue;
        const Entry& entry = entries[i];
        const size_t hash = idHashes ? (*idHashes)[i] : idHash(entry.id);
        if (const Entry** slot = targets.find(entry.id, hash); slot && !*slot)
            *slot = &entry;
    }

    // One walk: each replying bubble sees the first bubble of each replied-to
    // id that stands above it.
    IdTable<qsizetype> bubblesAbove(replying.size());
    qsizetype next = 0;
    for (qsizetype j = 0; j < n && next < replying.size(); ++j) {
        const RowKey& key = keys[j];
        if (!key.isBubble())
            continue;
        if (replying[next].first == j) {
            Bubble* bubble = laid[j].get<Bubble>();
            const size_t hash = replying[next++].second;
            const Entry* target = *targets.find(*bubble->replyTo, hash);
            bool quoted = true;
            if (!bubble->fromPerson)
                if (const qsizetype* at = bubblesAbove.find(*bubble->replyTo, hash)) {
                    const qsizetype e = *at;
                    const QString speaker = speakerOf(*laid[e].get<Bubble>());
                    bool interrupted = false;
                    for (qsizetype k = e + 1; k < j && !interrupted; ++k)
                        if (keys[k].isBubble())
                            interrupted = speakerOf(*laid[k].get<Bubble>()) == speaker;
                    quoted = interrupted;
                }
            if (quoted)
                bubble->quote = replyLine(target, 96);
        }
        if (targets.contains(key.id, key.hash))
            bubblesAbove.insert(key.id, key.hash, j);
    }
    if (replyingOut)
        *replyingOut = std::move(replying);
}

bool dropRepeatedIds(QList<ChatRow>& rows, QList<RowKey>& rowKeys)
{
    // Keys are views of the kept rows' ids: moving a row keeps its strings.
    // A thread chip is not itself checked: it stays or goes with its row.
    // The search reads only the row keys; rows move only once one repeats.
    const RowKey* const keys = rowKeys.constData();
    const qsizetype n = rows.size();
    IdTable<bool> seen(n);
    auto repeats = [&](qsizetype i) { return !seen.insert(keys[i].id, keys[i].hash, true); };
    auto isChip = [&](qsizetype i) { return keys[i].kind == RowKey::Kind::ThreadChip; };
    qsizetype firstRepeat = -1;
    for (qsizetype i = 0; i < n; ++i) {
        if (!isChip(i) && repeats(i)) {
            firstRepeat = i;
            break;
        }
    }
    if (firstRepeat < 0)
        return false;
    // The kept rows close up in place: a second list of rows as long as
    // the first would be as large again, and would be fresh memory on
    // every layout. A kept row moves only to a place nearer the start,
    // whose own row has already moved on or is dropped.
    ChatRow* const out = rows.data();
    RowKey* const outKeys = rowKeys.data();
    qsizetype kept = firstRepeat;
    bool dropped = true;
    for (qsizetype i = firstRepeat + 1; i < n; ++i) {
        if (!isChip(i))
            dropped = repeats(i);
        if (dropped)
            continue;
        if (kept != i) {
            out[kept] = std::move(out[i]);
            outKeys[kept] = outKeys[i];
        }
        ++kept;
    }
    rows.erase(rows.begin() + kept, rows.end());
    rowKeys.resize(kept);
    return true;
}

QList<size_t> rowIdHashes(const QList<RowKey>& rowKeys)
{
    QList<size_t> hashes;
    hashes.reserve(rowKeys.size());
    for (const RowKey& key : rowKeys)
        hashes.append(key.kind == RowKey::Kind::ThreadChip ? 0 : key.hash);
    return hashes;
}

void markSpeakers(QList<ChatRow>& rows)
{
    auto authorId = [&](qsizetype i) -> std::optional<QString> {
        const Bubble* bubble = rows[i].get<Bubble>();
        if (!bubble || bubble->fromPerson || !bubble->author)
            return std::nullopt;
        return bubble->author->id;
    };
    // The neighbour on one side; a thread chip sits between its row and the
    // next and breaks no run.
    auto neighbourId = [&](qsizetype i, qsizetype step) -> std::optional<QString> {
        for (i += step; i >= 0 && i < rows.size(); i += step)
            if (!rows[i].is<ChatRow::Thread>())
                return authorId(i);
        return std::nullopt;
    };
    // Each test reads the neighbours as they were before this pass; the
    // pass only changes the two flags, never what the tests read.
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const auto own = authorId(i);
        if (!own)
            continue;
        Bubble* bubble = rows[i].get<Bubble>();
        bubble->showsName = neighbourId(i, -1) != own;
        bubble->showsAvatar = neighbourId(i, +1) != own;
    }
}

} // namespace pelmar::Chat
