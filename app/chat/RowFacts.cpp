#include "app/chat/RowFacts.h"

#include <algorithm>

namespace pelmar {

namespace {

// How many rows from the end an id is looked for before the index is made.
constexpr qsizetype nearEnd = 32;

const QString* bubbleIdOf(const ChatRow& row)
{
    const Bubble* bubble = row.get<Bubble>();
    return bubble ? &bubble->id : nullptr;
}

} // namespace

void RowFacts::dropRepeats()
{
    // Held ids that repeat can't follow a change: they are read again when
    // next asked for.
    if (m_indexRepeats)
        m_index.reset();
    if (m_bubblesRepeat)
        m_bubbles.reset();
    m_indexRepeats = false;
    m_bubblesRepeat = false;
}

void RowFacts::reset(const QList<ChatRow>& rows)
{
    m_index.reset();
    m_bubbles.reset();
    m_indexRepeats = false;
    m_bubblesRepeat = false;
    m_openers.clear();
    m_roots.clear();
    const ChatRow* const all = rows.constData();
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (const ChatRow::Thread* opener = all[i].get<ChatRow::Thread>()) {
            m_openers.append(i);
            m_roots.insert(opener->rootId);
        }
    }
    m_countsRead = false;
}

void RowFacts::forgetRow(const ChatRow& row, qsizetype at)
{
    if (m_index) {
        const auto it = m_index->constFind(row.id());
        if (it != m_index->cend() && *it == at)
            m_index->erase(it);
    }
    if (const QString* id = bubbleIdOf(row)) {
        if (m_bubbles)
            m_bubbles->remove(*id);
        if (m_roots.contains(*id))
            m_countsRead = false;
    }
}

void RowFacts::learnRow(const ChatRow& row, qsizetype at)
{
    if (m_index) {
        // A repeated id: the index is read again when next asked.
        if (m_index->contains(row.id()))
            m_index.reset();
        else
            m_index->insert(row.id(), at);
    }
    if (const QString* id = bubbleIdOf(row)) {
        if (m_bubbles) {
            if (m_bubbles->contains(*id))
                m_bubbles.reset();
            else
                m_bubbles->insert(*id);
        }
        if (m_roots.contains(*id))
            m_countsRead = false;
    }
}

void RowFacts::shiftFrom(const QList<ChatRow>& rows, qsizetype from, qsizetype by)
{
    if (!m_index)
        return;
    const ChatRow* const all = rows.constData();
    for (qsizetype i = from; i < rows.size(); ++i)
        (*m_index)[all[i].id()] = i + by;
}

void RowFacts::inserted(const QList<ChatRow>& rows, qsizetype first, qsizetype count)
{
    dropRepeats();
    shiftFrom(rows, first + count, 0);
    QList<qsizetype> openers;
    const auto cut = std::lower_bound(m_openers.begin(), m_openers.end(), first);
    for (auto it = cut; it != m_openers.end(); ++it)
        *it += count;
    for (qsizetype i = first; i < first + count; ++i) {
        const ChatRow& row = rows[i];
        learnRow(row, i);
        if (const ChatRow::Thread* opener = row.get<ChatRow::Thread>()) {
            openers.append(i);
            m_roots.insert(opener->rootId);
            m_countsRead = false;
        }
    }
    if (!openers.isEmpty()) {
        const qsizetype at = std::lower_bound(m_openers.cbegin(), m_openers.cend(), first) - m_openers.cbegin();
        m_openers.insert(at, openers.size(), 0);
        std::copy(openers.cbegin(), openers.cend(), m_openers.begin() + at);
    }
}

