#pragma once

#include "core/transcript/ChatRow.h"

#include <QHashFunctions>
#include <QList>
#include <QSet>
#include <QString>

#include <algorithm>
#include <optional>

namespace pelmar {

// The ids of a list's rows that have been seen, ever. A chat's whole
// history is taken in at once as the list it was (shared, not copied), so
// taking a chat in reads none of its rows; an id is looked for at its
// place in that list first. The list is let go before its owner changes
// its rows (`settle`: the list held here would make the owner copy them
// all, and keep the old ones), its ids kept as their hashes, in order: one
// word a row, made in one pass without a node per id, and looked through
// in order only for an id that is not at its place. An id is taken for
// one seen when its seeded hash is one of those; two ids of a chat share
// one with no likelihood worth a thought.
class SeenRows {
public:
    bool isEmpty() const
    {
        return m_more.isEmpty() && (m_takenHashes ? m_takenHashes->isEmpty() : m_taken.isEmpty());
    }
    void clear()
    {
        m_taken.clear();
        m_takenHashes.reset();
        m_more.clear();
    }
    // All of `rows` seen, and nothing else.
    void takeIn(const QList<ChatRow>& rows)
    {
        clear();
        m_taken = rows;
    }
    void insert(const QString& id) { m_more.insert(id); }
    // `at`: where the id stands now, the likeliest place it stood then.
    bool contains(const QString& id, qsizetype at) const
    {
        if (m_more.contains(id))
            return true;
        if (at >= 0 && at < m_taken.size() && m_taken[at].id() == id)
            return true;
        settle();
        if (!m_takenHashes)
            return false;
        const size_t hash = hashOf(id);
        const QList<size_t>& hashes = *m_takenHashes;
        if (at >= 0 && at < hashes.size() && hashes[at] == hash)
            return true;
        return std::find(hashes.cbegin(), hashes.cend(), hash) != hashes.cend();
    }
    // Lets go of the list taken in, its ids kept as their hashes.
    void settle() const
    {
        if (m_takenHashes || m_taken.isEmpty())
            return;
        // A long chat's ids lie scattered over the heap: each is asked for
        // some rows ahead, so that the hashing seldom waits on memory.
        constexpr qsizetype ahead = 12;
        const ChatRow* const rows = m_taken.constData();
        const qsizetype count = m_taken.size();
        QList<size_t> hashes(count);
        for (qsizetype i = 0; i < count; ++i) {
            if (i + ahead < count)
                __builtin_prefetch(rows[i + ahead].id().constData());
            hashes[i] = hashOf(rows[i].id());
        }
        m_takenHashes = std::move(hashes);
        m_taken.clear();
    }

private:
    static size_t hashOf(QStringView id) { return qHash(id, QHashSeed::globalSeed()); }

    mutable QList<ChatRow> m_taken;
    mutable std::optional<QList<size_t>> m_takenHashes;
    QSet<QString> m_more;
};

} // namespace pelmar
