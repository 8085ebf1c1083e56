/*
 * Separates thread replies from the main line of a transcript and finds the root each reply
 * belongs to. Both mainLineView overloads run splitMainLine, which collects the branched entries,
 * looks up only the ids they answer, then walks the transcript once more to sort each entry into
 * the main line or under a root. The views hold pointers into the caller's list, so that list must
 * outlive them unchanged; mainLine and threadEntries return entries of their own.
 */
#include "core/transcript/Threads.h"

#include "core/transcript/EntryFacts.h"
#include "core/transcript/IdTable.h"
#include "core/wire/JSONRead.h"

#include <QSet>

#include <utility>

namespace pelmar::Chat {

EntryIndex entryIndex(const QList<Entry>& entries)
{
    EntryIndex index;
    index.reserve(entries.size());
    for (const Entry& entry : entries)
        index.insert(entry.id, &entry);
    return index;
}

std::optional<QString> threadRoot(const Entry& entry, const EntryIndex& index)
{
    // An unknown id gives null here, which threadRootBy takes as a broken chain.
    return threadRootBy(entry, [&](const QString& id) { return index.value(id); });
}

namespace {

// `facts`, when given, are the entries' facts, in order: the split reads
// the flags and reply ids from them rather than from the payloads again.
MainLineView splitMainLine(const QList<Entry>& entries, bool dropStrays, const QList<size_t>* idHashes,
                           const QList<EntryFacts>* facts, QList<BranchNote>* branches)
{
    MainLineView line;
    line.entries.reserve(entries.size());
    QList<qsizetype> branched;
    for (qsizetype i = 0; i < entries.size(); ++i)
        if (facts ? (*facts)[i].isBranched() : entries[i].isBranched())
            branched.append(i);
    if (branched.isEmpty()) {
        for (const Entry& entry : entries)
            line.entries.append(&entry);
        return line;
    }
    // Root searches only look up the targets of replies (every link of a
    // chain is itself a reply), so only those ids are indexed.
    QStringList targets;
    targets.reserve(branched.size());
    QList<size_t> targetHashes;
    targetHashes.reserve(branched.size());
    for (const qsizetype i : branched) {
        if (facts) {
            if (const QString* target = (*facts)[i].threadReplyTo())
                targets.append(*target);
        } else if (auto target = entries[i].replyTo()) {
            targets.append(std::move(*target));
        }
        // The list grew only if this entry answers an id. Testing that keeps targets and their
        // hashes in step, and adds the notes in entry order, which the last loop relies on.
        if (targets.size() > targetHashes.size()) {
            targetHashes.append(idHash(targets.constLast()));
            if (branches)
                branches->append({i, targetHashes.constLast(), std::nullopt});
        }
    }
    // Each target starts as null, so an id that no entry carries stays null and is left out of the
    // index below.
    IdTable<const Entry*> found(targets.size());
    for (qsizetype t = 0; t < targets.size(); ++t)
        found.insert(targets[t], targetHashes[t], nullptr);
    for (qsizetype i = 0; i < entries.size(); ++i) {
        // With the hashes given, most entries are passed over unread.
        if (idHashes && !found.mayContain((*idHashes)[i]))
            continue;
        const Entry& entry = entries[i];
        const size_t hash = idHashes ? (*idHashes)[i] : idHash(entry.id);
        // A later entry with the same id overwrites the earlier one, as in entryIndex.
        if (const Entry** slot = found.find(entry.id, hash))
            *slot = &entry;
    }
    EntryIndex index;
    index.reserve(targets.size());
    for (qsizetype t = 0; t < targets.size(); ++t)
        if (const Entry* entry = *found.find(targets[t], targetHashes[t]))
            index.insert(targets[t], entry);
    line.roots.reserve(branched.size());
    qsizetype next = 0;
    qsizetype note = 0;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const Entry& entry = entries[i];
        // The branched indexes are ascending, so one cursor is enough to tell whether entry i is
        // among them.
        if (next >= branched.size() || std::as_const(branched)[next] != i) {
            line.entries.append(&entry);
            continue;
        }
        ++next;
        // If c answers b and b answers the unbranched a, both get root a, and the count of a
        // becomes 2.
        if (auto root = threadRoot(entry, index)) {
            ++line.replyCounts[*root];
            if (branches) {
                // A reply with a root answers an id: it has its note.
                while ((*branches)[note].entry != i)
                    ++note;
                (*branches)[note].root = *root;
            }
            // The root is moved away here, so the count and the note must have read it before.
            line.roots.insert(entry.id, std::move(*root));
        } else if (!dropStrays) {
            line.entries.append(&entry);
        }
    }
    return line;
}

} // namespace

MainLineView mainLineView(const QList<Entry>& entries, bool dropStrays, const QList<size_t>* idHashes)
{
    return splitMainLine(entries, dropStrays, idHashes, nullptr, nullptr);
}

MainLineView mainLineView(const QList<EntryFacts>& facts, const QList<Entry>& entries, bool dropStrays,
                          const QList<size_t>* idHashes, QList<BranchNote>* branches)
{
    // Notes are appended to `branches` and searched from its start, so pass an empty list.
    return splitMainLine(entries, dropStrays, idHashes, &facts, branches);
}

MainLine mainLine(const QList<Entry>& entries, bool dropStrays)
{
    MainLineView view = mainLineView(entries, dropStrays);
    MainLine line;
    line.replyCounts = std::move(view.replyCounts);
    // Nothing to split in a transcript without replies: share the list.
    if (view.entries.size() == entries.size()) {
        // Each entry is added at most once, so equal sizes mean that all of them stayed, kept
        // strays included. QList shares its data until one side changes.
        line.entries = entries;
        return line;
    }
    line.entries.reserve(view.entries.size());
    for (const Entry* entry : view.entries)
        line.entries.append(*entry);
    return line;
}

QList<Entry> threadEntries(const QString& rootId, const QList<Entry>& entries)
{
    // Unlike the split, this indexes the whole transcript on each call.
    const EntryIndex index = entryIndex(entries);
    QList<Entry> thread;
    if (const Entry* root = index.value(rootId))
        thread.append(*root);
    // Replies follow in transcript order, nested ones too. A root id that no entry has gives an
    // empty list, because threadRoot returns only ids found in the index.
    for (const Entry& entry : entries)
        if (entry.isBranched() && threadRoot(entry, index) == rootId)
            thread.append(entry);
    return thread;
}

} // namespace pelmar::Chat
