#include "core/transcript/DisplayItem.h"

#include "core/common/ChatCalendar.h"
#include "core/transcript/IdTable.h"
#include "core/wire/JSONRead.h"
#include "core/transcript/Runs.h"
#include "core/transcript/Stamps.h"

#include <QSet>

#include <cmath>

namespace pelmar::Chat {

namespace {

using namespace JSONRead;

std::optional<double> usableTime(const Entry& entry)
{
    const auto ms = number(entry.raw, u"timestampMs");
    return ms && *ms > 0 && std::isfinite(*ms) ? ms : std::nullopt;
}

bool isStreamingPlaceholder(const Entry& entry)
{
    if (!entry.is(EntryKind::SendMessage) || !flag(entry.raw, u"streaming"))
        return false;
    const JSON* message = object(entry.raw, u"message");
    if (!message || !hasText(*message, u"type", u"text"))
        return false;
    const QString* content = string(*message, u"content");
    return !content || content->isEmpty();
}

// The participant a message came from, else the one it went to.
const JSON* exchangeParty(const Entry& entry)
{
    if (!entry.is(EntryKind::Message))
        return nullptr;
    if (entry.hasParty(u"fromAgent"))
        return entry.raw.find(u"fromAgent");
    if (entry.hasParty(u"toAgent"))
        return entry.raw.find(u"toAgent");
    return nullptr;
}

DisplayItem group(DisplayItem::Kind kind, QList<DisplayItem>& run)
{
    DisplayItem item{kind, {}, std::move(run.first().breakEntry)};
    for (DisplayItem& member : run)
        item.entries += std::move(member.entries);
    return item;
}

} // namespace

std::optional<DisplayItem::Kind> DisplayItem::kindFromRaw(QStringView raw)
{
    static const std::pair<QStringView, Kind> table[] = {
        {u"entry", Kind::Entry},
        {u"timestamp", Kind::Timestamp},
        {u"unread-divider", Kind::Unread},
        {u"attachment-group", Kind::Attachments},
        {u"agent-comm-group", Kind::Exchange},
        {u"routine-event-group", Kind::Routines},
    };
    for (const auto& [word, kind] : table)
        if (word == raw)
            return kind;
    return std::nullopt;
}

QString DisplayItem::rawKind(Kind kind)
{
    switch (kind) {
    case Kind::Entry:
        return QStringLiteral("entry");
    case Kind::Timestamp:
        return QStringLiteral("timestamp");
    case Kind::Unread:
        return QStringLiteral("unread-divider");
    case Kind::Attachments:
        return QStringLiteral("attachment-group");
    case Kind::Exchange:
        return QStringLiteral("agent-comm-group");
    case Kind::Routines:
        break;
    }
    return QStringLiteral("routine-event-group");
}

bool isOpenLocalPermission(const Entry& entry)
{
    if (!entry.is(EntryKind::SendMessage) || !entry.raw.objectPtr() || entry.raw.objectPtr()->isEmpty())
        return false;
    const JSON* message = entry.raw.find(u"message");
    if (!message || !hasText(*message, u"type", u"local-tool-permission"))
        return false;
    const JSON* ask = message->find(u"ask");
    return ask && (hasText(*ask, u"status", u"pending") || hasText(*ask, u"status", u"expired"));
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
    if (head == other.head)
        return tail == other.tail;
    // A role may spell what another key's head and id join to.
    auto at = [](const WriterKeyParts& key, qsizetype i) {
        return i < key.head.size() ? key.head[i] : key.tail[i - key.head.size()];
    };
    for (qsizetype i = 0; i < head.size() + tail.size(); ++i)
        if (at(*this, i) != at(other, i))
            return false;
    return true;
}

WriterKeyParts writerKeyParts(const Entry& entry)
{
    if (entry.is(EntryKind::SendMessage))
        if (const JSON* author = entry.raw.find(u"author"); author && entry.hasParty(u"author"))
            return {u"member:", *string(*author, u"id")};
    if (entry.is(EntryKind::Message)) {
        if (entry.hasParty(u"fromAgent"))
            return {u"agent:", *string(*entry.raw.find(u"fromAgent"), u"id")};
        const JSON* fromUser = entry.raw.find(u"fromUser");
        if (fromUser && !fromUser->isNull()) {
            const QString* authId = string(*fromUser, u"authId");
            return {u"human:", authId ? QStringView(*authId) : QStringView()};
        }
        if (entry.hasParty(u"toAgent")) {
            const JSON& to = *entry.raw.find(u"toAgent");
            if (hasText(to, u"kind", u"agent"))
                return {u"agent:", *string(to, u"id")};
        }
    }
    return {QStringView(), speakerKeyView(entry)};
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
    if (!entry.is(EntryKind::SendMessage))
        return std::nullopt;
    const JSON* message = entry.raw.find(u"message");
    if (!message || !hasText(*message, u"type", u"attachment"))
        return std::nullopt;
    const QString* url = string(*message, u"url");
    if (!url || !isMediaPath(*url) || entry.replyTo())
        return std::nullopt;
    return QStringLiteral("ai:") + writerKey(entry);
}

QList<DisplayItem> displayItems(const QList<Entry>& entries, std::optional<double> unreadAfter,
                                const ChatCalendar& calendar)
{
    QList<DisplayItem> items;
    items.reserve(entries.size() + 8);
    // Ids are viewed in place; the few nonce keys are kept alive here.
    IdTable<bool> seen(entries.size());
    QStringList nonceKeys;
    // Runs of tool calls are common: only the last one before an item is
    // kept, so it is copied once, when the item takes it.
    const Entry* pendingBreak = nullptr;
    bool anyEntryItem = false;
    bool unreadPlaced = false;
    std::optional<double> last;

    for (const Entry& entry : entries) {
        if (isStreamingPlaceholder(entry))
            continue;
        if (entry.is(EntryKind::ToolCall) || isOpenLocalPermission(entry)) {
            if (anyEntryItem)
                pendingBreak = &entry;
            continue;
        }
        if (entry.is(EntryKind::Message) && entry.raw.objectPtr() && isAddressedToNonAgent(entry))
            continue;

        QStringView key = entry.id;
        if (entry.is(EntryKind::Message))
            if (const QString* nonce = string(entry.raw, u"clientNonce"); nonce && !nonce->isEmpty()) {
                nonceKeys.append(QStringLiteral("nonce:") + *nonce);
                key = nonceKeys.last();
            }
        if (!seen.insert(key, true))
            continue;

        const auto time = usableTime(entry);
        // The speaker matters only for the divider and untimed neighbours.
        std::optional<QStringView> speaker;
        auto speakerOfEntry = [&]() -> QStringView {
            if (!speaker)
                speaker = speakerKeyView(entry);
            return *speaker;
        };
        if (unreadAfter && !unreadPlaced && time && *time > *unreadAfter && speakerOfEntry() != u"user") {
            items.append({DisplayItem::Kind::Unread, {}, std::nullopt});
            unreadPlaced = true;
        }
        if (time) {
            const bool needed = !last || std::fabs(*time - *last) >= 900'000.0
                                || calendar.dayNumber(*time) != calendar.dayNumber(*last);
            if (needed) {
                qsizetype slot = items.size();
                while (slot > 0) {
                    const DisplayItem& before = items[slot - 1];
                    if (before.kind != DisplayItem::Kind::Entry || usableTime(before.entries.first())
                        || speakerKeyView(before.entries.first()) != speakerOfEntry())
                        break;
                    --slot;
                }
                items.insert(slot, {DisplayItem::Kind::Timestamp, {}, std::nullopt});
            }
            last = time;
        }
        items.append({DisplayItem::Kind::Entry, {entry},
                      pendingBreak ? std::optional<Entry>(*pendingBreak) : std::nullopt});
        pendingBreak = nullptr;
        anyEntryItem = true;
    }
    return groupRoutineEvents(groupExchanges(groupAttachments(std::move(items))));
}

QList<DisplayItem> displayItems(const QList<Entry>& entries, std::optional<double> unreadAfter)
{
    return displayItems(entries, unreadAfter, ChatCalendar::current());
}

QList<DisplayItem> groupAttachments(QList<DisplayItem> items)
{
    QList<DisplayItem> out;
    out.reserve(items.size());
    QList<DisplayItem> run;
    QString runKey;
    auto flush = [&] {
        if (run.size() == 1)
            out.append(std::move(run.first()));
        else if (run.size() > 1)
            out.append(group(DisplayItem::Kind::Attachments, run));
        run.clear();
        runKey.clear();
    };
    for (DisplayItem& item : items) {
        const auto key = item.kind == DisplayItem::Kind::Entry ? attachmentBatchKey(item.entries.first())
                                                               : std::nullopt;
        if (!key) {
            flush();
            out.append(std::move(item));
            continue;
        }
        if (!run.isEmpty() && (*key != runKey || item.breakEntry))
            flush();
        run.append(std::move(item));
        runKey = *key;
    }
    flush();
    return out;
}

QList<DisplayItem> groupExchanges(QList<DisplayItem> items)
{
    QList<DisplayItem> out;
    out.reserve(items.size());
    QList<DisplayItem> run;
    QString runCallKey;
    auto flush = [&] {
        if (!run.isEmpty())
            out.append(group(DisplayItem::Kind::Exchange, run));
        run.clear();
    };
    for (DisplayItem& item : items) {
        const JSON* party = item.kind == DisplayItem::Kind::Entry ? exchangeParty(item.entries.first()) : nullptr;
        if (!party) {
            flush();
            out.append(std::move(item));
            continue;
        }
        const QString id = *string(*party, u"id");
        const QString callKey = id.startsWith(u"voice-call:") ? id : QString();
        if (!run.isEmpty() && runCallKey != callKey)
            flush();
        if (run.isEmpty())
            runCallKey = callKey;
        run.append(std::move(item));
    }
    flush();
    return out;
}

QList<DisplayItem> groupRoutineEvents(QList<DisplayItem> items)
{
    QList<DisplayItem> out;
    out.reserve(items.size());
    QList<DisplayItem> run;
    auto flush = [&] {
        if (run.size() == 1)
            out.append(std::move(run.first()));
        else if (run.size() > 1)
            out.append(group(DisplayItem::Kind::Routines, run));
        run.clear();
    };
    for (DisplayItem& item : items) {
        if (item.kind == DisplayItem::Kind::Entry && item.entries.first().isRoutineEvent()) {
            run.append(std::move(item));
            continue;
        }
        flush();
        out.append(std::move(item));
    }
    flush();
    return out;
}

} // namespace pelmar::Chat
