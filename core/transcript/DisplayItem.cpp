#include "core/transcript/DisplayItem.h"

#include "core/common/ChatCalendar.h"
#include "core/transcript/IdTable.h"
#include "core/transcript/LayoutWalk.h"
#include "core/wire/JSONRead.h"
#include "core/transcript/Runs.h"
#include "core/transcript/Stamps.h"

#include <QSet>

#include <algorithm>
#include <array>
#include <span>
#include <cmath>

namespace pelmar::Chat {

namespace {

using namespace JSONRead;

bool isStreamingPlaceholder(const EntryFacts& facts)
{
    if (!facts.is(EntryKind::SendMessage) || !facts.isPosted(EntryFacts::Posted::Text) || !facts.streaming)
        return false;
    const QString* content = facts.content();
    return !content || content->isEmpty();
}

bool isOpenLocalPermission(const EntryFacts& facts)
{
    if (!facts.is(EntryKind::SendMessage) || !facts.isPosted(EntryFacts::Posted::LocalToolPermission)
        || !facts.hasMembers())
        return false;
    const JSON* ask = facts.message->find(u"ask");
    return ask && (hasText(*ask, u"status", u"pending") || hasText(*ask, u"status", u"expired"));
}

// Whether two lists of views join into the same string, `size` long each,
// compared without joining them.
bool joinedEqual(std::span<const QStringView> a, std::span<const QStringView> b, qsizetype size)
{
    // A cursor over the parts of each; empty parts are stepped over.
    size_t p = 0, q = 0;
    qsizetype i = 0, j = 0;
    for (qsizetype left = size; left > 0;) {
        while (i == a[p].size()) {
            ++p;
            i = 0;
        }
        while (j == b[q].size()) {
            ++q;
            j = 0;
        }
        const qsizetype run = std::min({a[p].size() - i, b[q].size() - j, left});
        if (!std::equal(a[p].begin() + i, a[p].begin() + i + run, b[q].begin() + j))
            return false;
        i += run;
        j += run;
        left -= run;
    }
    return true;
}

// What binds attachments into one group, kept as the views it joins: the
// grouping compares one key per shown entry, and joining each into a new
// string showed in every layout. Equal when the joined strings are.
class BatchKey {
public:
    BatchKey() = default;
    BatchKey(std::initializer_list<QStringView> parts)
    {
        for (QStringView part : parts)
            if (!part.isEmpty()) {
                m_parts[m_count++] = part;
                m_size += part.size();
            }
    }
    bool operator==(const BatchKey& other) const
    {
        return m_size == other.m_size
               && joinedEqual({m_parts.data(), size_t(m_count)}, {other.m_parts.data(), size_t(other.m_count)}, m_size);
    }
    QString joined() const
    {
        QString key;
        key.reserve(m_size);
        for (qsizetype k = 0; k < m_count; ++k)
            key.append(m_parts[k]);
        return key;
    }

private:
    std::array<QStringView, 4> m_parts;
    qsizetype m_count = 0;
    qsizetype m_size = 0;
};

std::optional<BatchKey> attachmentBatchKey(const EntryFacts& facts)
{
    if (facts.is(EntryKind::UserAttachment)) {
        const QString* replyTo = facts.threadReplyTo();
        if (const QString* batch = facts.batchId)
            return replyTo ? BatchKey{u"ua:", *batch, u":", *replyTo} : BatchKey{u"ua:", *batch};
        if (replyTo)
            return std::nullopt;
        return BatchKey{u"ua:legacy"};
    }
    // Only an agent's picture or film post has a key, and only when it
    // answers nothing.
    if (!facts.is(EntryKind::SendMessage) || !facts.isPosted(EntryFacts::Posted::Attachment))
        return std::nullopt;
    const QString* url = string(*facts.message, u"url");
    if (!url || !isMediaPath(*url) || facts.threadReplyTo())
        return std::nullopt;
    const WriterKeyParts writer = writerKeyParts(facts);
    return BatchKey{u"ai:", writer.head, writer.tail};
}

} // namespace

bool isOpenLocalPermission(const Entry& entry)
{
    return isOpenLocalPermission(EntryFacts::of(entry));
}

bool isAddressedToNonAgent(const Entry& entry)
{
    if (!entry.is(EntryKind::Message) || !entry.raw.objectPtr() || entry.raw.objectPtr()->isEmpty())
        return false;
    const JSON* to = nonNull(entry.raw, u"toAgent");
    return to && !hasText(*to, u"kind", u"agent");
}

bool isAgentExchange(const Entry& entry)
{
    return entry.is(EntryKind::Message) && (entry.hasParty(u"fromAgent") || entry.hasParty(u"toAgent"));
}

bool WriterKeyParts::operator==(const WriterKeyParts& other) const
{
    if (head.size() + tail.size() != other.head.size() + other.tail.size())
        return false;
    // Keys are compared for every pair of neighbouring bubbles: the views
    // are compared inline, without a call into Qt's general comparison.
    auto same = [](QStringView a, QStringView b) {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
    };
    if (same(head, other.head))
        return same(tail, other.tail);
    // A role may spell what another key's head and id join to.
    const QStringView mine[] = {head, tail};
    const QStringView theirs[] = {other.head, other.tail};
    return joinedEqual(mine, theirs, head.size() + tail.size());
}

WriterKeyParts writerKeyParts(const EntryFacts& facts)
{
    if (facts.is(EntryKind::SendMessage) && facts.authorId)
        return {u"member:", *facts.authorId};
    if (facts.is(EntryKind::Message)) {
        if (facts.fromAgentId)
            return {u"agent:", *facts.fromAgentId};
        const JSON* fromUser = facts.fromUser;
        if (fromUser && !fromUser->isNull()) {
            const QString* authId = string(*fromUser, u"authId");
            return {u"human:", authId ? QStringView(*authId) : QStringView()};
        }
        if (facts.toAgentIsAgent)
            return {u"agent:", *facts.toAgentId};
    }
    return {QStringView(), facts.speaker()};
}

WriterKeyParts writerKeyParts(const Entry& entry)
{
    return writerKeyParts(EntryFacts::of(entry));
}

QString writerKey(const Entry& entry)
{
    const WriterKeyParts parts = writerKeyParts(entry);
    if (parts.head.isEmpty())
        return speakerKey(entry);
    QString key;
    key.reserve(parts.head.size() + parts.tail.size());
    key.append(parts.head);
    key.append(parts.tail);
    return key;
}

std::optional<QString> attachmentBatchKey(const Entry& entry)
{
    const EntryFacts facts = EntryFacts::of(entry);
    if (const auto key = attachmentBatchKey(facts))
        return key->joined();
    return std::nullopt;
}

namespace {

using Kind = DisplayItem::Kind;
using Item = ShownItems::Item;

// The groupings run as a chain over the finished items: each stage passes
// what it keeps or merges straight on to the next, so no list is built
// between them. Each stage still sees exactly the items the one before it
// gives out, in order, as three separate passes would.

// The end of the chain: the grouped items.
struct Collected {
    QList<Item>& out;
    void push(const Item& item) { out.append(item); }
    void finish() {}
};

// A run of one stage, flushed into the next stage.
template <typename Next>
class Grouping {
public:
    explicit Grouping(Next& next) : m_next(next) {}

