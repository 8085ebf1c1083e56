#pragma once

#include "core/agents/Entry.h"
#include "core/common/ChatCalendar.h"
#include "core/store/StoreValues.h"
#include "core/transcript/ChatRow.h"
#include "core/transcript/LayoutTail.h"
#include "core/transcript/RunFlags.h"

#include <QHash>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace pelmar {

// The one seam between the store and the transcript model: everything a
// full rebuild of a chat needs goes in as a snapshot of values, and the
// rows, run flags, thread roots and open thread's rows come out, with the
// tail that lays a change at the chat's end out again alone. Pure and safe
// on any thread, so big chats are laid out on the store's layout worker
// while small ones, and the ends of all, are laid out inline.
namespace ChatLayout {

// A marker row after an outbox message's last row.
struct Marker {
    QString messageId;
    bool failed = false; // else queued
    bool operator==(const Marker&) const = default;
};

struct Input {
    QString chatId;
    // The transcript, and the outbox's pending entries that follow it.
    QList<Entry> transcript;
    QList<Entry> pending;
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

    qsizetype size() const { return transcript.size() + pending.size(); }
};

// What a layout depends on besides the entries and the markers: a kept
// tail lays out again only under the same.
struct Settings {
    bool isGroup = false;
    std::optional<double> unreadAfter;
    bool dropStrays = false;
    QString calendar;
    QString timeZone;
    QHash<QString, double> offlineStamps;
    bool operator==(const Settings&) const = default;
};
Settings settingsOf(const Input& input);

struct Output {
    QList<ChatRow> rows;
    QHash<QString, RunFlags> runFlags;
    QHash<QString, QString> threadRoots;
    // Only when a thread is open.
    std::optional<QList<ChatRow>> threadRows;
    qint64 generation = 0;
    // What lays a change at the end out again, and under what; none when
    // a thread is open or nothing near the end can start again.
    std::shared_ptr<Chat::Tail> tail;
    Settings settings;
};

Output build(const Input& input);

// Lays out the end of a chat again from its kept `tail` (made under the
// same settings, with no thread open), when the entries changed only below
// one of its places: `unchangedBefore` says its transcript is as it was
// before that line, and `rows` are the rows the tail's layout gave, as
// shown since. The change's rows include the outbox's markers. None when
// only a layout from nothing gets it right, or more than a few hundred
// lines follow the tail's first place (a page read in); `tail` is then as
// it was.
std::optional<Chat::TailChange> relayOut(Chat::Tail& tail, const Input& input, qsizetype unchangedBefore,
                                         const QList<ChatRow>& rows);

// The entry with "sentWhileOfflineAtMs" set to its stamp, or removed when
// it has none; unchanged when it already agrees.
Entry stampOffline(const Entry& entry, const QHash<QString, double>& stamps);
// Inserts each message's queued or failed marker after its last row; the
// places of the markers put in, in order.
QList<qsizetype> addMarkers(QList<ChatRow>& rows, const QList<Marker>& markers);

// How to bring `shown` to `now`, as announcements in order: nothing when
// equal, a reset when nothing was shown, else the changed stretch between
// the common head and tail as rows replaced in place, then inserted or
// removed (or, for a stretch that moved, removed and inserted whole).
QList<RowsChange> diff(const QList<ChatRow>& shown, const QList<ChatRow>& now);

} // namespace ChatLayout

} // namespace pelmar
