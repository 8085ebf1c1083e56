#pragma once

#include "core/transcript/ChatRow.h"
#include "core/transcript/EntryFacts.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace pelmar {

namespace Chat {

// What the passes after the walk read of each row, kept beside the rows so
// that they run over these small records rather than over the rows, which
// in a long chat are many megabytes and out of the caches by then: a view
// of the row's own id (its characters stay put when the row moves), the
// id's `idHash`, and what kind of row it is.
struct RowKey {
    enum class Kind : quint8 { Other, Bubble, ReplyingBubble, ThreadChip };
    QStringView id;
    size_t hash = 0;
    Kind kind = Kind::Other;

    bool isBubble() const { return kind == Kind::Bubble || kind == Kind::ReplyingBubble; }
};

// What the walk over a transcript keeps between entries to place the day
// stamps and the one unread divider.
struct StampState {
    QList<ChatRow>& rows;
    // The key of each row, beside the rows.
    QList<RowKey>& rowKeys;
    const QHash<QString, double>& nonceTimes;
    DayCache days;
    std::optional<double> lastReadMs;
    // True from the start when the chat has no unread mark.
    bool unreadPlaced = false;
    std::optional<double> previousMs;
    // Where a stamp goes when untimed entries of one speaker come before a
    // timed one.
    qsizetype pendingIndex = 0;
    // A view of the waiting entry's speaker key (a literal or its role).
    std::optional<QStringView> pendingKey;
    // When given, every untimed entry that looked its client nonce up.
    QList<const Entry*>* nonceLookups = nullptr;
};

// The time of every "message" entry with a client nonce, by nonce; later
// entries win.
QHash<QString, double> nonceTimes(const QList<Entry>& entries);
QHash<QString, double> nonceTimes(const QList<EntryFacts>& entries);
// "user", "assistant", "other", a role or "": the side an entry is on.
QString speakerKey(const Entry& entry);
// The same key without a copy: a view of a literal or of the entry's role,
// valid while the entry is.
QStringView speakerKeyView(const Entry& entry);
// The id of a row made for another row or entry ("stamp-<id>"), built in
// one allocation: a layout makes one for every stamp and thread chip.
QString prefixedId(QStringView prefix, QStringView id);
// Places the unread divider and a day stamp before the row of `entry`, as
// needed: before the last row when `rowIsLast`, else at the end, where the
// caller appends the row afterwards.
void placeStamp(const EntryFacts& entry, StampState& state, bool rowIsLast = false);

} // namespace Chat

} // namespace pelmar
