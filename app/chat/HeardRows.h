#pragma once

#include "core/transcript/ChatRow.h"

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace pelmar {

// The ids of the rows a screen reader was told of, or that were there
// before it could be. A chat's whole history is taken in at once, as the
// list it was (shared, not copied); the set of its ids is made only when an
// id is asked for that the list doesn't hold at the same place, so opening
// a chat reads none of its rows and a row patched in place is found at
// once. Ids heard later are kept beside it.
class HeardRows {
public:
    // Nothing heard yet: the next rows are a chat's first.
    bool isEmpty() const { return !m_started; }
    void clear()
    {
        m_started = false;
        m_taken.clear();
        m_takenIds.reset();
        m_more.clear();
    }
    // All of `rows` heard, and nothing else (but the empty id: even an
    // empty chat has been taken in).
    void takeIn(const QList<ChatRow>& rows)
    {
        clear();
        m_started = true;
        m_taken = rows;
        m_more.insert(QString());
    }
    void insert(const QString& id) { m_more.insert(id); }
    // `at`: where the id stands now, the likeliest place it stood then.
    bool contains(const QString& id, qsizetype at) const
    {
        if (m_more.contains(id))
            return true;
        if (at >= 0 && at < m_taken.size() && m_taken[at].id() == id)
            return true;
        if (!m_takenIds) {
            if (m_taken.isEmpty())
                return false;
            QSet<QString> ids;
            ids.reserve(m_taken.size());
            for (const ChatRow& row : m_taken)
                ids.insert(row.id());
            m_takenIds = std::move(ids);
            // The set answers from now on.
            m_taken.clear();
        }
        return m_takenIds->contains(id);
    }

private:
    bool m_started = false;
    mutable QList<ChatRow> m_taken;
    mutable std::optional<QSet<QString>> m_takenIds;
    QSet<QString> m_more;
};

} // namespace pelmar
