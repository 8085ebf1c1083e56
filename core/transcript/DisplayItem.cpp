#include "core/transcript/DisplayItem.h"

#include "core/common/ChatCalendar.h"
#include "core/transcript/IdTable.h"
#include "core/wire/JSONRead.h"
#include "core/transcript/Runs.h"
#include "core/transcript/Stamps.h"

#include <QSet>

#include <algorithm>
#include <cmath>

namespace pelmar::Chat {

namespace {

using namespace JSONRead;

bool isStreamingPlaceholder(const EntryFacts& facts)
{
    if (!facts.entry->is(EntryKind::SendMessage) || !JSONRead::is(facts.messageType, u"text") || !flag(facts.entry->raw, u"streaming"))
        return false;
    const QString* content = string(*facts.message, u"content");
    return !content || content->isEmpty();
}

bool isOpenLocalPermission(const EntryFacts& facts)
{
    const Entry& entry = *facts.entry;
    if (!entry.is(EntryKind::SendMessage) || !JSONRead::is(facts.messageType, u"local-tool-permission")
        || entry.raw.objectPtr()->isEmpty())
        return false;
    const JSON* ask = facts.message->find(u"ask");
    return ask && (hasText(*ask, u"status", u"pending") || hasText(*ask, u"status", u"expired"));
}

// What binds attachments into one group, or none.
std::optional<QString> attachmentBatchKey(const EntryFacts& facts)
{
    const Entry& entry = *facts.entry;
    if (entry.is(EntryKind::UserAttachment)) {
        const auto replyTo = entry.replyTo();
        if (const auto batch = text(entry.raw, u"batchId"))
            return QStringLiteral("ua:") + *batch + (replyTo ? u':' + *replyTo : QString());
        if (replyTo)
            return std::nullopt;
        return QStringLiteral("ua:legacy");
    }
    // Only an agent's picture or film post has a key, and only when it
    // answers nothing.
    if (!entry.is(EntryKind::SendMessage) || !JSONRead::is(facts.messageType, u"attachment"))
        return std::nullopt;
    const QString* url = string(*facts.message, u"url");
    if (!url || !isMediaPath(*url) || entry.replyTo())
        return std::nullopt;
    const WriterKeyParts writer = writerKeyParts(facts);
    QString key = QStringLiteral("ai:");
    key.append(writer.head);
    key.append(writer.tail);
    return key;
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
    auto at = [](const WriterKeyParts& key, qsizetype i) {
        return i < key.head.size() ? key.head[i] : key.tail[i - key.head.size()];
    };
    for (qsizetype i = 0; i < head.size() + tail.size(); ++i)
        if (at(*this, i) != at(other, i))
            return false;
    return true;
}

WriterKeyParts writerKeyParts(const EntryFacts& facts)
{
    const Entry& entry = *facts.entry;
    if (entry.is(EntryKind::SendMessage))
        if (const JSON* author = entry.raw.find(u"author"))
            if (const QString* id = textPtr(*author, u"id"))
                return {u"member:", *id};
    if (entry.is(EntryKind::Message)) {
        if (facts.fromAgent)
            return {u"agent:", *string(*facts.fromAgent, u"id")};
        const JSON* fromUser = entry.raw.find(u"fromUser");
        if (fromUser && !fromUser->isNull()) {
            const QString* authId = string(*fromUser, u"authId");
            return {u"human:", authId ? QStringView(*authId) : QStringView()};
        }
        if (facts.toAgent && hasText(*facts.toAgent, u"kind", u"agent"))
            return {u"agent:", *string(*facts.toAgent, u"id")};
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
    return attachmentBatchKey(EntryFacts::of(entry));
}

namespace {

using Kind = DisplayItem::Kind;
using Item = ShownItems::Item;

// Runs of one pass, flushed into `out`.
class Grouping {
public:
    explicit Grouping(qsizetype size) { out.reserve(size); }

    QList<Item> out;

    void add(const Item& item)
    {
        if (m_count == 0)
            m_first = item;
        m_end = item.end;
        ++m_count;
    }
    bool isEmpty() const { return m_count == 0; }
    // A run of one stays as it is when `single` says so; a longer run (or
    // any run when it does not) becomes one item of `kind`.
    void flush(Kind kind, bool keepSingle)
    {
        if (m_count == 1 && keepSingle)
            out.append(m_first);
        else if (m_count > 0)
            out.append({kind, m_first.begin, m_end, m_first.breakEntry});
        m_count = 0;
    }

private:
    Item m_first;
    qsizetype m_end = 0;
    qsizetype m_count = 0;
};

QList<Item> groupAttachments(const QList<Item>& items, const QList<const EntryFacts*>& shown)
{
    Grouping run(items.size());
    QString runKey;
    for (const Item& item : items) {
        const auto key = item.kind == Kind::Entry ? attachmentBatchKey(*shown[item.begin]) : std::nullopt;
        if (!key) {
            run.flush(Kind::Attachments, true);
            run.out.append(item);
            continue;
        }
        if (!run.isEmpty() && (*key != runKey || item.breakEntry))
            run.flush(Kind::Attachments, true);
        run.add(item);
        runKey = *key;
    }
    run.flush(Kind::Attachments, true);
    return std::move(run.out);
}

QList<Item> groupExchanges(const QList<Item>& items, const QList<const EntryFacts*>& shown)
{
    Grouping run(items.size());
    QStringView runCallKey;
    for (const Item& item : items) {
        const EntryFacts* facts = item.kind == Kind::Entry ? shown[item.begin] : nullptr;
        const JSON* party = facts && facts->entry->is(EntryKind::Message) ? facts->exchangeParty() : nullptr;
        if (!party) {
            run.flush(Kind::Exchange, false);
            run.out.append(item);
            continue;
        }
        const QStringView id = *JSONRead::string(*party, u"id");
        const QStringView callKey = id.startsWith(u"voice-call:") ? id : QStringView();
        if (!run.isEmpty() && runCallKey != callKey)
            run.flush(Kind::Exchange, false);
        if (run.isEmpty())
            runCallKey = callKey;
        run.add(item);
    }
    run.flush(Kind::Exchange, false);
    return std::move(run.out);
}

QList<Item> groupRoutineEvents(const QList<Item>& items, const QList<const EntryFacts*>& shown)
{
    Grouping run(items.size());
    for (const Item& item : items) {
        if (item.kind == Kind::Entry && shown[item.begin]->routineEvent) {
            run.add(item);
            continue;
        }
        run.flush(Kind::Routines, true);
        run.out.append(item);
    }
    run.flush(Kind::Routines, true);
    return std::move(run.out);
}

} // namespace

ShownItems shownItems(const QList<EntryFacts>& entries, std::optional<double> unreadAfter,
                      const ChatCalendar& calendar)
{
    ShownItems result;
    QList<Item>& items = result.items;
    QList<const EntryFacts*>& shown = result.shown;
    items.reserve(entries.size() + 8);
    shown.reserve(entries.size());
    // Ids are viewed in place; the few nonce keys are kept alive here.
    IdTable<bool> seen(entries.size());
    QStringList nonceKeys;
    // Runs of tool calls are common: only the last one before an item is
    // kept.
    const EntryFacts* pendingBreak = nullptr;
    bool anyEntryItem = false;
    bool unreadPlaced = false;
    std::optional<double> last;
    const EntryFacts* lastTimed = nullptr;
    DayCache days(calendar);

    for (const EntryFacts& facts : entries) {
        const Entry& entry = *facts.entry;
        if (isStreamingPlaceholder(facts))
            continue;
        if (entry.is(EntryKind::ToolCall) || isOpenLocalPermission(facts)) {
            if (anyEntryItem)
                pendingBreak = &facts;
            continue;
        }
        if (facts.toNonAgent())
            continue;

        if (facts.nonce) {
            nonceKeys.append(QStringLiteral("nonce:") + *facts.nonce);
            if (!seen.insert(nonceKeys.last(), true))
                continue;
        } else if (!seen.insert(entry.id, facts.idHash(), true)) {
            continue;
        }

        const auto time = facts.usableTime();
        if (unreadAfter && !unreadPlaced && time && *time > *unreadAfter && !JSONRead::is(facts.speaker(), u"user")) {
            items.append({Kind::Unread, shown.size(), shown.size(), nullptr});
            unreadPlaced = true;
        }
        if (time) {
            const bool needed = !last || std::fabs(*time - *last) >= 900'000.0
                                || facts.day(days) != lastTimed->day(days);
            if (needed) {
                qsizetype slot = items.size();
                while (slot > 0) {
                    const Item& before = items[slot - 1];
                    if (before.kind != Kind::Entry || shown[before.begin]->usableTime()
                        || shown[before.begin]->speaker() != facts.speaker())
                        break;
                    --slot;
                }
                items.insert(slot, {Kind::Timestamp, 0, 0, nullptr});
            }
            last = time;
            lastTimed = &facts;
        }
        items.append({Kind::Entry, shown.size(), shown.size() + 1, pendingBreak});
        shown.append(&facts);
        pendingBreak = nullptr;
        anyEntryItem = true;
    }
    items = groupRoutineEvents(groupExchanges(groupAttachments(items, shown), shown), shown);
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
