#pragma once

#include "core/transcript/ChatRow.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace pelmar {

// The ids of a list's rows that have been seen, ever. A chat's whole
// history is taken in at once as the list of its ids (a copy of shared
// strings, not of the rows, which stay the view's own to change in place);
// the set of them is made only when an id is asked for that the list
// doesn't hold at the same place, so taking a chat in hashes none of its
// rows and a row still where it was is found at once. The set, once made,
// is kept with the ids seen later, so no change reads every row again.
class SeenRows {
public:
    bool isEmpty() const { return m_more.isEmpty() && (m_takenIds ? m_takenIds->isEmpty() : m_taken.isEmpty()); }
    void clear()
    {
        m_taken.clear();
        m_takenIds.reset();
        m_more.clear();
    }
    // All of `rows` seen, and nothing else.
    void takeIn(const QList<ChatRow>& rows)
    {
        clear();
        m_taken.reserve(rows.size());
        for (const ChatRow& row : rows)
            m_taken.append(row.id());
    }
    void insert(const QString& id) { m_more.insert(id); }
    // `at`: where the id stands now, the likeliest place it stood then.
    bool contains(const QString& id, qsizetype at) const
    {
        if (m_more.contains(id))
            return true;
        if (at >= 0 && at < m_taken.size() && m_taken[at] == id)
            return true;
        if (!m_takenIds) {
            if (m_taken.isEmpty())
                return false;
            QSet<QString> ids;
            ids.reserve(m_taken.size());
            for (const QString& taken : std::as_const(m_taken))
                ids.insert(taken);
            m_takenIds = std::move(ids);
            // The set answers from now on.
            m_taken.clear();
        }
        return m_takenIds->contains(id);
    }

private:
    mutable QStringList m_taken;
    mutable std::optional<QSet<QString>> m_takenIds;
    QSet<QString> m_more;
};

} // namespace pelmar