    void add(const Item& item)
    {
        if (m_count == 0)
            m_first = item;
        m_end = item.end;
        ++m_count;
    }
    bool isEmpty() const { return m_count == 0; }
    // A run of one stays as it is when `keepSingle` says so; a longer run
    // (or any run when it does not) becomes one item of `kind`.
    void flush(Kind kind, bool keepSingle)
    {
        if (m_count == 1 && keepSingle)
            m_next.push(m_first);
        else if (m_count > 0)
            m_next.push({kind, m_first.begin, m_end, m_first.breakEntry});
        m_count = 0;
    }
    void pass(const Item& item) { m_next.push(item); }
    void finish() { m_next.finish(); }

private:
    Next& m_next;
    Item m_first;
    qsizetype m_end = 0;
    qsizetype m_count = 0;
};

// Attachments of one batch in a row become one item.
template <typename Next>
class AttachmentRuns {
public:
    AttachmentRuns(const QList<const EntryFacts*>& shown, Next& next) : m_shown(shown), m_run(next) {}

    void push(const Item& item)
    {
        const auto key = item.kind == Kind::Entry ? attachmentBatchKey(*m_shown[item.begin]) : std::nullopt;
        if (!key) {
            m_run.flush(Kind::Attachments, true);
            m_run.pass(item);
            return;
        }
        if (!m_run.isEmpty() && (*key != m_runKey || item.breakEntry))
            m_run.flush(Kind::Attachments, true);
        m_run.add(item);
        m_runKey = *key;
    }
    void finish()
    {
        m_run.flush(Kind::Attachments, true);
        m_run.finish();
    }

private:
    const QList<const EntryFacts*>& m_shown;
    Grouping<Next> m_run;
    // Views into the run's entries, which outlive the grouping.
    BatchKey m_runKey;
};

// Messages between agents in a row become one exchange; a voice call's
// messages form their own.
template <typename Next>
class ExchangeRuns {
public:
    ExchangeRuns(const QList<const EntryFacts*>& shown, Next& next) : m_shown(shown), m_run(next) {}

