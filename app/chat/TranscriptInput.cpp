/*
 * Turns mouse events over the viewport into a text selection and into calls on the row layouts
 * under the pointer. One path, through mousePress, mouseMove and mouseRelease, keeps the press
 * point and hands a drag to the selection. The other, pointerEvent, finds the painted row with
 * paintedRowAt, makes the point local to that row's rectangle and lets its RowLayout answer.
 * Between events the hovered and the pressed row are held by id, not by index, so rows that come
 * or go meanwhile can't make them mean another row.
 */
#include "app/chat/private/TranscriptInput.h"

#include "app/chat/private/TranscriptLayouts.h"
#include "app/chat/private/TranscriptScroller.h"
#include "app/render/TranscriptSelection.h"
#include "app/ui/Theme.h"

#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QLineF>
#include <QMouseEvent>
#include <QToolTip>
#include <QWidget>

#include <algorithm>

// The transcript's pointer over its painted rows: hover, cursor, tooltips,
// clicks and the drag that chooses text. The keyboard is in
// TranscriptKeys.cpp.

namespace pelmar {

TranscriptInput::TranscriptInput(QWidget& view, QWidget& viewport, Theme& theme, RowHost& host,
                                 TranscriptLayouts& rows, TranscriptScroller& scroll,
                                 const TranscriptWidgets& widgets, TranscriptSelection& selection, Reads reads,
                                 Asks asks)
    : m_view(view), m_viewport(viewport), m_theme(theme), m_host(host), m_layouts(rows), m_scroll(scroll),
      m_widgets(widgets), m_selection(selection), m_reads(std::move(reads)), m_asks(std::move(asks))
{
    // The connection ends with the view, its context object, but the handler uses this object,
    // which has to live as long.
    followKeyboardIntoRows();
}

// --- Events -----------------------------------------------------------------

// A press and a drag of 3 pt or more over the rows chooses text across
// messages; a click without a drag ends the selection. Rows with controls
// keep their own clicks.
bool TranscriptInput::mousePress(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return false;
    m_press = m_scroll.columnPoint(event->position());
    m_dragging = false;
    event->accept();
    return true;
}

bool TranscriptInput::mouseMove(QMouseEvent* event)
{
    // A move event names no button of its own, so the held one is read from buttons().
    if (!m_press || !(event->buttons() & Qt::LeftButton))
        return false;
    const QPointF now = m_scroll.columnPoint(event->position());
    // Once the drag has begun the distance is no longer asked, so coming back close to the press
    // still shrinks the selection.
    if (!m_dragging && QLineF(*m_press, now).length() < m_theme.look().pt(3))
        return true;
    m_dragging = true;
    m_selection.drag(*m_press, now);
    event->accept();
    return true;
}

bool TranscriptInput::mouseRelease(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_press)
        return false;
    if (!m_dragging)
        m_selection.clear();
    m_press.reset();
    m_dragging = false;
    event->accept();
    return true;
}

// --- Pointer over painted rows -----------------------------------------------

std::optional<std::pair<qsizetype, QRectF>> TranscriptInput::paintedRowAt(QPointF point)
{
    if (m_layouts.rows().isEmpty())
        return std::nullopt;
    const Look& look = m_theme.look();
    // From the viewport to the list's own height: scrolled to 500 under an inset of 40, a point at
    // 100 is at 560 in the list. Unscrolled, a point at 30 gives -10 and hits no row.
    const double y = m_scroll.top() + point.y() - m_scroll.topInset();
    if (y < 0 || y >= m_layouts.heights().total())
        return std::nullopt;
    const qsizetype index = m_layouts.heights().rowAt(y);
    if (index < 0 || index >= m_layouts.size())
        return std::nullopt;
    const ChatRow& row = m_layouts.at(index);
    if (m_layouts.kinds().kind(row).hasWidget())
        return std::nullopt;
    // May lay the row out and so change its measured height; the row's top is read only after
    // this. A folded thread opener has no layout and ends here.
    const RowLayout* layout = m_layouts.layoutFor(index);
    if (!layout)
        return std::nullopt;
    const double width = m_scroll.contentWidth();
    const double w = layout->contentWidth();
    double x = m_scroll.gutter();
    // In a column of 600 a layout 200 wide starts 200 in when centred and 400 in when trailing.
    const TranscriptRow::Placement place = TranscriptRow::placement(row);
    if (place == TranscriptRow::Placement::centre)
        x += (width - w) / 2;
    else if (place == TranscriptRow::Placement::trailing)
        x += width - w;
    if (row.side() == ChatRow::Side::person())
        x -= look.pt(m_reads.peek());
    // The way back from list to viewport, plus the space above the content. The point itself is
    // not tested against this rectangle, so a caller's local point may be negative or beyond its
    // size.
    const double top = m_scroll.topInset() + m_scroll.rowTop(index) - m_scroll.top() + look.pt(TranscriptRow::outerSpace);
    return std::pair{index, QRectF(x, top, w, layout->height())};
}

