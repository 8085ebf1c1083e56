#include "app/chat/TranscriptView.h"

#include "app/chat/private/TranscriptLayouts.h"
#include "app/chat/private/TranscriptScroller.h"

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
    m_press = m_scroll->columnPoint(event->position());
    m_dragging = false;
    event->accept();
}

void TranscriptView::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_press || !(event->buttons() & Qt::LeftButton)) {
        QAbstractScrollArea::mouseMoveEvent(event);
        return;
    }
    const QPointF now = m_scroll->columnPoint(event->position());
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
    // The view places everything itself from `m_scroll->top()`.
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
    m_scroll->setPhase(event->phase());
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
    if (m_layouts->rows().isEmpty())
        return std::nullopt;
    const Look& look = m_theme.look();
    const double y = m_scroll->top() + point.y() - topInset();
    if (y < 0 || y >= m_layouts->heights().total())
        return std::nullopt;
    const qsizetype index = m_layouts->heights().rowAt(y);
    if (index < 0 || index >= m_layouts->size())
        return std::nullopt;
    const ChatRow& row = m_layouts->at(index);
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
    const double top = topInset() + rowTop(index) - m_scroll->top() + look.pt(TranscriptRow::outerSpace);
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
    if (!at || m_layouts->at(at->first).id() != rowId)
        return std::nullopt;
    return at->second;
}

void TranscriptView::leaveRow()
{
    if (m_pointerRow.isEmpty())
        return;
    const QString id = std::exchange(m_pointerRow, QString());
    RowLayout* layout = m_layouts->layoutOf(id);
    if (layout && layout->hover(std::nullopt, RowPointer{*m_host, viewport(), QRectF()}))
        viewport()->update();
    viewport()->unsetCursor();
}

bool TranscriptView::rowPointerEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const auto at = paintedRowAt(mouse->position());
        const QString id = at ? m_layouts->at(at->first).id() : QString();
        if (id != m_pointerRow)
            leaveRow();
        if (!at)
            return false;
        m_pointerRow = id;
        RowLayout* layout = m_layouts->layoutOf(id);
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
        RowLayout* layout = m_layouts->layoutOf(m_layouts->at(at->first).id());
        const QPointF local = mouse->position() - at->second.topLeft();
        if (!layout || !layout->takesPress(local))
            return false;
        m_pressRow = m_layouts->at(at->first).id();
        m_pressPoint = local;
        return true;
    }
    case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton || m_pressRow.isEmpty())
            return false;
        const QString pressed = std::exchange(m_pressRow, QString());
        const auto at = paintedRowAt(mouse->position());
        if (!at || m_layouts->at(at->first).id() != pressed)
            return true;
        RowLayout* layout = m_layouts->layoutOf(pressed);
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
        RowLayout* layout = m_layouts->layoutOf(m_layouts->at(at->first).id());
        return layout && layout->contextMenu(menu->pos() - at->second.topLeft(),
                                             RowPointer{*m_host, viewport(), at->second}, menu->globalPos());
    }
    case QEvent::ToolTip: {
        auto* help = static_cast<QHelpEvent*>(event);
        const auto at = paintedRowAt(help->pos());
        QString tip;
        if (at) {
            if (const RowLayout* layout = m_layouts->layoutOf(m_layouts->at(at->first).id()))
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
