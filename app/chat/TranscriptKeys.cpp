// The transcript's keyboard: the focused row, the keys that move and use
// it, and the ring it wears.

#include "app/chat/private/TranscriptInput.h"

#include "app/chat/BubbleRow.h"
#include "app/chat/private/TranscriptLayouts.h"
#include "app/chat/private/TranscriptScroller.h"
#include "app/chat/private/TranscriptWidgets.h"
#include "app/render/RowSpots.h"
#include "app/ui/FocusReturn.h"
#include "app/ui/FocusRing.h"
#include "app/ui/Look.h"
#include "app/ui/Theme.h"
#include "app/ui/list/ListKeys.h"
#include "app/ui/list/ListScroll.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QTimer>

namespace pelmar {

QList<qsizetype> TranscriptInput::rowsOnScreen() const
{
    QList<qsizetype> shown;
    if (m_layouts.rows().isEmpty())
        return shown;
    const double view = m_viewport.height();
    const double start = std::max(0.0, m_scroll.top() - m_scroll.topInset());
    for (qsizetype i = m_layouts.heights().rowAt(start); i < m_layouts.size(); ++i) {
        const double top = m_scroll.topInset() + m_scroll.rowTop(i) - m_scroll.top();
        if (top > view)
            break;
        const double height = m_layouts.heights().height(i);
        if (height <= 0 || top + height < 0)
            continue;
        shown.append(i);
    }
    return shown;
}

void TranscriptInput::setFocusRow(const QString& rowId)
{
    const qsizetype index = m_layouts.indexOf(rowId);
    if (index < 0)
        return;
    m_focusRow = rowId;
    // The row comes into view between the header and the composer, whole
    // when it fits.
    if (const std::optional<QRectF> rect = m_scroll.rowRect(rowId)) {
        if (const double by = ListScroll::revealBy(rect->top(), rect->bottom(), m_scroll.topInset(),
                                                   m_viewport.height() - m_scroll.bottomInset()))
            m_scroll.scrollByUser(by);
    }
    m_viewport.update();
    if (m_view.hasFocus())
        m_asks.tellFocus();
}

void TranscriptInput::stepFocusRow(ListKeys::Move move)
{
    const qsizetype index = m_layouts.indexOf(m_focusRow);
    const bool step = move == ListKeys::Move::previous || move == ListKeys::Move::next;
    if (index < 0 && step) {
        // From no row, the arrows start at the edge of what shows.
        const QList<qsizetype> shown = rowsOnScreen();
        if (shown.isEmpty())
            return;
        setFocusRow(m_layouts.at(move == ListKeys::Move::previous ? shown.last() : shown.first()).id());
        return;
    }
    // Rows of no height (a thread's opener folded into its root) are passed.
    const qsizetype to = ListKeys::target(move, index, m_layouts.size(),
                                          [this](qsizetype row) { return m_layouts.heights().height(row) > 0; });
    // Home and End bring the ring's row back into view even when it is
    // already on it.
    if (to >= 0 && (to != index || !step))
        setFocusRow(m_layouts.at(to).id());
}

void TranscriptInput::openRow(const QString& rowId)
{
    const qsizetype index = m_layouts.indexOf(rowId);
    if (index < 0)
        return;
    const ChatRow& row = m_layouts.at(index);
    if (const auto* bubble = row.get<Bubble>()) {
        // A message opens the thread of its replies, when it has any.
        for (const ChatRow& other : std::as_const(m_layouts.rows())) {
            if (const auto* thread = other.get<ChatRow::Thread>(); thread && thread->rootId == bubble->id) {
                m_asks.openThread(*bubble);
                return;
            }
        }
        return;
    }
    if (m_layouts.kinds().kind(row).hasWidget()) {
        // A widget read as a row (a call's record) opens as a press does.
        if (QWidget* widget = m_widgets.rowWidget(rowId); widget && !m_reads.spokenWidget(rowId).isEmpty())
            m_layouts.kinds().kind(row).pressWidget(widget);
        return;
    }
    // Any other painted row opens what its first clickable place opens.
    auto* layout = const_cast<RowLayout*>(m_layouts.layoutFor(index));
    auto* spotted = dynamic_cast<SpottedLayout*>(layout);
    if (!spotted || spotted->spots().isEmpty())
        return;
    const std::optional<QRectF> frame = rowContentRect(rowId);
    const RowClick result =
        spotted->click(spotted->spots().first().rect.center(), RowPointer{m_host, &m_viewport, frame.value_or(QRectF())});
    if (result != RowClick::ignored)
        m_viewport.update();
}

void TranscriptInput::clickSpot(const QString& rowId, qsizetype spot)
{
    const qsizetype index = m_layouts.indexOf(rowId);
    auto* spotted =
        index < 0 ? nullptr : const_cast<SpottedLayout*>(dynamic_cast<const SpottedLayout*>(m_layouts.layoutFor(index)));
    const std::optional<QRectF> frame = rowContentRect(rowId);
    if (!spotted || !frame || spot >= spotted->spots().size())
        return;
    spotted->click(spotted->spots()[spot].rect.center(), RowPointer{m_host, &m_viewport, *frame});
    m_viewport.update();
}

void TranscriptInput::showRowMenu(const QString& rowId)
{
    const qsizetype index = m_layouts.indexOf(rowId);
    const std::optional<QRectF> rect = m_scroll.rowRect(rowId);
    if (index < 0 || !rect)
        return;
    const ChatRow& row = m_layouts.at(index);
    const QPoint global = m_viewport.mapToGlobal(QPointF(rect->left() + rect->width() / 2, rect->top()).toPoint());
    if (const auto* bubble = row.get<Bubble>()) {
        m_asks.showMenu(*bubble, global, bubbleSpot(rowId));
        return;
    }
    if (m_layouts.kinds().kind(row).hasWidget())
        return;
    auto* layout = const_cast<RowLayout*>(m_layouts.layoutFor(index));
    const std::optional<QRectF> frame = rowContentRect(rowId);
    if (layout && frame)
        layout->contextMenu(frame->center() - frame->topLeft(), RowPointer{m_host, &m_viewport, *frame}, global);
}

QRect TranscriptInput::bubbleSpot(const QString& rowId)
{
    const std::optional<QRectF> frame = rowContentRect(rowId);
    const qsizetype index = m_layouts.indexOf(rowId);
    const auto* bubble = dynamic_cast<const BubbleLayout*>(index < 0 ? nullptr : m_layouts.layoutFor(index));
    if (!frame || !bubble)
        return {};
    return bubble->bubbleRect().translated(frame->topLeft()).toAlignedRect();
}

void TranscriptInput::followKeyboardIntoRows()
{
    QObject::connect(qApp, &QApplication::focusChanged, &m_view, [this](QWidget*, QWidget* now) {
        // The keyboard in a card: that card's row is the one to come back to.
        if (now && m_viewport.isAncestorOf(now)) {
            if (const QString row = m_widgets.rowHolding(now); !row.isEmpty())
                m_focusRow = row;
        }
        if (!now || !m_viewport.isAncestorOf(now) || !FocusRing::instance() || !FocusRing::instance()->keyboardMode())
            return;
        const QRect rect(now->mapTo(&m_viewport, QPoint(0, 0)), now->size());
        const double top = m_scroll.topInset();
        const double bottom = m_viewport.height() - m_scroll.bottomInset();
        if (rect.top() < top)
            m_scroll.scrollByUser(rect.top() - top);
        else if (rect.bottom() > bottom)
            m_scroll.scrollByUser(std::min(rect.bottom() - bottom, rect.top() - top));
    });
}

void TranscriptInput::paintFocusRow(QPainter& painter)
{
    if (m_focusRow.isEmpty() || !FocusRing::showsFor(&m_view))
        return;
    const std::optional<QRectF> rect = m_scroll.rowRect(m_focusRow);
    if (!rect)
        return;
    const Look& look = m_theme.look();
    // Around what the row shows, else the whole row.
    QRectF ring = rowContentRect(m_focusRow).value_or(*rect);
    if (const auto* bubble = dynamic_cast<const BubbleLayout*>(m_layouts.layoutFor(m_layouts.indexOf(m_focusRow)));
        bubble && !bubble->bubbleRect().isNull())
        ring = bubble->bubbleRect().translated(ring.topLeft());
    const qreal grow = look.pt(Look::focusRingGap + Look::focusRingWidth);
    look.paintFocusRing(painter, ring.adjusted(-grow, -grow, grow, grow), look.pt(14) + grow);
}

void TranscriptInput::focusIn()
{
    // The last row on screen (the latest message) when the row left kept
    // is gone from view.
    const QList<qsizetype> shown = rowsOnScreen();
    const qsizetype at = m_layouts.indexOf(m_focusRow);
    if ((at < 0 || !shown.contains(at)) && !shown.isEmpty())
        m_focusRow = m_layouts.at(shown.last()).id();
    m_viewport.update();
    // Told once the view's own focus has been told: a reader then rests on
    // the row, not on the list around it.
    QTimer::singleShot(0, &m_view, [this] {
        if (m_view.hasFocus() && !m_focusRow.isEmpty())
            m_asks.tellFocus();
    });
}

void TranscriptInput::focusOut()
{
    m_viewport.update();
    // A card is no longer the focused element.
    m_asks.tellFocus();
}

bool TranscriptInput::keyPress(QKeyEvent* event)
{
    const Qt::KeyboardModifiers held =
        event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    // The arrows step the ring; Home and End take it to the chat's first or
    // latest row.
    if (const ListKeys::Move move = ListKeys::of(*event); move != ListKeys::Move::none) {
        stepFocusRow(move);
        event->accept();
        return true;
    }
    if (held == Qt::NoModifier) {
        switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (!m_focusRow.isEmpty()) {
                openRow(m_focusRow);
                event->accept();
                return true;
            }
            break;
        case Qt::Key_Escape:
            // Nothing nearer took Escape: it leaves the thread, and the
            // keyboard goes to the chat's composer.
            if (m_asks.leaveThread()) {
                event->accept();
                return true;
            }
            break;
        default:
            break;
        }
    }
    if (held == Qt::ShiftModifier && event->key() == Qt::Key_F10 && !m_focusRow.isEmpty()) {
        showRowMenu(m_focusRow);
        event->accept();
        return true;
    }
    return false;
}

