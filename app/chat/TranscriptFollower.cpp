#include "app/chat/private/TranscriptFollower.h"

#include "app/chat/private/TranscriptLayouts.h"
#include "app/chat/private/TranscriptPainter.h"
#include "app/chat/private/TranscriptScroller.h"

#include <QSet>

namespace pelmar {

TranscriptFollower::TranscriptFollower(TranscriptLayouts& rows, TranscriptPainter& painter,
                                       const TranscriptScroller& scroll, Reads reads, Asks asks)
    : m_layouts(rows), m_painter(painter), m_scroll(scroll), m_reads(std::move(reads)), m_asks(std::move(asks))
{
}

void TranscriptFollower::noteBaseline()
{
    if (m_arrivalsNoted)
        return;
    m_arrivalsNoted = true;
    m_arrivalsBrought.clear();
    m_arrivals.note(m_layouts.rows(), {}, m_reads.key(), m_scroll.pinned(), m_scroll.secondsSince(0));
}

void TranscriptFollower::reload()
{
    m_layouts.relaidAll();
    const QList<ChatRow>& rows = m_layouts.rows();
    const QString oldLast = rows.isEmpty() ? QString() : rows.constLast().id();
    const QString key = m_reads.key();
    const bool sameChat = key == m_rowsKey;
    if (!sameChat) {
        // The row under the pointer goes with the list it was in, though
        // the next may show it too (a thread shows its first message).
        m_asks.chatChanged();
        // Another chat or thread: its rows count as seen once it changes.
        m_rowsKey = key;
        m_arrivals.restart();
        m_arrivalsNoted = false;
    } else if (!rows.isEmpty()) {
        noteBaseline();
    }
    m_seriesLast.reset();
    m_seriesIdsChanged = false;
    m_painter.patch().reset();
    const QHash<QString, qint64> countsBefore = m_layouts.threadCounts();
    if (sameChat)
        m_asks.changing();
    m_layouts.assign(m_reads.rows());
    // Read again whole: any of them may be new to the arrivals.
    m_arrivalsBrought.clear();
    if (sameChat && m_arrivalsNoted) {
        m_arrivalsBrought.reserve(rows.size());
        for (const ChatRow& row : rows)
            m_arrivalsBrought.append(row.id());
    }
    m_layouts.dropRecounted(countsBefore);
    m_asks.derived();
    m_layouts.guessAll();
    m_asks.arrived(!sameChat);
    finish(oldLast, sameChat && m_arrivalsNoted);
}

// The store announces a rebuild as a series of changes after its list is
// already the new one: the view's own rows and heights follow each change
// in place, rows taken from the store's list by the change's range, and the
// series ends once the two lists line up again.
void TranscriptFollower::follow(const RowsChange& change)
{
    // The rows are changed in place below.
    m_asks.changing();
    TranscriptLayouts& layouts = m_layouts;
    const QHash<QString, qint64> countsBefore = layouts.threadCounts();
    const QList<ChatRow> fresh = m_reads.rows();
    const qsizetype held = layouts.size();
    bool ok = change.first >= 0 && change.count >= 0 && layouts.heights().size() == held;
    const QString last = held ? layouts.rows().constLast().id() : QString();
    switch (change.kind) {
    case RowsChange::Kind::inserted:
        ok = ok && change.first <= held && change.first + change.count <= fresh.size();
        if (ok && change.count > 0) {
            noteBaseline();
            if (!m_seriesLast)
                m_seriesLast = last;
            layouts.insert(change.first, fresh, change.count);
            for (qsizetype i = change.first; i < change.first + change.count; ++i)
                m_arrivalsBrought.append(layouts.at(i).id());
            m_seriesIdsChanged = true;
        }
        break;
    case RowsChange::Kind::removed:
        ok = ok && change.first + change.count <= held;
        if (ok && change.count > 0) {
            noteBaseline();
            if (!m_seriesLast)
                m_seriesLast = last;
            layouts.remove(change.first, change.count);
            m_seriesIdsChanged = true;
        }
        break;
    case RowsChange::Kind::replaced:
        ok = ok && change.first < held && change.first < fresh.size();
        if (ok) {
            const qsizetype at = change.first;
            const QString& before = layouts.at(at).id();
            const bool same = before == fresh[at].id();
            if (!same) {
                noteBaseline();
                m_seriesIdsChanged = true;
                m_arrivalsBrought.append(fresh[at].id());
            }
            if (!m_seriesLast)
                m_seriesLast = last;
            layouts.keepBefore(before, same);
            layouts.replace(at, fresh[at]);
            m_replaced.append(at);
        }
        break;
    case RowsChange::Kind::reset:
        ok = false;
        break;
    }
    if (!ok) {
        m_replaced.clear();
        layouts.takeUnchanged({});
        reload();
        return;
    }
    if (layouts.size() != fresh.size())
        return;
    for (const QString& root : layouts.dropRecounted(countsBefore)) {
        if (const qsizetype at = layouts.indexOf(root); at >= 0 && !m_replaced.contains(at))
            m_replaced.append(at);
    }
    const QString oldLast = m_seriesLast.value_or(last);
    const bool idsChanged = std::exchange(m_seriesIdsChanged, false);
    m_seriesLast.reset();
    m_asks.derived();
    const QList<qsizetype> replaced = std::exchange(m_replaced, {});
    VirtualRows& heights = layouts.heights();
    // One row patched alone: it is the only one painted again unless more
    // moves.
    if (replaced.size() == 1 && !idsChanged) {
        const qsizetype at = replaced.constFirst();
        m_painter.setPatch({at, m_scroll.top(), m_scroll.rowTop(at), heights.height(at), 0, 0, heights.changes()});
    }
    for (const qsizetype at : replaced) {
        const bool wasMeasured = heights.measured(at);
        heights.setEstimate(at, layouts.heightFor(at));
        if (wasMeasured)
            layouts.layoutFor(at);
    }
    // The part of the row that paints as before is left as it is.
    std::optional<TranscriptPainter::Patch>& patch = m_painter.patch();
    const double unchanged = layouts.takeUnchanged(patch ? layouts.at(patch->row).id() : QString());
    if (patch) {
        patch->changes = heights.changes();
        patch->unchanged = unchanged;
    }
    m_asks.arrived(false);
    finish(oldLast, idsChanged);
}

void TranscriptFollower::finish(const QString& oldLast, bool idsChanged)
{
    const double now = m_scroll.secondsSince(0);
    if (idsChanged) {
        const QSet<QString> entering = m_arrivals.note(m_layouts.rows(), std::exchange(m_arrivalsBrought, {}),
                                                       m_reads.key(), m_scroll.pinned(), now);
        m_painter.enter(entering, now, [this](const QString& id) {
            const qsizetype index = m_layouts.indexOf(id);
            return index >= 0 && TranscriptRow::enters(m_layouts.at(index));
        });
    }
    m_painter.forgetEntered(now);
    m_asks.changed(oldLast);
}

} // namespace pelmar
