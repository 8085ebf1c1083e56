#include "app/chat/RowFacts.h"

#include <algorithm>

namespace pelmar {

namespace {

// In a long list, how many rows from the end (or around a row) an id is
// looked for before every row is read.
constexpr qsizetype nearby = 32;
constexpr qsizetype longList = 4 * nearby;

const QString* bubbleIdOf(const ChatRow& row)
{
    const Bubble* bubble = row.get<Bubble>();
    return bubble ? &bubble->id : nullptr;
}

size_t hashOf(QStringView id)
{
    return qHash(id, QHashSeed::globalSeed());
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
            m_bubbles->remove(hashOf(*id));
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
            const size_t hash = hashOf(*id);
            if (m_bubbles->contains(hash))
                m_bubbles.reset();
            else
                m_bubbles->insert(hash);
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
    // The rows asked about while a long chat changes stand at its end: they
    // are looked for there before every row is read into the index.
    if (!m_index && rows.size() > longList) {
        const ChatRow* const all = rows.constData();
        for (qsizetype i = rows.size() - 1; i >= rows.size() - nearby; --i)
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

const QSet<size_t>& RowFacts::bubbleHashes(const QList<ChatRow>& rows) const
{
    if (!m_bubbles) {
        // A long chat's ids lie scattered over the heap: each is asked for
        // some rows ahead, so that the hashing seldom waits on memory.
        constexpr qsizetype ahead = 12;
        const ChatRow* const all = rows.constData();
        QSet<size_t> hashes;
        bool repeats = false;
        for (qsizetype i = 0; i < rows.size(); ++i) {
            if (i + ahead < rows.size())
                if (const QString* next = bubbleIdOf(all[i + ahead]))
                    __builtin_prefetch(next->constData());
            if (const QString* id = bubbleIdOf(all[i])) {
                const size_t hash = hashOf(*id);
                if (hashes.contains(hash))
                    repeats = true;
                else
                    hashes.insert(hash);
            }
        }
        m_bubbles = std::move(hashes);
        m_bubblesRepeat = repeats;
    }
    return *m_bubbles;
}

bool RowFacts::showsBubble(const QList<ChatRow>& rows, const QString& id, qsizetype near) const
{
    // In a long chat a quote's bubble nearly always stands a few rows above
    // the reply: it is looked for there before every bubble is read.
    if (!m_bubbles && near >= 0 && rows.size() > longList) {
        const ChatRow* const all = rows.constData();
        for (qsizetype i = std::min(near, rows.size() - 1); i >= 0 && i >= near - nearby; --i)
            if (const QString* bubble = bubbleIdOf(all[i]); bubble && *bubble == id)
                return true;
    }
    return bubbleHashes(rows).contains(hashOf(id));
}

bool RowFacts::isBubble(const QList<ChatRow>& rows, const QString& id, qsizetype before) const
{
    // An opener follows its root row, nearly always.
    if (before > 0)
        if (const QString* above = bubbleIdOf(rows[before - 1]); above && *above == id)
            return true;
    return bubbleHashes(rows).contains(hashOf(id));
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