std::optional<QRectF> TranscriptInput::rowContentRect(const QString& rowId)
{
    const std::optional<QRectF> row = m_scroll.rowRect(rowId);
    if (!row)
        return std::nullopt;
    // Probes just under the row's top edge, at its middle. The id check refuses the answer when
    // that point belongs to a neighbour.
    const auto at = paintedRowAt(QPointF(row->center().x(), row->top() + 1));
    if (!at || m_layouts.at(at->first).id() != rowId)
        return std::nullopt;
    return at->second;
}

void TranscriptInput::leaveRow()
{
    if (m_pointerRow.isEmpty())
        return;
    // Cleared before the layout is told, so a nested call finds nothing left to leave. The layout
    // may have been released since; the cursor is unset all the same.
    const QString id = std::exchange(m_pointerRow, QString());
    RowLayout* layout = m_layouts.layoutOf(id);
    if (layout && layout->hover(std::nullopt, RowPointer{m_host, &m_viewport, QRectF()}))
        m_viewport.update();
    m_viewport.unsetCursor();
}

bool TranscriptInput::pointerEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const auto at = paintedRowAt(mouse->position());
        const QString id = at ? m_layouts.at(at->first).id() : QString();
        // Off the painted rows the id is empty, which also differs from the row last hovered, so
        // that row is left too.
        if (id != m_pointerRow)
            leaveRow();
        if (!at)
            return false;
        m_pointerRow = id;
        RowLayout* layout = m_layouts.layoutOf(id);
        if (!layout)
            return false;
        const QPointF local = mouse->position() - at->second.topLeft();
        if (layout->hover(local, RowPointer{m_host, &m_viewport, at->second}))
            m_viewport.update();
        m_viewport.setCursor(layout->cursor(local));
        return false;
    }
    case QEvent::Leave:
        leaveRow();
        return false;
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // Forgotten on a press of any button, so a release can only complete the press that came
        // just before it.
        m_pressRow.clear();
        if (mouse->button() != Qt::LeftButton)
            return false;
        const auto at = paintedRowAt(mouse->position());
        if (!at)
            return false;
        RowLayout* layout = m_layouts.layoutOf(m_layouts.at(at->first).id());
        const QPointF local = mouse->position() - at->second.topLeft();
        // A press the layout has no use for is reported as not taken, and its release will not be
        // either, since no pressed row is kept.
        if (!layout || !layout->takesPress(local))
            return false;
        m_pressRow = m_layouts.at(at->first).id();
        m_pressPoint = local;
        return true;
    }
    case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton || m_pressRow.isEmpty())
            return false;
        const QString pressed = std::exchange(m_pressRow, QString());
        const auto at = paintedRowAt(mouse->position());
        // A release elsewhere makes no click but is still consumed, because its press was.
        if (!at || m_layouts.at(at->first).id() != pressed)
            return true;
        RowLayout* layout = m_layouts.layoutOf(pressed);
        if (!layout)
            return true;
        const QPointF local = mouse->position() - at->second.topLeft();
        // The place clicked is where the button was released, not where it went down.
        switch (layout->click(local, RowPointer{m_host, &m_viewport, at->second})) {
        case RowClick::ignored:
        case RowClick::handled:
            break;
        case RowClick::repaint:
            m_viewport.update();
            break;
        case RowClick::relayout:
            m_host.relayoutRow(pressed);
            break;
        }
        return true;
    }
    case QEvent::ContextMenu: {
        auto* menu = static_cast<QContextMenuEvent*>(event);
        const auto at = paintedRowAt(menu->pos());
        if (!at)
            return false;
        RowLayout* layout = m_layouts.layoutOf(m_layouts.at(at->first).id());
        return layout && layout->contextMenu(menu->pos() - at->second.topLeft(),
                                             RowPointer{m_host, &m_viewport, at->second}, menu->globalPos());
    }
    case QEvent::ToolTip: {
        auto* help = static_cast<QHelpEvent*>(event);
        const auto at = paintedRowAt(help->pos());
        QString tip;
        if (at) {
            if (const RowLayout* layout = m_layouts.layoutOf(m_layouts.at(at->first).id()))
                tip = layout->toolTip(help->pos() - at->second.topLeft());
        }
        // An empty tip also takes down the one shown for an earlier place.
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tip, &m_viewport);
        return true;
    }
    default:
        return false;
    }
}

} // namespace pelmar
