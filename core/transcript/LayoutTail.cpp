// A chat's layout again from a place near its end: the tail a layout from
// nothing keeps, and the layout of the entries below one of its places,
// with everything that reaches across the cut carried over: the stamps'
// and the unread divider's state, the runs and groups (a cut is only made
// where none spans it), the ids above (a repeated one, a quoted one, a
// thread's root), the thread chips of roots above, the speaker marks and
// run flags of the bubble just above.

#include "core/transcript/LayoutTail.h"

#include "core/transcript/IdTable.h"
#include "core/transcript/LayoutWalk.h"
#include "core/transcript/ReplyPreview.h"
#include "core/transcript/Threads.h"
#include "core/wire/JSONRead.h"

#include <QSet>

#include <algorithm>

namespace pelmar::Chat {

namespace {

using Kind = DisplayItem::Kind;
using Item = ShownItems::Item;

bool isDivider(Kind kind)
{
    return kind == Kind::Timestamp || kind == Kind::Unread;
}

// An item with run flags: those of its first entry.
bool isFlagged(const Item& item)
{
    return (item.kind == Kind::Entry || item.kind == Kind::Attachments) && item.hasEntries();
}

// Where each entry stands among a layout's entries, told from its address:
// the entries come from lists laid end to end.
class EntryPlaces {
public:
    void add(const QList<Entry>& list, qsizetype first, qsizetype count)
    {
        m_parts.append({reinterpret_cast<quintptr>(list.constData()), count, first});
    }
    qsizetype of(const Entry* entry) const
    {
        if (!entry)
            return -1;
        const auto at = reinterpret_cast<quintptr>(entry);
        for (const Part& part : m_parts)
            if (at >= part.begin && at < part.begin + quintptr(part.count) * sizeof(Entry))
                return part.first + qsizetype((at - part.begin) / sizeof(Entry));
        return -1;
    }
    qsizetype of(const EntryFacts* facts) const { return facts ? of(facts->entry) : -1; }

private:
    struct Part {
        quintptr begin = 0;
        qsizetype count = 0;
        qsizetype first = 0;
    };
    QList<Part> m_parts;
};

template <typename List>
void keepLast(List& list, qsizetype count)
{
    if (list.size() > count)
        list.remove(0, list.size() - count);
}

// Drops the places from `at` on of a list kept in order of its places.
template <typename List, typename At>
void cutFrom(List& list, qsizetype at, At place)
{
    while (!list.isEmpty() && place(list.constLast()) >= at)
        list.removeLast();
}

// Drops the places above `at` of a list kept in order of its places.
template <typename List, typename At>
void cutBefore(List& list, qsizetype at, At place)
{
    qsizetype gone = 0;
    while (gone < list.size() && place(list[gone]) < at)
        ++gone;
    list.remove(0, gone);
}

// The places to start again among the walked entries: where the rows'
// walk starts a step with no stamp waiting above, the items' walk shows
// the entry with no timestamp able to go above it, and no group of items
// spans the place. `itemFrom` is where the items' facts begin beside the
// rows' (context entries stand before them), `rowBase` the rows above the
// walk, and `aboveStart` the item above the walk's first entry.
QList<TailMark> marksOf(const RowWalkNotes& rowNotes, const QList<EntryFacts>& rowFacts,
                        const ItemWalkNotes& itemNotes, const ShownItems& items, qsizetype itemFrom,
                        qsizetype rowBase, const EntryPlaces& places, qsizetype markLimit,
                        const std::optional<TailMark::Above>& aboveStart)
{
    // Where each grouped item begins among the items before the grouping:
    // a group takes the items of its entries, one each.
    QList<qsizetype> starts;
    starts.reserve(items.items.size());
    qsizetype acc = 0;
    for (const Item& item : items.items) {
        starts.append(acc);
        acc += item.hasEntries() ? item.end - item.begin : 1;
    }
    QList<TailMark> marks;
    qsizetype next = 0;
    for (const RowWalkMark& row : rowNotes.marks) {
        const qsizetype fact = row.fact + itemFrom;
        while (next < itemNotes.marks.size() && itemNotes.marks[next].fact < fact)
            ++next;
        if (next == itemNotes.marks.size())
            break;
        const ItemWalkMark& item = itemNotes.marks[next];
        if (item.fact != fact || !row.clean || !item.slotSafe || !item.shownHere)
            continue;
        const qsizetype entry = places.of(&rowFacts[row.fact]);
        if (entry < 0 || entry > markLimit)
            continue;
        const auto group = std::lower_bound(starts.cbegin(), starts.cend(), item.item);
        if (group == starts.cend() || *group != item.item)
            continue;
        const qsizetype g = group - starts.cbegin();
        TailMark mark{entry,
                      rowBase + row.row,
                      row.state.stampMs,
                      row.state.unreadPlaced,
                      places.of(item.state.pendingBreak),
                      item.state.anyEntryItem,
                      item.state.unreadPlaced,
                      item.state.last,
                      aboveStart};
        if (g > 0) {
            const Item& above = items.items[g - 1];
            TailMark::Above facts{above.kind, -1, -1, places.of(above.breakEntry), -1};
            if (above.hasEntries()) {
                facts.first = places.of(items.shown[above.begin]);
                facts.last = places.of(items.shown[above.end - 1]);
            }
            if (!above.breakEntry) {
                if (g > 1) {
                    const Item& before = items.items[g - 2];
                    if (!isDivider(before.kind) && before.hasEntries())
                        facts.previous = places.of(items.shown[before.end - 1]);
                } else if (aboveStart && !isDivider(aboveStart->kind) && aboveStart->last >= 0) {
                    facts.previous = aboveStart->last;
                }
            }
            mark.above = facts;
        }
        marks.append(mark);
    }
    return marks;
}

} // namespace

std::shared_ptr<Tail> makeTail(const TailNotes& notes, const QList<EntryFacts>& facts, const QList<RowKey>& rowKeys,
                               const ShownItems& items, QList<size_t> idHashes, const MainLineView& view)
{
    // A row that went for its repeated id is one a later layout's scans
    // across the rows above can't see.
    if (notes.dropped)
        return nullptr;
    const QList<Entry>& entries = notes.entries;
    EntryPlaces places;
    places.add(entries, 0, entries.size());
    auto tail = std::make_shared<Tail>();
    tail->marks = marksOf(notes.rowNotes, facts, notes.itemNotes, items, 0, 0, places, notes.markLimit, std::nullopt);
    keepLast(tail->marks, tailMarks);
    if (tail->marks.isEmpty())
        return nullptr;
    const qsizetype from = tail->marks.constFirst().entry;
    tail->from = from;
    tail->entries = entries.mid(from);
    tail->entryHashes = std::move(idHashes);
    tail->rowHashes = rowIdHashes(rowKeys);
    tail->replyCounts = view.replyCounts;
    tail->branchTargets.reserve(notes.branches.size());
    for (const BranchNote& branch : notes.branches) {
        tail->branchTargets.append({branch.entry, branch.target});
        if (branch.root && branch.entry >= from)
            tail->replies.append({branch.entry, entries[branch.entry].id, *branch.root});
    }
    tail->quoteTargets.reserve(notes.replying.size());
    for (const auto& [row, hash] : notes.replying)
        tail->quoteTargets.append({row, hash});
    for (const Entry* entry : notes.rowNotes.nonceLookups)
        tail->nonceLookups.append({places.of(entry), idHash(*JSONRead::string(entry->raw, u"clientNonce"))});
    tail->shownNonces.reserve(notes.itemNotes.nonces.size());
    for (const auto& [shown, hash] : notes.itemNotes.nonces)
        tail->shownNonces.append({places.of(shown), hash});
    // The items are in the entries' order: the last ones are the tail's.
    for (qsizetype i = items.items.size() - 1; i >= 0; --i) {
        const Item& item = items.items[i];
        if (!isFlagged(item))
            continue;
        const Entry* first = items.shown[item.begin]->entry;
        const qsizetype at = places.of(first);
        if (at < from)
            break;
        tail->flagged.prepend({at, first->id});
    }
    return tail;
}

namespace {

// The entries of a layout again, the lines above the cut looked up by their
// ids' hashes.
class Lines {
public:
    Lines(const Tail& tail, const QList<Entry>& head, const QList<Entry>& late, qsizetype cut)
        : m_tail(tail), m_head(head), m_late(late), m_cut(cut)
    {
    }
    // `idHash` of each entry from the cut on.
    void setBelow(QList<size_t> hashes) { m_below = std::move(hashes); }
    const Entry& at(qsizetype i) const { return i < m_tail.from ? m_head[i] : m_late[i - m_tail.from]; }
    qsizetype cut() const { return m_cut; }
    qsizetype count() const { return m_tail.from + m_late.size(); }

