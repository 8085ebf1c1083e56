#pragma once

#include "core/transcript/ChatRow.h"
#include "core/transcript/RunFlags.h"

#include <QHash>
#include <QList>

#include <memory>
#include <optional>

namespace pelmar {

class ChatCalendar;

namespace Chat {

struct Tail;

// What a layout of a chat depends on besides its entries.
struct LayoutOptions {
    // The days of the stamps and dividers: the system's calendar in the
    // system's time zone for what the person sees.
    const ChatCalendar& calendar;
    // Group chats name the agent on each run of its bubbles.
    bool isGroup = false;
    // The unread mark; none means no unread divider.
    std::optional<double> lastReadMs;
    // Leave out replies whose root is not loaded (older lines exist).
    bool dropStrays = false;
};

// The rows a chat shows for its transcript (with the store's outbox entries
// at the end): stamps, the unread divider, runs, quotes, speaker marks and
// thread chips.
QList<ChatRow> rows(const QList<Entry>& entries, const LayoutOptions& options);

// The rows of one list of entries; `all` (the whole transcript, when the
// list is part of it) is where replied-to entries are looked up.
// `options.dropStrays` plays no part.
QList<ChatRow> layOut(const QList<Entry>& entries, const QList<Entry>* all, const LayoutOptions& options);

// The rows of one thread, without an unread divider whatever the options'
// unread mark.
QList<ChatRow> threadRows(const QString& rootId, const QList<Entry>& transcript, const LayoutOptions& options);
// Replies per thread root, strays kept.
QHash<QString, qint64> replyCounts(const QList<Entry>& transcript);

// Everything a full layout of a chat gives, from one split into the main
// line and one reading of each entry: the rows of `rows`, the run flags of
// the main line (with the options' unread mark) and the threads.
struct Layout {
    QList<ChatRow> rows;
    QHash<QString, RunFlags> runFlags;
    QHash<QString, qint64> replyCounts;
    // Reply id to thread root id, for every reply with a root.
    QHash<QString, QString> threadRoots;
    // Only when asked for: what a layout of the last stretch again needs.
    std::shared_ptr<Tail> tail;
};
// With `markLimit`, the layout keeps its tail, with places to start again
// at no entry past that index.
Layout fullLayout(const QList<Entry>& entries, const LayoutOptions& options,
                  std::optional<qsizetype> markLimit = std::nullopt);

// The last pass of a group chat's layout: which bubbles show their
// writer's name and avatar. A thread chip breaks no run of one speaker's
// bubbles.
void markSpeakers(QList<ChatRow>& rows);

} // namespace Chat

} // namespace pelmar
