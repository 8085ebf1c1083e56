#pragma once

#include "core/agents/Entry.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace pelmar {

namespace Chat {

struct EntryFacts;

// Entries by id; for a repeated id the later entry wins.
using EntryIndex = QHash<QString, const Entry*>;
EntryIndex entryIndex(const QList<Entry>& entries);

// The id of the first ancestor of `entry` that is not itself a branched
// reply; none when the chain breaks or loops. `parentOf` finds an entry by
// id (null when there is none).
template <typename ParentOf>
std::optional<QString> threadRootBy(const Entry& entry, ParentOf&& parentOf)
{
    // Most replies answer a root directly: the set of visited links is only
    // built once a chain goes on through another reply.
    std::optional<QSet<QString>> visited;
    const Entry* current = &entry;
    while (true) {
        const auto target = current->replyTo();
        if (!target)
            return std::nullopt;
        const Entry* parent = parentOf(*target);
        if (!parent)
            return std::nullopt;
        if (!parent->isBranched())
            return target;
        if (!visited)
            visited.emplace(QSet<QString>{entry.id});
        if (visited->contains(parent->id))
            return std::nullopt;
        visited->insert(parent->id);
        current = parent;
    }
}

std::optional<QString> threadRoot(const Entry& entry, const EntryIndex& index);

struct MainLine {
    QList<Entry> entries;
    // Branched replies per thread root id.
    QHash<QString, qint64> replyCounts;
};

// The transcript without its thread replies, with their counts per root. A
// reply without a root is dropped when `dropStrays`, else kept in place.
MainLine mainLine(const QList<Entry>& entries, bool dropStrays);

// The same split without copying an entry: the main line points into
// `entries`, and each reply with a root is mapped to it.
struct MainLineView {
    QList<const Entry*> entries;
    QHash<QString, qint64> replyCounts;
    // Reply id to root id.
    QHash<QString, QString> roots;
};
// `idHashes`, when given, holds `idHash` of each entry's id, in order.
MainLineView mainLineView(const QList<Entry>& entries, bool dropStrays, const QList<size_t>* idHashes = nullptr);
// A branched entry that answers an id: its index, the id's `idHash`, and
// the root of its thread when it has one.
struct BranchNote {
    qsizetype entry = 0;
    size_t target = 0;
    std::optional<QString> root;
};
// The same with each entry's facts read already (`facts[i]` of `entries[i]`);
// `branches`, when given, receives each branched entry that answers an id.
MainLineView mainLineView(const QList<EntryFacts>& facts, const QList<Entry>& entries, bool dropStrays,
                          const QList<size_t>* idHashes = nullptr, QList<BranchNote>* branches = nullptr);
// The root (when present) followed by every reply whose root it is.
QList<Entry> threadEntries(const QString& rootId, const QList<Entry>& entries);

} // namespace Chat

} // namespace pelmar
