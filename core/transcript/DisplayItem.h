#pragma once

#include "core/agents/Entry.h"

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

    static std::optional<Kind> kindFromRaw(QStringView raw);
    static QString rawKind(Kind kind);

    bool operator==(const DisplayItem&) const = default;
};

// The items of a chat's main-line entries; `unreadAfter` is the unread mark.
QList<DisplayItem> displayItems(const QList<Entry>& entries, std::optional<double> unreadAfter,
                                const ChatCalendar& calendar);
QList<DisplayItem> displayItems(const QList<Entry>& entries, std::optional<double> unreadAfter);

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
// What binds attachments into one group, or none.
std::optional<QString> attachmentBatchKey(const Entry& entry);
bool isOpenLocalPermission(const Entry& entry);
bool isAddressedToNonAgent(const Entry& entry);
bool isAgentExchange(const Entry& entry);

// The grouping passes, applied in this order.
QList<DisplayItem> groupAttachments(QList<DisplayItem> items);
QList<DisplayItem> groupExchanges(QList<DisplayItem> items);
QList<DisplayItem> groupRoutineEvents(QList<DisplayItem> items);

} // namespace Chat

} // namespace pelmar

// Items hold implicitly shared Qt values and optionals of them, none of
// which points into itself: lists of items may move them as bytes.
Q_DECLARE_TYPEINFO(pelmar::Chat::DisplayItem, Q_RELOCATABLE_TYPE);
