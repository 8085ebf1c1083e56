#pragma once

#include "core/agents/Entry.h"
#include "core/common/ChatCalendar.h"
#include "core/store/StoreValues.h"
#include "core/transcript/ChatRow.h"
#include "core/transcript/RunFlags.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace pelmar {

// The one seam between the store and the transcript model: everything a
// full rebuild of a chat needs goes in as a snapshot of values, and the
// rows, run flags, thread roots and open thread's rows come out. Pure and
// safe on any thread, so big chats are laid out on the store's layout
// worker while small ones are laid out inline.
namespace ChatLayout {

// A marker row after an outbox message's last row.
struct Marker {
    QString messageId;
    bool failed = false; // else queued
    bool operator==(const Marker&) const = default;
};

struct Input {
    QString chatId;
    // The transcript followed by the outbox's pending entries.
    QList<Entry> entries;
    // Offline composition times by entry id.
    QHash<QString, double> offlineStamps;
    bool isGroup = false;
    // The days of stamps and dividers: the system's calendar and time zone.
    ChatCalendar calendar = ChatCalendar::current();
    std::optional<double> unreadAfter;
    // Replies whose root is not loaded are left out (older lines exist).
    bool dropStrays = false;
    std::optional<QString> openThread;
    QList<Marker> markers;
    qint64 generation = 0;
};

struct Output {
    QList<ChatRow> rows;
    QHash<QString, RunFlags> runFlags;
    QHash<QString, QString> threadRoots;
    // Only when a thread is open.
    std::optional<QList<ChatRow>> threadRows;
    qint64 generation = 0;
};

Output build(const Input& input);

// The entry with "sentWhileOfflineAtMs" set to its stamp, or removed when
// it has none; unchanged when it already agrees.
Entry stampOffline(const Entry& entry, const QHash<QString, double>& stamps);
// Inserts each message's queued or failed marker after its last row.
void addMarkers(QList<ChatRow>& rows, const QList<Marker>& markers);

// How to bring `shown` to `now`, as announcements in order: nothing when
// equal, a reset when nothing was shown, else the changed stretch between
// the common head and tail as rows replaced in place, then inserted or
// removed (or, for a stretch that moved, removed and inserted whole).
QList<RowsChange> diff(const QList<ChatRow>& shown, const QList<ChatRow>& now);

} // namespace ChatLayout

} // namespace pelmar
