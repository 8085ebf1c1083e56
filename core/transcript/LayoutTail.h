#pragma once

#include "core/agents/Entry.h"
#include "core/transcript/ChatRow.h"
#include "core/transcript/DisplayItem.h"
#include "core/transcript/RunFlags.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>

namespace pelmar {

namespace Chat {

struct LayoutOptions;

// One place where a layout's walks can start again: their states just
// before one main-line entry, and the display item above it as the run
// flags see it. Entries are named by their index among the layout's
// entries (-1: none).
struct TailMark {
    qsizetype entry = 0;
    // The rows above it.
    qsizetype row = 0;
    // The rows' walk: the time of the last stamp decision, and whether the
    // unread divider stands above.
    std::optional<double> stampMs;
    bool rowsUnread = false;
    // The items' walk: the hidden tool entry waiting for the next item,
    // whether an entry's item came yet, the unread divider, the last time.
    qsizetype pendingBreak = -1;
    bool anyEntryItem = false;
    bool itemsUnread = false;
    std::optional<double> lastMs;
    // The item above: its kind, its first and last entries, its own hidden
    // tool entry, and the last entry of the item above it when that item
    // shows entries.
    struct Above {
        DisplayItem::Kind kind = DisplayItem::Kind::Entry;
        qsizetype first = -1;
        qsizetype last = -1;
        qsizetype breakEntry = -1;
        qsizetype previous = -1;
    };
    std::optional<Above> above;
};

// What a layout keeps of a chat so that a change at its end (a new line,
// the last lines replaced, one of them gone) is laid out again from just
// above the change, the rows and run flags of the lines above kept: the
// places near the end where the walks can start again, and what the lines
// above leave for the lines below (the ids they hold, and the replies,
// quotes and nonces that reach down to ids below). Ids are kept as their
// `idHash`; a hash that matches is read again before it counts, so the
// long lists stay a word an entry.
struct Tail {
    // The last places to start again, in order; none when nothing can.
    QList<TailMark> marks;
    // `idHash` of every entry's id, and of every row's (0 for a thread
    // chip), in order: the lines above a place are looked up in these.
    QList<size_t> entryHashes;
    QList<size_t> rowHashes;
    // The entries from the first mark's on, as they were laid out, to tell
    // where the next layout's entries begin to differ.
    qsizetype from = 0;
    QList<Entry> entries;
    // The replies of each thread root, and the thread replies from the
    // first mark's entry on (index, reply id, root id).
    QHash<QString, qint64> replyCounts;
    struct Reply {
        qsizetype entry = 0;
        QString id;
        QString root;
    };
    QList<Reply> replies;
    // A place and the hash of an id that reaches from it: every branched
    // entry and the id it answers, every replying bubble (by row) and the
    // id it quotes, every untimed entry that asked for its client nonce's
    // time and that nonce, every shown entry with a client nonce and the
    // key it is told apart by.
    struct Reach {
        qsizetype at = 0;
        size_t hash = 0;
    };
    QList<Reach> branchTargets;
    QList<Reach> quoteTargets;
    QList<Reach> nonceLookups;
    QList<Reach> shownNonces;
    // The entries from the first mark's on whose item has run flags (the
    // first entry of a bubble's item), with their ids.
    QList<std::pair<qsizetype, QString>> flagged;
};

// What a layout of a chat's last stretch changes.
struct TailChange {
    // The rows above this stay; the rows from it on become `rows`.
    qsizetype row = 0;
    QList<ChatRow> rows;
    // Rows above that change in place: a root's thread chip, the marks of
    // the last bubble above.
    QList<std::pair<qsizetype, ChatRow>> replaced;
    // Run flags gone, and those set anew (the unchanged among them too).
    QStringList flagsGone;
    QHash<QString, RunFlags> flags;
    // Thread replies gone, and those come (reply id to root id).
    QStringList repliesGone;
    QHash<QString, QString> replies;
};

// Lays the end of a chat out again after a change, from the last mark
// above it, with `tail` the kept state of the layout that gave `rows`.
// The layout's entries are now `head` up to `tail.from` and `late` from
// there on; `unchangedBefore` says the entries before it are as they were
// (nothing is known of the rest, which is compared with the kept ones), and
// only marks at or above `markLimit` are used and kept. `finish` is given
// the new rows from the cut on and may refuse them. None, with `tail` as it
// was, when the change reaches above every mark, or across the cut in a
// way only a layout from nothing gets right: the caller lays out whole.
std::optional<TailChange> relayOut(Tail& tail, const QList<Entry>& head, const QList<Entry>& late,
                                   qsizetype unchangedBefore, qsizetype markLimit, const LayoutOptions& options,
                                   const QList<ChatRow>& rows,
                                   const std::function<bool(QList<ChatRow>&)>& finish = {});

} // namespace Chat

} // namespace pelmar
