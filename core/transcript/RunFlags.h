#pragma once

#include "core/agents/Entry.h"
#include "core/transcript/DisplayItem.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <optional>

namespace pelmar {

class ChatCalendar;
template <typename Value>
class IdTable;

// How one bubble sits in a run of bubbles by the same writer.
struct RunFlags {
    // A new writer starts here.
    bool startsGroup = false;
    bool continuesPrevious = false;
    bool continuesNext = false;
    // The bubble's thread chip follows it directly.
    bool aboveThreadChip = false;

    bool operator==(const RunFlags&) const = default;
};

size_t qHash(const RunFlags& flags, size_t seed = 0);

namespace Chat {

// The flags of every bubble of a chat's main line, by entry id.
QHash<QString, RunFlags> runFlags(const QList<Entry>& mainLine, std::optional<double> unreadMark,
                                  const QSet<QString>& threadRoots, const ChatCalendar& calendar);
// The same over the main line's classified entries and their display
// items, with the reply counts of the thread roots.
QHash<QString, RunFlags> runFlags(const QList<EntryFacts>& entries, const ShownItems& items,
                                  const IdTable<qint64>& replyCounts);

// Whether an entry shows as a plain text bubble that may join a run.
bool canJoinRun(const Entry& entry);
bool canJoinRun(const EntryFacts& facts);
bool isLoneLink(const Entry& entry);
bool isJumboEmoji(const Entry& entry);
// The trimmed text is only Markdown picture references.
bool isImagesOnly(const QString& text);

} // namespace Chat

} // namespace pelmar