    void push(const Item& item)
    {
        const EntryFacts* facts = item.kind == Kind::Entry ? m_shown[item.begin] : nullptr;
        const QString* party = facts && facts->is(EntryKind::Message) ? facts->exchangePartyId() : nullptr;
        if (!party) {
            m_run.flush(Kind::Exchange, false);
            m_run.pass(item);
            return;
        }
        const QStringView id = *party;
        const QStringView callKey = id.startsWith(u"voice-call:") ? id : QStringView();
        if (!m_run.isEmpty() && m_runCallKey != callKey)
            m_run.flush(Kind::Exchange, false);
        if (m_run.isEmpty())
            m_runCallKey = callKey;
        m_run.add(item);
    }
    void finish()
    {
        m_run.flush(Kind::Exchange, false);
        m_run.finish();
    }

private:
    const QList<const EntryFacts*>& m_shown;
    Grouping<Next> m_run;
    QStringView m_runCallKey;
};

// Routine events in a row become one item.
template <typename Next>
class RoutineRuns {
public:
    RoutineRuns(const QList<const EntryFacts*>& shown, Next& next) : m_shown(shown), m_run(next) {}

    void push(const Item& item)
    {
        if (item.kind == Kind::Entry && m_shown[item.begin]->routineEvent) {
            m_run.add(item);
            return;
        }
        m_run.flush(Kind::Routines, true);
        m_run.pass(item);
    }
    void finish()
    {
        m_run.flush(Kind::Routines, true);
        m_run.finish();
    }

private:
    const QList<const EntryFacts*>& m_shown;
    Grouping<Next> m_run;
};

// Attachment batches first, then exchanges, then routine events.
QList<Item> grouped(const QList<Item>& items, const QList<const EntryFacts*>& shown)
{
    QList<Item> out;
    out.reserve(items.size());
    Collected collected{out};
    RoutineRuns<Collected> routines(shown, collected);
    ExchangeRuns<RoutineRuns<Collected>> exchanges(shown, routines);
    AttachmentRuns<ExchangeRuns<RoutineRuns<Collected>>> attachments(shown, exchanges);
    for (const Item& item : items)
        attachments.push(item);
    attachments.finish();
    return out;
}

} // namespace

ShownItems shownItems(const QList<EntryFacts>& entries, std::optional<double> unreadAfter,
                      const ChatCalendar& calendar)
{
    return walkItems(entries, 0, unreadAfter, calendar);
}

ShownItems walkItems(const QList<EntryFacts>& entries, qsizetype from, std::optional<double> unreadAfter,
                     const ChatCalendar& calendar, const ItemWalkState* start, ItemWalkNotes* notes)
{
    ShownItems result;
    QList<Item>& items = result.items;
    QList<const EntryFacts*>& shown = result.shown;
    // Each entry adds its own item and at most one timestamp, and there is
    // one unread divider: the list never grows past this.
    const qsizetype count = entries.size() - from;
    items.reserve(2 * count + 1);
    shown.reserve(count);
    // Ids are viewed in place; the few nonce keys are kept alive here.
    IdTable<bool> seen(count);
    QStringList nonceKeys;
    // Runs of tool calls are common: only the last one before an item is
    // kept.
    const EntryFacts* pendingBreak = start ? start->pendingBreak : nullptr;
    bool anyEntryItem = start && start->anyEntryItem;
    bool unreadPlaced = start && start->unreadPlaced;
    std::optional<double> last = start ? start->last : std::nullopt;
    // The entry of the last time; none when it stands above the walk.
    const EntryFacts* lastTimed = nullptr;
    DayCache days(calendar);

    for (qsizetype f = from; f < entries.size(); ++f) {
        const EntryFacts& facts = entries[f];
        ItemWalkMark* mark = nullptr;
        if (notes && f >= notes->marksFrom) {
            const bool slotSafe = items.isEmpty() || items.constLast().kind != Kind::Entry
                                  || shown[items.constLast().begin]->usableTime();
            notes->marks.append({f, items.size(), shown.size(), {pendingBreak, anyEntryItem, unreadPlaced, last},
                                 slotSafe, false});
            mark = &notes->marks.last();
        }
        if (isStreamingPlaceholder(facts))
            continue;
        if (facts.is(EntryKind::ToolCall) || isOpenLocalPermission(facts)) {
            if (anyEntryItem)
                pendingBreak = &facts;
            continue;
        }
        if (facts.toNonAgent())
            continue;

        if (facts.nonce) {
            nonceKeys.append(QStringLiteral("nonce:") + *facts.nonce);
            const size_t hash = idHash(nonceKeys.constLast());
            if (!seen.insert(nonceKeys.constLast(), hash, true))
                continue;
            if (notes)
                notes->nonces.append({&facts, hash});
        } else if (!seen.insert(facts.entry->id, facts.idHash(), true)) {
            continue;
        }

        const auto time = facts.usableTime();
        if (unreadAfter && !unreadPlaced && time && *time > *unreadAfter && !JSONRead::is(facts.speaker(), u"user")) {
            items.append({Kind::Unread, shown.size(), shown.size(), nullptr});
            unreadPlaced = true;
        }
        if (time) {
            const bool needed = !last || std::fabs(*time - *last) >= 900'000.0
                                || facts.day(days) != (lastTimed ? lastTimed->day(days) : days.day(*last));
            if (needed) {
                qsizetype slot = items.size();
                while (slot > 0) {
                    const Item& before = items[slot - 1];
                    if (before.kind != Kind::Entry || shown[before.begin]->usableTime()
                        || shown[before.begin]->speaker() != facts.speaker())
                        break;
                    --slot;
                }
                // Nearly always at the end, where nothing moves.
                if (slot == items.size())
                    items.append({Kind::Timestamp, 0, 0, nullptr});
                else
                    items.insert(slot, {Kind::Timestamp, 0, 0, nullptr});
            }
            last = time;
            lastTimed = &facts;
        }
        items.append({Kind::Entry, shown.size(), shown.size() + 1, pendingBreak});
        shown.append(&facts);
        pendingBreak = nullptr;
        anyEntryItem = true;
        if (mark)
            mark->shownHere = true;
    }
    items = grouped(items, shown);
    return result;
}

QList<DisplayItem> displayItems(const QList<Entry>& entries, std::optional<double> unreadAfter,
                                const ChatCalendar& calendar)
{
    const QList<EntryFacts> facts = classify(entries);
    const ShownItems shown = shownItems(facts, unreadAfter, calendar);
    QList<DisplayItem> items;
    items.reserve(shown.items.size());
    for (const Item& item : shown.items) {
        DisplayItem copy{item.kind, {}, std::nullopt};
        copy.entries.reserve(item.end - item.begin);
        for (qsizetype i = item.begin; i < item.end; ++i)
            copy.entries.append(*shown.shown[i]->entry);
        if (item.breakEntry)
            copy.breakEntry = *item.breakEntry->entry;
        items.append(std::move(copy));
    }
    return items;
}

} // namespace pelmar::Chat
