#pragma once

#include "core/transcript/ChatRow.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace pelmar {

// What a transcript derives from all of its rows, kept up to date by each
// change's range instead of being read again from every row: where a row
// stands by id (the last row with the id), the ids of the bubbles, and the
// reply counts of the threads whose opener folds into a root bubble (the
// first opener of each root). The index and the bubble ids are made on
// first use, so a chat opens without reading all of its rows (and a long
// chat's rows near its end are looked for there first); thread openers are
// few and found in one cheap pass. The bubbles' ids are kept as their
// seeded hashes, a word each: an id is a bubble's when its hash is one of
// them. Each call takes the rows as they stand after the change (before
// it, for `removing`).
class RowFacts {
public:
    void reset(const QList<ChatRow>& rows);
    // `count` rows now stand at `first`.
    void inserted(const QList<ChatRow>& rows, qsizetype first, qsizetype count);
    // The `count` rows at `first` are about to go.
    void removing(const QList<ChatRow>& rows, qsizetype first, qsizetype count);
    // The row at `at` took the place of `before`.
    void replaced(const QList<ChatRow>& rows, qsizetype at, const ChatRow& before);

    // The index of the last row with the id, or -1.
    qsizetype indexOf(const QList<ChatRow>& rows, const QString& id) const;
    // Whether a bubble of the rows has the id; `near`, when given, is a row
    // near which it likely stands.
    bool showsBubble(const QList<ChatRow>& rows, const QString& id, qsizetype near = -1) const;
    const QHash<QString, qint64>& threadCounts(const QList<ChatRow>& rows) const;

private:
    void dropRepeats();
    void forgetRow(const ChatRow& row, qsizetype at);
    void learnRow(const ChatRow& row, qsizetype at);
    void shiftFrom(const QList<ChatRow>& rows, qsizetype from, qsizetype by);
    bool isBubble(const QList<ChatRow>& rows, const QString& id, qsizetype before) const;

    // Each kept only while every id it holds is held once; a repeat drops
    // it and the next use reads the rows again.
    mutable std::optional<QHash<QString, qsizetype>> m_index;
    const QSet<size_t>& bubbleHashes(const QList<ChatRow>& rows) const;

    mutable std::optional<QSet<size_t>> m_bubbles;
    mutable bool m_indexRepeats = false;
    mutable bool m_bubblesRepeat = false;
    // The thread openers' rows, in order, and their roots.
    QList<qsizetype> m_openers;
    QSet<QString> m_roots;
    mutable QHash<QString, qint64> m_counts;
    mutable bool m_countsRead = false;
};

} // namespace pelmar