bool TranscriptInput::contextMenu(QContextMenuEvent* event)
{
    if (event->reason() == QContextMenuEvent::Keyboard && !m_focusRow.isEmpty()) {
        showRowMenu(m_focusRow);
        event->accept();
        return true;
    }
    return false;
}

QList<QWidget*> TranscriptInput::cardStops(QWidget* card)
{
    QList<QWidget*> stops;
    int guard = 0;
    for (QWidget* at = card->nextInFocusChain(); at && at != card && guard < 100000; at = at->nextInFocusChain(), ++guard) {
        if (card->isAncestorOf(at) && (at->focusPolicy() & Qt::TabFocus) && !at->focusProxy() && at->isEnabled()
            && at->isVisibleTo(card))
            stops.append(at);
    }
    return stops;
}

bool TranscriptInput::focusNextPrev(bool next)
{
    QWidget* focus = QApplication::focusWidget();
    if (focus == &m_view && next) {
        if (QWidget* card = m_widgets.rowWidget(m_focusRow)) {
            if (const QList<QWidget*> stops = cardStops(card); !stops.isEmpty()) {
                stops.first()->setFocus(Qt::TabFocusReason);
                return true;
            }
        }
    } else if (focus && m_viewport.isAncestorOf(focus)) {
        const QString row = m_widgets.rowHolding(focus);
        QWidget* card = m_widgets.rowWidget(row);
        if (card && !focus->isVisibleTo(card)) {
            // Its control went away under the keyboard: the row keeps it,
            // not the next field in some other card, nor the composer the
            // window gives a keyboard Qt moved on.
            setFocusRow(row);
            FocusReturn::noteReturning(&m_view);
            m_view.setFocus(Qt::OtherFocusReason);
            return true;
        }
        if (card && !next) {
            if (const QList<QWidget*> stops = cardStops(card); !stops.isEmpty() && stops.first() == focus) {
                setFocusRow(row);
                m_view.setFocus(Qt::BacktabFocusReason);
                return true;
            }
        }
    }
    return false;
}

} // namespace pelmar