    // The first entry with the id above the cut, else below it.
    const Entry* first(const QString& id, size_t hash) const
    {
        const size_t* hashes = m_tail.entryHashes.constData();
        for (qsizetype i = 0; i < m_cut; ++i)
            if (hashes[i] == hash && at(i).id == id)
                return &at(i);
        for (qsizetype i = m_cut; i < count(); ++i)
            if (m_below[i - m_cut] == hash && at(i).id == id)
                return &at(i);
        return nullptr;
    }
    // The last entry with the id, below the cut, else above it.
    const Entry* last(const QString& id) const
    {
        const size_t hash = idHash(id);
        for (qsizetype i = count() - 1; i >= m_cut; --i)
            if (m_below[i - m_cut] == hash && at(i).id == id)
                return &at(i);
        const size_t* hashes = m_tail.entryHashes.constData();
        for (qsizetype i = m_cut - 1; i >= 0; --i)
            if (hashes[i] == hash && at(i).id == id)
                return &at(i);
        return nullptr;
    }
    // Whether an entry above the cut has the id.
    bool above(const QString& id) const
    {
        const size_t hash = idHash(id);
        const size_t* hashes = m_tail.entryHashes.constData();
        for (qsizetype i = 0; i < m_cut; ++i)
            if (hashes[i] == hash && at(i).id == id)
                return true;
        return false;
    }
    // `Chat::threadRoot` of an entry, its ancestors found as the layout
    // from nothing finds them (the last entry of each id).
    std::optional<QString> rootOf(const Entry& entry) const
    {
        return threadRootBy(entry, [this](const QString& id) { return last(id); });
    }

private:
    const Tail& m_tail;
    const QList<Entry>& m_head;
    const QList<Entry>& m_late;
    qsizetype m_cut;
    QList<size_t> m_below;
};

// The ids that the entries below the cut hold or held, with the keys their
// nonces are told apart by, and their nonces: none of them may stand above
// the cut, and nothing above may reach down to one.
struct BelowIds {
    explicit BelowIds(qsizetype count) : ids(2 * count), nonces(count) {}
    void add(const EntryFacts& facts)
    {
        ids.insert(facts.entry->id, facts.idHash(), true);
        if (facts.nonce) {
            keys.append(QStringLiteral("nonce:") + *facts.nonce);
            ids.insert(keys.constLast(), true);
            nonces.insert(*facts.nonce, true);
        }
    }
    IdTable<bool> ids;
    IdTable<bool> nonces;
    QStringList keys;
};

// Whether anything above the cut shares an id with the entries below, or
// reaches down to one: a repeated id, a thread's answered id, a quoted id,
// a nonce's time or key. Every hash that matches is read again.
bool reachesAcross(const Tail& tail, const Lines& lines, qsizetype rowCut, const QList<ChatRow>& rows,
                   const BelowIds& below)
{
    const qsizetype cut = lines.cut();
    const size_t* hashes = tail.entryHashes.constData();
    for (qsizetype i = 0; i < cut; ++i)
        if (below.ids.mayContain(hashes[i]) && below.ids.contains(lines.at(i).id, hashes[i]))
            return true;
    for (const Tail::Reach& reach : tail.branchTargets) {
        if (reach.at >= cut)
            break;
        if (below.ids.mayContain(reach.hash))
            if (const auto target = lines.at(reach.at).replyTo(); target && below.ids.contains(*target))
                return true;
    }
    for (const Tail::Reach& reach : tail.quoteTargets) {
        if (reach.at >= rowCut)
            break;
        if (below.ids.mayContain(reach.hash))
            if (const Bubble* bubble = rows[reach.at].get<Bubble>(); bubble && bubble->replyTo
                && below.ids.contains(*bubble->replyTo))
                return true;
    }
    for (const Tail::Reach& reach : tail.nonceLookups) {
        if (reach.at >= cut)
            break;
        if (below.nonces.mayContain(reach.hash))
            if (const QString* nonce = JSONRead::string(lines.at(reach.at).raw, u"clientNonce");
                nonce && below.nonces.contains(*nonce))
                return true;
    }
    for (const Tail::Reach& reach : tail.shownNonces) {
        if (reach.at >= cut)
            break;
        if (below.ids.mayContain(reach.hash)) {
            const EntryFacts facts = EntryFacts::of(lines.at(reach.at));
            if (facts.nonce && below.ids.contains(QString(QStringLiteral("nonce:") + *facts.nonce)))
                return true;
        }
    }
    return false;
}

std::optional<QString> writerOf(const ChatRow& row)
{
    const Bubble* bubble = row.get<Bubble>();
    if (!bubble || bubble->fromPerson || !bubble->author)
        return std::nullopt;
    return bubble->author->id;
}

} // namespace

std::optional<TailChange> relayOut(Tail& tail, const QList<Entry>& head, const QList<Entry>& late,
                                   qsizetype unchangedBefore, qsizetype markLimit, const LayoutOptions& options,
                                   const QList<ChatRow>& rows, const std::function<bool(QList<ChatRow>&)>& finish)
{
    const qsizetype from = tail.from;
    if (tail.marks.isEmpty() || unchangedBefore < from || head.size() < from)
        return std::nullopt;
    // Where the entries first differ from those laid out.
    qsizetype changed = from;
    const qsizetype common = std::min(late.size(), tail.entries.size());
    while (changed - from < common && late[changed - from] == tail.entries[changed - from])
        ++changed;
    // The last place above the change: the entry there is as it was, so no
    // run or group above it takes it in.
    std::optional<TailMark> found;
    for (auto it = tail.marks.crbegin(); it != tail.marks.crend() && !found; ++it)
        if (it->entry < changed && it->entry <= markLimit)
            found = *it;
    if (!found)
        return std::nullopt;
    const TailMark start = *found;
    const qsizetype cut = start.entry;
    const qsizetype rowCut = start.row;
    if (rowCut > rows.size() || rowCut > tail.rowHashes.size() || cut > tail.entryHashes.size())
        return std::nullopt;
    // The rows above must be those the tail was made with.
    if (rowCut > 0 && !rows[rowCut - 1].is<ChatRow::Thread>() && idHash(rows[rowCut - 1].id()) != tail.rowHashes[rowCut - 1])
        return std::nullopt;
    Lines lines(tail, head, late, cut);

    // The entries below the cut, old and new, and what they hold.
    QList<const Entry*> freshEntries;
    freshEntries.reserve(late.size() - (cut - from));
    for (qsizetype i = cut - from; i < late.size(); ++i)
        freshEntries.append(&late[i]);
    QList<const Entry*> oldEntries;
    for (qsizetype i = cut - from; i < tail.entries.size(); ++i)
        oldEntries.append(&tail.entries[i]);
    const QList<EntryFacts> freshFacts = classify(freshEntries);
    const QList<EntryFacts> oldFacts = classify(oldEntries);
    QList<size_t> freshHashes;
    freshHashes.reserve(freshFacts.size());
    for (const EntryFacts& facts : freshFacts)
        freshHashes.append(facts.idHash());
    lines.setBelow(freshHashes);
    BelowIds below(freshFacts.size() + oldFacts.size());
    for (const EntryFacts& facts : freshFacts)
        below.add(facts);
    for (const EntryFacts& facts : oldFacts)
        below.add(facts);
    if (reachesAcross(tail, lines, rowCut, rows, below))
        return std::nullopt;

    // The main line below the cut and its thread replies.
    EntryPlaces places;
    places.add(head, 0, from);
    places.add(late, from, late.size());
    QList<const Entry*> mainLine;
    QList<Tail::Reply> replies;
    QList<Tail::Reach> branches;
    for (const EntryFacts& facts : freshFacts) {
        const qsizetype at = places.of(facts.entry);
        if (facts.isBranched()) {
            const QString* target = facts.threadReplyTo();
            if (target)
                branches.append({at, idHash(*target)});
            if (auto root = target ? lines.rootOf(*facts.entry) : std::nullopt) {
                replies.append({at, facts.entry->id, std::move(*root)});
                continue;
            }
            if (options.dropStrays)
                continue;
        }
        mainLine.append(facts.entry);
    }
    QHash<QString, qint64> counts = tail.replyCounts;
    QSet<QString> recounted;
    TailChange change;
    for (const Tail::Reply& reply : tail.replies) {
        if (reply.entry < cut)
            continue;
        change.repliesGone.append(reply.id);
        recounted.insert(reply.root);
        if (auto count = counts.find(reply.root); count != counts.end() && --*count <= 0)
            counts.erase(count);
    }
    for (const Tail::Reply& reply : std::as_const(replies)) {
        ++counts[reply.root];
        recounted.insert(reply.root);
        change.replies.insert(reply.id, reply.root);
    }
    // A root above the cut keeps its chip and its run flags while it keeps
    // some replies: only the chip's count changes.
    for (const QString& root : std::as_const(recounted)) {
        const qint64 before = tail.replyCounts.value(root, 0);
        const qint64 after = counts.value(root, 0);
        if (before == after || below.ids.contains(root))
            continue;
        const size_t hash = idHash(root);
        qsizetype rootRow = -1;
        for (qsizetype r = 0; r < rowCut && rootRow < 0; ++r)
            if (tail.rowHashes[r] == hash && rows[r].id() == root)
                rootRow = r;
        if (before > 0 && after > 0) {
            if (rootRow < 0)
                continue;
            const ChatRow::Thread* chip =
                rootRow + 1 < rowCut ? rows[rootRow + 1].get<ChatRow::Thread>() : nullptr;
            if (!chip || chip->rootId != root)
                return std::nullopt;
            ChatRow::Thread recount = *chip;
            recount.count = after;
            change.replaced.append({rootRow + 1, ChatRow(std::move(recount))});
            continue;
        }
        if (rootRow >= 0 || lines.above(root))
            return std::nullopt;
    }

    // The rows below the cut.
    const QList<EntryFacts> rowFacts = classify(mainLine);
    for (const EntryFacts& facts : rowFacts)
        if (!facts.time())
            if (const QString* nonce = JSONRead::string(facts.entry->raw, u"clientNonce"); nonce && !nonce->isEmpty())
                return std::nullopt;
    const IdTable<qint64> countTable = replyTable(counts);
    const RowWalkState rowStart{start.stampMs, start.rowsUnread};
    RowWalkNotes rowNotes;
    RowWalk walk = walkRows(rowFacts, options, &countTable, &rowStart, &rowNotes);
    QList<ChatRow>& fresh = walk.rows;
    const QList<RowKey>& keys = walk.keys;

    // Quotes: a bubble's replied-to entry is the first of its id, and an
    // agent's reply to a bubble above is quoted when that bubble's speaker
    // speaks between them.
    QList<Tail::Reach> quotes;
    for (qsizetype j = 0; j < fresh.size(); ++j) {
        if (keys[j].kind != RowKey::Kind::ReplyingBubble)
            continue;
        Bubble* bubble = fresh[j].get<Bubble>();
        const QString target = *bubble->replyTo;
        const size_t hash = idHash(target);
        quotes.append({rowCut + j, hash});
        bool quoted = true;
        if (!bubble->fromPerson) {
            qsizetype shown = -1;
            bool aboveCut = false;
            for (qsizetype r = 0; r < rowCut; ++r)
                if (tail.rowHashes[r] == hash && rows[r].id() == target) {
                    aboveCut = rows[r].is<Bubble>();
                    shown = aboveCut ? r : -1;
                    break;
                }
            if (!aboveCut)
                for (qsizetype s = 0; s < j && shown < 0; ++s)
                    if (keys[s].isBubble() && keys[s].id == target)
                        shown = s;
            if (shown >= 0) {
                const QString speaker = speakerOf(aboveCut ? *rows[shown].get<Bubble>() : *fresh[shown].get<Bubble>());
                bool interrupted = false;
                if (aboveCut)
                    for (qsizetype r = shown + 1; r < rowCut && !interrupted; ++r)
                        if (const Bubble* between = rows[r].get<Bubble>())
                            interrupted = speakerOf(*between) == speaker;
                for (qsizetype s = aboveCut ? 0 : shown + 1; s < j && !interrupted; ++s)
                    if (keys[s].isBubble())
                        interrupted = speakerOf(*fresh[s].get<Bubble>()) == speaker;
                quoted = interrupted;
            }
        }
        if (quoted)
            bubble->quote = replyLine(lines.first(target, hash), 96);
    }

    // Ids repeat neither below the cut nor across it.
    {
        IdTable<bool> seen(fresh.size());
        for (const RowKey& key : keys)
            if (key.kind != RowKey::Kind::ThreadChip && !seen.insert(key.id, key.hash, true))
                return std::nullopt;
        for (qsizetype r = 0; r < rowCut; ++r)
            if (const size_t hash = tail.rowHashes[r]; hash && seen.mayContain(hash)
                && !rows[r].is<ChatRow::Thread>() && seen.contains(rows[r].id(), hash))
                return std::nullopt;
    }

    // Speaker marks on both sides of the cut: the first bubble below looks
    // up across it, and the last one above looks down.
    if (options.isGroup) {
        markSpeakers(fresh);
        qsizetype above = rowCut - 1;
        while (above >= 0 && rows[above].is<ChatRow::Thread>())
            --above;
        qsizetype first = 0;
        while (first < fresh.size() && fresh[first].is<ChatRow::Thread>())
            ++first;
        const std::optional<QString> up = above >= 0 ? writerOf(rows[above]) : std::nullopt;
        const std::optional<QString> down = first < fresh.size() ? writerOf(fresh[first]) : std::nullopt;
        if (down)
            fresh[first].get<Bubble>()->showsName = up != down;
        if (up && rows[above].get<Bubble>()->showsAvatar != (down != up)) {
            ChatRow marked = rows[above];
            marked.get<Bubble>()->showsAvatar = down != up;
            change.replaced.append({above, std::move(marked)});
        }
    }
    const QList<size_t> freshRowHashes = rowIdHashes(keys);

    // The display items below the cut, after the items above that their run
    // flags read: the item above the cut, the one above it, the hidden tool
    // entries they wait on.
    QList<const Entry*> itemEntries;
    qsizetype previousAt = -1, firstAt = -1, lastAt = -1, breakAt = -1, pendingAt = -1;
    const std::optional<TailMark::Above>& above = start.above;
    auto context = [&](qsizetype entry) {
        itemEntries.append(&lines.at(entry));
        return itemEntries.size() - 1;
    };
    if (above) {
        if (above->breakEntry >= 0)
            breakAt = context(above->breakEntry);
        else if (above->previous >= 0)
            previousAt = context(above->previous);
        if (above->first >= 0) {
            firstAt = context(above->first);
            lastAt = above->last == above->first ? firstAt : context(above->last);
        }
    }
    if (start.pendingBreak >= 0)
        pendingAt = context(start.pendingBreak);
    const qsizetype contextCount = itemEntries.size();
    itemEntries.append(mainLine);
    const QList<EntryFacts> itemFacts = classify(itemEntries);
    const ItemWalkState itemStart{pendingAt >= 0 ? &itemFacts[pendingAt] : nullptr, start.anyEntryItem,
                                  start.itemsUnread, start.lastMs};
    ItemWalkNotes itemNotes;
    const ShownItems items =
        walkItems(itemFacts, contextCount, options.lastReadMs, options.calendar, &itemStart, &itemNotes);
    ShownItems around;
    if (previousAt >= 0) {
        around.items.append({Kind::Entry, 0, 1, nullptr});
        around.shown.append(&itemFacts[previousAt]);
    }
    if (above) {
        Item item{above->kind, around.shown.size(), around.shown.size(), breakAt >= 0 ? &itemFacts[breakAt] : nullptr};
        if (firstAt >= 0) {
            around.shown.append(&itemFacts[firstAt]);
            if (lastAt != firstAt)
                around.shown.append(&itemFacts[lastAt]);
            item.end = around.shown.size();
        }
        around.items.append(item);
    }
    const qsizetype shift = around.shown.size();
    around.shown.append(items.shown);
    for (const Item& item : items.items)
        around.items.append({item.kind, item.begin + shift, item.end + shift, item.breakEntry});
    const QHash<QString, RunFlags> flags = runFlags(itemFacts, around, countTable);
    if (above && firstAt >= 0 && (above->kind == Kind::Entry || above->kind == Kind::Attachments)) {
        const QString& id = itemFacts[firstAt].entry->id;
        change.flags.insert(id, flags.value(id));
    }
    QList<std::pair<qsizetype, QString>> flagged;
    for (const Item& item : items.items) {
        if (!isFlagged(item))
            continue;
        const Entry* first = items.shown[item.begin]->entry;
        change.flags.insert(first->id, flags.value(first->id));
        flagged.append({places.of(first), first->id});
    }
    for (const auto& [at, id] : tail.flagged)
        if (at >= cut && !change.flags.contains(id))
            change.flagsGone.append(id);

    if (finish && !finish(fresh))
        return std::nullopt;

    // The tail of the new layout: the places above the cut and those found
    // below it.
    QList<TailMark> marks;
    for (const TailMark& mark : std::as_const(tail.marks))
        if (mark.entry < cut)
            marks.append(mark);
    marks.append(marksOf(rowNotes, rowFacts, itemNotes, items, contextCount, rowCut, places, markLimit, above));
    keepLast(marks, tailMarks);
    const qsizetype newFrom = marks.isEmpty() ? lines.count() : marks.constFirst().entry;
    auto entryAt = [](const auto& item) { return item.entry; };
    auto placeOf = [](const auto& item) { return item.at; };
    auto firstOf = [](const auto& item) { return item.first; };
    tail.entryHashes.resize(cut);
    tail.entryHashes.append(freshHashes);
    tail.rowHashes.resize(rowCut);
    tail.rowHashes.append(freshRowHashes);
    tail.replyCounts = std::move(counts);
    cutFrom(tail.replies, cut, entryAt);
    tail.replies.append(replies);
    cutBefore(tail.replies, newFrom, entryAt);
    cutFrom(tail.branchTargets, cut, placeOf);
    tail.branchTargets.append(branches);
    cutFrom(tail.quoteTargets, rowCut, placeOf);
    tail.quoteTargets.append(quotes);
    cutFrom(tail.nonceLookups, cut, placeOf);
    for (const Entry* entry : std::as_const(rowNotes.nonceLookups))
        tail.nonceLookups.append({places.of(entry), idHash(*JSONRead::string(entry->raw, u"clientNonce"))});
    cutFrom(tail.shownNonces, cut, placeOf);
    for (const auto& [shown, hash] : std::as_const(itemNotes.nonces))
        tail.shownNonces.append({places.of(shown), hash});
    cutFrom(tail.flagged, cut, firstOf);
    tail.flagged.append(flagged);
    cutBefore(tail.flagged, newFrom, firstOf);
    tail.entries = late.mid(newFrom - from);
    tail.from = newFrom;
    tail.marks = std::move(marks);

    change.row = rowCut;
    change.rows = std::move(fresh);
    return change;
}

} // namespace pelmar::Chat
