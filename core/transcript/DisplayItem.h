#pragma once

#include "core/agents/Entry.h"
#include "core/transcript/EntryFacts.h"

#include <QList>
#include <QString>

#include <optional>

namespace pelmar {

class ChatCalendar;

namespace Chat {

// One item of a chat as the run flags see it: a shown entry, a divider or
// a grouped run, with the hidden tool activity just before it.
struct DisplayItem {
    enum class Kind { Entry, Timestamp, Unread, Attachments, Exchange, Routines };

    Kind kind = Kind::Entry;
    QList<pelmar::Entry> entries;
    // The last hidden tool entry between the previous shown entry and this
    // item; never on dividers.
    std::optional<pelmar::Entry> breakEntry;

    bool operator==(const DisplayItem&) const = default;
};

// The items of a chat's main-line entries; `unreadAfter` is the unread mark.
QList<DisplayItem> displayItems(const QList<Entry>& entries, std::optional<double> unreadAfter,
                                const ChatCalendar& calendar);

// The same items over classified entries, copying none: each item is a
// stretch of `shown`, the entries the chat shows, in order (a grouped run
// is a stretch of consecutive shown entries).
struct ShownItems {
    struct Item {
        DisplayItem::Kind kind = DisplayItem::Kind::Entry;
        qsizetype begin = 0;
        qsizetype end = 0;
        const EntryFacts* breakEntry = nullptr;
        bool hasEntries() const { return end > begin; }
    };
    QList<const EntryFacts*> shown;
    QList<Item> items;
};
ShownItems shownItems(const QList<EntryFacts>& entries, std::optional<double> unreadAfter,
                      const ChatCalendar& calendar);

// Equal for two entries written by the same party.
QString writerKey(const Entry& entry);
// The writer key unjoined, valid while the entry is: a literal head and the
// rest, which views the entry's payload or a literal.
struct WriterKeyParts {
    QStringView head;
    QStringView tail;
    // Whether the joined keys are equal.
    bool operator==(const WriterKeyParts& other) const;
};
WriterKeyParts writerKeyParts(const Entry& entry);
WriterKeyParts writerKeyParts(const EntryFacts& facts);
// What binds attachments into one group, or none.
std::optional<QString> attachmentBatchKey(const Entry& entry);
bool isOpenLocalPermission(const Entry& entry);
bool isAddressedToNonAgent(const Entry& entry);
bool isAgentExchange(const Entry& entry);

} // namespace Chat

} // namespace pelmar

// Items hold implicitly shared Qt values and optionals of them, none of
// which points into itself: lists of items may move them as bytes.
Q_DECLARE_TYPEINFO(pelmar::Chat::DisplayItem, Q_RELOCATABLE_TYPE);
