#pragma once

#include "core/transcript/ChatRow.h"

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace pelmar {

// The ids of a list's rows that have been seen, ever. A chat's whole
// history is taken in at once as the list it was (shared, not copied), so
// taking a chat in reads none of its rows; an id is looked for at its
// place in that list first. The set of its ids is made once something
// else is asked, or before the list's owner changes its rows (`settle`:
// the list held here would make the owner copy them all, and keep the old
// ones); the set, once made, is kept with the ids seen later, so no change
// reads every row again.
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
        return m_takenIds && m_takenIds->contains(id);
    }
    // Lets go of the list taken in, its ids kept as a set.
    void settle() const
    {
        if (m_takenIds || m_taken.isEmpty())
            return;
        QSet<QString> ids;
        ids.reserve(m_taken.size());
        for (const ChatRow& row : std::as_const(m_taken))
            ids.insert(row.id());
        m_takenIds = std::move(ids);
        m_taken.clear();
    }

private:
    mutable QList<ChatRow> m_taken;
    mutable std::optional<QSet<QString>> m_takenIds;
    QSet<QString> m_more;
};

} // namespace pelmar
