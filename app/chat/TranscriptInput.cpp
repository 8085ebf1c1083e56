#include "app/chat/TranscriptView.h"

#include "app/chat/private/KeptBands.h"
#include "app/chat/private/TimePeek.h"
#include "app/render/TranscriptSelection.h"
#include "app/ui/Theme.h"

#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QHideEvent>
#include <QLineF>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QScrollBar>
#include <QShowEvent>
#include <QToolTip>
#include <QWheelEvent>

#include <algorithm>

// The transcript's events and the pointer over its painted rows: hover,
// cursor, tooltips, clicks and the drag that chooses text.

namespace pelmar {

namespace {

// Wheel notches move three lines of 20 pt.
constexpr double transcriptWheelNotch = 60;

} // namespace

// --- Events -----------------------------------------------------------------

// A press and a drag of 3 pt or more over the rows chooses text across
// messages; a click without a drag ends the selection. Rows with controls
// keep their own clicks.
void TranscriptView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    m_press = wordsPoint(event->position());
    m_dragging = false;
    event->accept();
}

void TranscriptView::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_press || !(event->buttons() & Qt::LeftButton)) {
        QAbstractScrollArea::mouseMoveEvent(event);
        return;
    }
    const QPointF now = wordsPoint(event->position());
    if (!m_dragging && QLineF(*m_press, now).length() < m_theme.look().pt(3))
        return;
    m_dragging = true;
    m_selection->drag(*m_press, now);
    event->accept();
}

void TranscriptView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_press) {
        QAbstractScrollArea::mouseReleaseEvent(event);
        return;
    }
    if (!m_dragging)
        m_selection->clear();
    m_press.reset();
    m_dragging = false;
    event->accept();
}

void TranscriptView::showEvent(QShowEvent* event)
{
    QAbstractScrollArea::showEvent(event);
    if (!std::exchange(m_everShown, true))
        relayout();
}

void TranscriptView::hideEvent(QHideEvent* event)
{
    QAbstractScrollArea::hideEvent(event);
    m_kept->drop();
    // Leaving the chat ends its selection; a minimised window keeps it.
    if (!event->spontaneous())
        m_selection->clear();
}

void TranscriptView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    relayout();
}

void TranscriptView::scrollContentsBy(int, int)
{
    // The view places everything itself from `m_top`.
}