void RowFacts::removing(const QList<ChatRow>& rows, qsizetype first, qsizetype count)
{
    dropRepeats();
    for (qsizetype i = first; i < first + count; ++i)
        forgetRow(rows[i], i);
    shiftFrom(rows, first + count, -count);
    const auto from = std::lower_bound(m_openers.begin(), m_openers.end(), first);
    const auto to = std::lower_bound(from, m_openers.end(), first + count);
    if (from != to) {
        m_openers.erase(from, to);
        m_countsRead = false;
    }
    for (auto it = std::lower_bound(m_openers.begin(), m_openers.end(), first); it != m_openers.end(); ++it)
        *it -= count;
    if (!m_countsRead) {
        // The roots of the openers that stay; the rows still stand where
        // they stood before the removal.
        m_roots.clear();
        for (const qsizetype at : std::as_const(m_openers)) {
            const qsizetype old = at >= first ? at + count : at;
            m_roots.insert(rows[old].get<ChatRow::Thread>()->rootId);
        }
    }
}

void RowFacts::replaced(const QList<ChatRow>& rows, qsizetype at, const ChatRow& before)
{
    const ChatRow& after = rows[at];
    // A row patched in place (a streaming bubble) keeps its id and case:
    // nothing here changes.
    if (before.id() != after.id() || before.is<Bubble>() != after.is<Bubble>()) {
        dropRepeats();
        forgetRow(before, at);
        learnRow(after, at);
    }
    const bool wasOpener = before.is<ChatRow::Thread>();
    const bool isOpener = after.is<ChatRow::Thread>();
    if (!wasOpener && !isOpener)
        return;
    const auto it = std::lower_bound(m_openers.begin(), m_openers.end(), at);
    if (wasOpener && !isOpener)
        m_openers.erase(it);
    else if (!wasOpener)
        m_openers.insert(it, at);
    m_roots.clear();
    for (const qsizetype opener : std::as_const(m_openers))
        m_roots.insert(rows[opener].get<ChatRow::Thread>()->rootId);
    m_countsRead = false;
}

qsizetype RowFacts::indexOf(const QList<ChatRow>& rows, const QString& id) const
{
    // The rows asked about while a chat changes stand at its end: they are
    // looked for there before every row is read into the index.
    if (!m_index) {
        const ChatRow* const all = rows.constData();
        for (qsizetype i = rows.size() - 1; i >= 0 && i >= rows.size() - nearEnd; --i)
            if (all[i].id() == id)
                return i;
    }
    if (!m_index) {
        QHash<QString, qsizetype> index;
        index.reserve(rows.size());
        bool repeats = false;
        const ChatRow* const all = rows.constData();
        for (qsizetype i = 0; i < rows.size(); ++i) {
            const auto it = index.find(all[i].id());
            if (it == index.end()) {
                index.insert(all[i].id(), i);
            } else {
                *it = i;
                repeats = true;
            }
        }
        m_index = std::move(index);
        m_indexRepeats = repeats;
    }
    return m_index->value(id, -1);
}

const QSet<QString>& RowFacts::bubbleIds(const QList<ChatRow>& rows) const
{
    if (!m_bubbles) {
        QSet<QString> ids;
        bool repeats = false;
        for (const ChatRow& row : rows) {
            if (const QString* id = bubbleIdOf(row)) {
                if (ids.contains(*id))
                    repeats = true;
                else
                    ids.insert(*id);
            }
        }
        m_bubbles = std::move(ids);
        m_bubblesRepeat = repeats;
    }
    return *m_bubbles;
}

bool RowFacts::isBubble(const QList<ChatRow>& rows, const QString& id, qsizetype before) const
{
    // An opener follows its root row, nearly always.
    if (before > 0)
        if (const QString* above = bubbleIdOf(rows[before - 1]); above && *above == id)
            return true;
    return bubbleIds(rows).contains(id);
}

const QHash<QString, qint64>& RowFacts::threadCounts(const QList<ChatRow>& rows) const
{
    if (!m_countsRead) {
        m_counts.clear();
        for (const qsizetype at : m_openers) {
            const ChatRow::Thread* opener = rows[at].get<ChatRow::Thread>();
            if (!m_counts.contains(opener->rootId) && isBubble(rows, opener->rootId, at))
                m_counts.insert(opener->rootId, opener->count);
        }
        m_countsRead = true;
    }
    return m_counts;
}

} // namespace pelmar
