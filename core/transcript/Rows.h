#pragma once

#include "core/transcript/ChatRow.h"

#include <QHash>
#include <QList>

#include <optional>

namespace pelmar {

class ChatCalendar;

namespace Chat {

// The rows a chat shows for its transcript (with the store's outbox entries
// at the end): stamps, the unread divider, runs, quotes, speaker marks and
// thread chips. `dropStrays` leaves out replies whose root is not loaded.
QList<ChatRow> rows(const QList<Entry>& entries, bool isGroup, std::optional<double> lastReadMs, bool dropStrays,
                    const ChatCalendar& calendar);
QList<ChatRow> rows(const QList<Entry>& entries, bool isGroup, std::optional<double> lastReadMs, bool dropStrays);

// The rows of one list of entries; `all` (the whole transcript, when the
// list is part of it) is where replied-to entries are looked up.
QList<ChatRow> layOut(const QList<Entry>& entries, const QList<Entry>* all, bool isGroup,
                      std::optional<double> lastReadMs, const ChatCalendar& calendar);
QList<ChatRow> layOut(const QList<Entry>& entries, const QList<Entry>* all, bool isGroup,
                      std::optional<double> lastReadMs);

// The rows of one thread, without an unread divider.
QList<ChatRow> threadRows(const QString& rootId, const QList<Entry>& transcript, bool isGroup);
// Replies per thread root, strays kept.
QHash<QString, qint64> replyCounts(const QList<Entry>& transcript);

// The passes `layOut` ends with, in this order.
void addQuotes(QList<ChatRow>& rows, const QList<Entry>& entries);
void dropRepeatedIds(QList<ChatRow>& rows);
void markSpeakers(QList<ChatRow>& rows);

} // namespace Chat

} // namespace pelmar