bool TranscriptView::viewportEvent(QEvent* event)
{
    if (rowPointerEvent(event))
        return true;
    if (event->type() == QEvent::Wheel) {
        wheelEvent(static_cast<QWheelEvent*>(event));
        return true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

void TranscriptView::wheelEvent(QWheelEvent* event)
{
    const Look& look = m_theme.look();
    m_phase = event->phase();
    double dy = 0;
    if (!event->pixelDelta().isNull())
        dy = event->pixelDelta().y();
    else
        dy = event->angleDelta().y() / 120.0 * look.pt(transcriptWheelNotch);
    if (dy == 0) {
        event->ignore();
        return;
    }
    event->accept();
    scrollByUser(-dy);
}

// --- Pointer over painted rows -----------------------------------------------

std::optional<std::pair<qsizetype, QRectF>> TranscriptView::paintedRowAt(QPointF point)
{
    if (m_rows.isEmpty())
        return std::nullopt;
    const Look& look = m_theme.look();
    const double y = m_top + point.y() - topInset();
    if (y < 0 || y >= m_heights.total())
        return std::nullopt;
    const qsizetype index = m_heights.rowAt(y);
    if (index < 0 || index >= m_rows.size())
        return std::nullopt;
    const ChatRow& row = std::as_const(m_rows)[index];
    if (m_kinds.kind(row).hasWidget())
        return std::nullopt;
    const RowLayout* layout = layoutFor(index);
    if (!layout)
        return std::nullopt;
    const double width = contentWidthPx();
    const double w = layout->contentWidth();
    double x = gutterPx();
    const TranscriptRow::Placement place = TranscriptRow::placement(row);
    if (place == TranscriptRow::Placement::centre)
        x += (width - w) / 2;
    else if (place == TranscriptRow::Placement::trailing)
        x += width - w;
    if (row.side() == ChatRow::Side::person())
        x -= look.pt(m_peek->shown());
    const double top = topInset() + rowTop(index) - m_top + look.pt(TranscriptRow::outerSpace);
    return std::pair{index, QRectF(x, top, w, layout->height())};
}

const RowLayout* TranscriptView::rowLayout(const QString& rowId)
{
    const qsizetype index = indexOf(rowId);
    return index < 0 ? nullptr : layoutFor(index);
}

std::optional<QRectF> TranscriptView::rowContentRect(const QString& rowId)
{
    const std::optional<QRectF> row = rowRect(rowId);
    if (!row)
        return std::nullopt;
    const auto at = paintedRowAt(QPointF(row->center().x(), row->top() + 1));
    if (!at || std::as_const(m_rows)[at->first].id() != rowId)
        return std::nullopt;
    return at->second;
}

void TranscriptView::leaveRow()
{
    if (m_pointerRow.isEmpty())
        return;
    const QString id = std::exchange(m_pointerRow, QString());
    const auto it = m_layouts.find(id);
    if (it != m_layouts.end() && it->layout->hover(std::nullopt, RowPointer{*m_host, viewport(), QRectF()}))
        viewport()->update();
    viewport()->unsetCursor();
}

bool TranscriptView::rowPointerEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const auto at = paintedRowAt(mouse->position());
        const QString id = at ? std::as_const(m_rows)[at->first].id() : QString();
        if (id != m_pointerRow)
            leaveRow();
        if (!at)
            return false;
        m_pointerRow = id;
        RowLayout* layout = m_layouts.value(id).layout.get();
        if (!layout)
            return false;
        const QPointF local = mouse->position() - at->second.topLeft();
        if (layout->hover(local, RowPointer{*m_host, viewport(), at->second}))
            viewport()->update();
        viewport()->setCursor(layout->cursor(local));
        return false;
    }
    case QEvent::Leave:
        leaveRow();
        return false;
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        m_pressRow.clear();
        if (mouse->button() != Qt::LeftButton)
            return false;
        const auto at = paintedRowAt(mouse->position());
        if (!at)
            return false;
        RowLayout* layout = m_layouts.value(std::as_const(m_rows)[at->first].id()).layout.get();
        const QPointF local = mouse->position() - at->second.topLeft();
        if (!layout || !layout->takesPress(local))
            return false;
        m_pressRow = std::as_const(m_rows)[at->first].id();
        m_pressPoint = local;
        return true;
    }
    case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton || m_pressRow.isEmpty())
            return false;
        const QString pressed = std::exchange(m_pressRow, QString());
        const auto at = paintedRowAt(mouse->position());
        if (!at || std::as_const(m_rows)[at->first].id() != pressed)
            return true;
        RowLayout* layout = m_layouts.value(pressed).layout.get();
        if (!layout)
            return true;
        const QPointF local = mouse->position() - at->second.topLeft();
        switch (layout->click(local, RowPointer{*m_host, viewport(), at->second})) {
        case RowClick::ignored:
        case RowClick::handled:
            break;
        case RowClick::repaint:
            viewport()->update();
            break;
        case RowClick::relayout:
            m_host->relayoutRow(pressed);
            break;
        }
        return true;
    }
    case QEvent::ContextMenu: {
        auto* menu = static_cast<QContextMenuEvent*>(event);
        const auto at = paintedRowAt(menu->pos());
        if (!at)
            return false;
        RowLayout* layout = m_layouts.value(std::as_const(m_rows)[at->first].id()).layout.get();
        return layout && layout->contextMenu(menu->pos() - at->second.topLeft(),
                                             RowPointer{*m_host, viewport(), at->second}, menu->globalPos());
    }
    case QEvent::ToolTip: {
        auto* help = static_cast<QHelpEvent*>(event);
        const auto at = paintedRowAt(help->pos());
        QString tip;
        if (at) {
            if (const RowLayout* layout = m_layouts.value(std::as_const(m_rows)[at->first].id()).layout.get())
                tip = layout->toolTip(help->pos() - at->second.topLeft());
        }
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tip, viewport());
        return true;
    }
    default:
        return false;
    }
}

} // namespace pelmar
