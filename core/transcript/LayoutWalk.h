#pragma once

#include "core/transcript/DisplayItem.h"
#include "core/transcript/Rows.h"
#include "core/transcript/Stamps.h"
#include "core/transcript/Threads.h"

#include <QList>

#include <memory>
#include <optional>
#include <utility>

namespace pelmar {

template <typename Value>
class IdTable;

namespace Chat {

struct Tail;

// The walks of a chat's layout and the passes after them, shared by the
// layout from nothing and the layout of a chat's last stretch again: each
// walk may start from the state the entries above left, and may note its
// state before each entry, where a later layout may start again.

// What the rows' walk carries from one entry to the next once no stamp
// waits for an untimed entry: the time of the last stamp decision and
// whether the unread divider stands above.
struct RowWalkState {
    std::optional<double> stampMs;
    bool unreadPlaced = false;
};

// The rows' walk before one step of it (an entry that starts a run or
// stands alone).
struct RowWalkMark {
    // The entry's index among the walked facts, and the rows above it.
    qsizetype fact = 0;
    qsizetype row = 0;
    RowWalkState state;
    // No stamp waits for an untimed entry above: a stamp of the entries
    // below goes below this place.
    bool clean = false;
};

struct RowWalkNotes {
    // Steps from this fact on are marked.
    qsizetype marksFrom = 0;
    QList<RowWalkMark> marks;
    // Every untimed entry that looked its client nonce up for its stamp.
    QList<const Entry*> nonceLookups;
};

struct RowWalk {
    QList<ChatRow> rows;
    // The key of each row, beside the rows.
    QList<RowKey> keys;
};

// The walk over classified entries, without the passes after it. With
// `replyCounts`, each row with replies is followed by its thread chip.
RowWalk walkRows(const QList<EntryFacts>& entries, const LayoutOptions& options,
                 const IdTable<qint64>* replyCounts, const RowWalkState* start = nullptr,
                 RowWalkNotes* notes = nullptr);

// A replying bubble: its row and the hash of the id it replies to.
using ReplyingRow = std::pair<qsizetype, size_t>;

// The passes after the walk. `entries` is where replied-to entries are
// looked up, and `idHashes`, when given, holds `idHash` of each of its ids;
// `replying`, when given, receives every replying bubble.
void addQuotes(QList<ChatRow>& rows, const QList<RowKey>& rowKeys, const QList<Entry>& entries,
               const QList<size_t>* idHashes, QList<ReplyingRow>* replying = nullptr);
// True when a row went.
bool dropRepeatedIds(QList<ChatRow>& rows, QList<RowKey>& rowKeys);
// `idHash` of the id of each of `rows` (0 for a thread chip, which no id
// check reads).
QList<size_t> rowIdHashes(const QList<RowKey>& rowKeys);

// What the display items' walk carries from one entry to the next: the
// hidden tool entry waiting for the next item, whether an entry's item came
// yet, whether the unread divider stands above, and the last usable time.
struct ItemWalkState {
    const EntryFacts* pendingBreak = nullptr;
    bool anyEntryItem = false;
    bool unreadPlaced = false;
    std::optional<double> last;
};

// The items' walk before one entry.
struct ItemWalkMark {
    qsizetype fact = 0;
    // The items (before the grouping) and the shown entries above it.
    qsizetype item = 0;
    qsizetype shown = 0;
    ItemWalkState state;
    // No timestamp of an entry below can go above this place: the item
    // above is no untimed entry's.
    bool slotSafe = false;
    // The entry is shown: its item starts here.
    bool shownHere = false;
};

struct ItemWalkNotes {
    qsizetype marksFrom = 0;
    QList<ItemWalkMark> marks;
    // Every shown entry with a client nonce, with the hash of its key.
    QList<std::pair<const EntryFacts*, size_t>> nonces;
};

// `shownItems` of the facts from `from` on, started from `start`.
ShownItems walkItems(const QList<EntryFacts>& entries, qsizetype from, std::optional<double> unreadAfter,
                     const ChatCalendar& calendar, const ItemWalkState* start = nullptr,
                     ItemWalkNotes* notes = nullptr);

// "" for the person, "agent:<id>" for an agent: who a quote's bubbles are.
QString speakerOf(const Bubble& bubble);
// The reply counts as a table of ids.
IdTable<qint64> replyTable(const QHash<QString, qint64>& replyCounts);

// How many of a layout's last main-line entries are looked among for
// places to start again, and how many places a tail keeps.
constexpr qsizetype tailReach = 24;
constexpr qsizetype tailMarks = 16;

// What a layout from nothing notes for its tail as its passes go.
struct TailNotes {
    const QList<Entry>& entries;
    qsizetype markLimit = 0;
    QList<BranchNote> branches;
    RowWalkNotes rowNotes;
    ItemWalkNotes itemNotes;
    QList<ReplyingRow> replying;
    bool dropped = false;
};
// The tail of a layout from nothing; none when it has no place to start
// again (or dropped a repeated row, which a later stretch can't be told of).
std::shared_ptr<Tail> makeTail(const TailNotes& notes, const QList<EntryFacts>& facts, const QList<RowKey>& rowKeys,
                               const ShownItems& items, QList<size_t> idHashes, const MainLineView& view);

} // namespace Chat

} // namespace pelmar
