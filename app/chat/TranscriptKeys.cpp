// The transcript's keyboard: the focused row, the keys that move and use
// it, and the ring it wears.

#include "app/chat/TranscriptView.h"

#include "app/chat/private/TranscriptLayouts.h"
#include "app/chat/private/TranscriptScroller.h"

#include "app/chat/BubbleRow.h"
#include "app/chat/private/MessageMenu.h"
#include "app/render/RowSpots.h"
#include "app/state/ChatControl.h"
#include "app/ui/FocusReturn.h"
#include "app/ui/FocusRing.h"
#include "app/ui/Look.h"
#include "app/ui/Theme.h"
#include "app/ui/list/ListKeys.h"
#include "app/ui/list/ListScroll.h"
#include "core/store/ChatBook.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QTimer>

namespace pelmar {

QList<qsizetype> TranscriptView::rowsOnScreen() const
{
    QList<qsizetype> shown;
    if (m_layouts->rows().isEmpty())
        return shown;
    const double view = viewport()->height();
    const double start = std::max(0.0, m_scroll->top() - topInset());
    for (qsizetype i = m_layouts->heights().rowAt(start); i < m_layouts->size(); ++i) {
        const double top = topInset() + rowTop(i) - m_scroll->top();
        if (top > view)
            break;
        const double height = m_layouts->heights().height(i);
        if (height <= 0 || top + height < 0)
            continue;
        shown.append(i);
    }
    return shown;
}

void TranscriptView::setFocusRow(const QString& rowId)
{
    const qsizetype index = indexOf(rowId);
    if (index < 0)
        return;
    m_focusRow = rowId;
    // The row comes into view between the header and the composer, whole
    // when it fits.
    if (const std::optional<QRectF> rect = rowRect(rowId)) {
        if (const double by = ListScroll::revealBy(rect->top(), rect->bottom(), topInset(),
                                                   viewport()->height() - bottomInset()))
            scrollByUser(by);
    }
    viewport()->update();
    if (hasFocus())
        tellFocus();
}

void TranscriptView::stepFocusRow(ListKeys::Move move)
{
    const qsizetype index = indexOf(m_focusRow);
    const bool step = move == ListKeys::Move::previous || move == ListKeys::Move::next;
    if (index < 0 && step) {
        // From no row, the arrows start at the edge of what shows.
        const QList<qsizetype> shown = rowsOnScreen();
        if (shown.isEmpty())
            return;
        setFocusRow(m_layouts->at(move == ListKeys::Move::previous ? shown.last() : shown.first()).id());
        return;
    }
    // Rows of no height (a thread's opener folded into its root) are passed.
    const qsizetype to = ListKeys::target(move, index, m_layouts->size(),
                                          [this](qsizetype row) { return m_layouts->heights().height(row) > 0; });
    // Home and End bring the ring's row back into view even when it is
    // already on it.
    if (to >= 0 && (to != index || !step))
        setFocusRow(m_layouts->at(to).id());
}

void TranscriptView::openRow(const QString& rowId)
{
    const qsizetype index = indexOf(rowId);
    if (index < 0)
        return;
    const ChatRow& row = m_layouts->at(index);
    if (const auto* bubble = row.get<Bubble>()) {
        // A message opens the thread of its replies, when it has any.
        for (const ChatRow& other : std::as_const(m_layouts->rows())) {
            if (const auto* thread = other.get<ChatRow::Thread>(); thread && thread->rootId == bubble->id) {
                const MessageMenu::Target target{m_parts.menus, m_control, *bubble, m_agentId, {}, window()};
                MessageMenu::perform(target, MessageActions::Command::thread);
                return;
            }
        }
        return;
    }
    if (m_kinds.kind(row).hasWidget()) {
        // A widget read as a row (a call's record) opens as a press does.
        if (QWidget* widget = m_rowWidgets.value(rowId); widget && !spokenWidget(rowId).isEmpty())
            m_kinds.kind(row).pressWidget(widget);
        return;
    }
    // Any other painted row opens what its first clickable place opens.
    auto* layout = const_cast<RowLayout*>(layoutFor(index));
    auto* spotted = dynamic_cast<SpottedLayout*>(layout);
    if (!spotted || spotted->spots().isEmpty())
        return;
    const std::optional<QRectF> frame = rowContentRect(rowId);
    const RowClick result =
        spotted->click(spotted->spots().first().rect.center(), RowPointer{*m_host, viewport(), frame.value_or(QRectF())});
    if (result != RowClick::ignored)
        viewport()->update();
}

void TranscriptView::showRowMenu(const QString& rowId)
{
    const qsizetype index = indexOf(rowId);
    const std::optional<QRectF> rect = rowRect(rowId);
    if (index < 0 || !rect)
        return;
    const ChatRow& row = m_layouts->at(index);
    const QPoint global = viewport()->mapToGlobal(QPointF(rect->left() + rect->width() / 2, rect->top()).toPoint());
    if (const auto* bubble = row.get<Bubble>()) {
        const MessageMenu::Target target{
            m_parts.menus, m_control, *bubble, m_agentId, viewport(), window(), bubbleSpot(rowId)};
        MessageMenu::showRightClick(target, m_threadRoot.has_value(), global);
        return;
    }
    if (m_kinds.kind(row).hasWidget())
        return;
    auto* layout = const_cast<RowLayout*>(layoutFor(index));
    const std::optional<QRectF> frame = rowContentRect(rowId);
    if (layout && frame)
        layout->contextMenu(frame->center() - frame->topLeft(), RowPointer{*m_host, viewport(), *frame}, global);
}

QRect TranscriptView::bubbleSpot(const QString& rowId)
{
    const std::optional<QRectF> frame = rowContentRect(rowId);
    const auto* bubble = dynamic_cast<const BubbleLayout*>(rowLayout(rowId));
    if (!frame || !bubble)
        return {};
    return bubble->bubbleRect().translated(frame->topLeft()).toAlignedRect();
}

void TranscriptView::followKeyboardIntoRows()
{
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        // The keyboard in a card: that card's row is the one to come back to.
        if (now && viewport()->isAncestorOf(now)) {
            if (const QString row = rowHolding(now); !row.isEmpty())
                m_focusRow = row;
        }
        if (!now || !viewport()->isAncestorOf(now) || !FocusRing::instance() || !FocusRing::instance()->keyboardMode())
            return;
        const QRect rect(now->mapTo(viewport(), QPoint(0, 0)), now->size());
        const double top = topInset();
        const double bottom = viewport()->height() - bottomInset();
        if (rect.top() < top)
            scrollByUser(rect.top() - top);
        else if (rect.bottom() > bottom)
            scrollByUser(std::min(rect.bottom() - bottom, rect.top() - top));
    });
}

void TranscriptView::paintFocusRow(QPainter& painter)
{
    if (m_focusRow.isEmpty() || !FocusRing::showsFor(this))
        return;
    const std::optional<QRectF> rect = rowRect(m_focusRow);
    if (!rect)
        return;
    const Look& look = m_theme.look();
    // Around what the row shows, else the whole row.
    QRectF ring = rowContentRect(m_focusRow).value_or(*rect);
    if (const auto* bubble = dynamic_cast<const BubbleLayout*>(layoutFor(indexOf(m_focusRow)));
        bubble && !bubble->bubbleRect().isNull())
        ring = bubble->bubbleRect().translated(ring.topLeft());
    const qreal grow = look.pt(Look::focusRingGap + Look::focusRingWidth);
    look.paintFocusRing(painter, ring.adjusted(-grow, -grow, grow, grow), look.pt(14) + grow);
}

void TranscriptView::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    // The last row on screen (the latest message) when the row left kept
    // is gone from view.
    const QList<qsizetype> shown = rowsOnScreen();
    const qsizetype at = indexOf(m_focusRow);
    if ((at < 0 || !shown.contains(at)) && !shown.isEmpty())
        m_focusRow = m_layouts->at(shown.last()).id();
    viewport()->update();
    // Told once the view's own focus has been told: a reader then rests on
    // the row, not on the list around it.
    QTimer::singleShot(0, this, [this] {
        if (hasFocus() && !m_focusRow.isEmpty())
            tellFocus();
    });
}

void TranscriptView::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
    // A card is no longer the focused element.
    tellFocus();
}

void TranscriptView::keyPressEvent(QKeyEvent* event)
{
    const Qt::KeyboardModifiers held =
        event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    // The arrows step the ring; Home and End take it to the chat's first or
    // latest row.
    if (const ListKeys::Move move = ListKeys::of(*event); move != ListKeys::Move::none) {
        stepFocusRow(move);
        event->accept();
        return;
    }
    if (held == Qt::NoModifier) {
        switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (!m_focusRow.isEmpty()) {
                openRow(m_focusRow);
                event->accept();
                return;
            }
            break;
        case Qt::Key_Escape:
            // Nothing nearer took Escape: it leaves the thread, and the
            // keyboard goes to the chat's composer.
            if (m_threadRoot) {
                m_parts.rows.chats.closeThread(m_agentId);
                m_control.requestFocus();
                event->accept();
                return;
            }
            break;
        default:
            break;
        }
    }
    if (held == Qt::ShiftModifier && event->key() == Qt::Key_F10 && !m_focusRow.isEmpty()) {
        showRowMenu(m_focusRow);
        event->accept();
        return;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

void TranscriptView::contextMenuEvent(QContextMenuEvent* event)
{
    if (event->reason() == QContextMenuEvent::Keyboard && !m_focusRow.isEmpty()) {
        showRowMenu(m_focusRow);
        event->accept();
        return;
    }
    QAbstractScrollArea::contextMenuEvent(event);
}

QString TranscriptView::rowHolding(const QWidget* widget) const
{
    for (const QWidget* at = widget; at && at != viewport(); at = at->parentWidget()) {
        for (auto it = m_rowWidgets.cbegin(); it != m_rowWidgets.cend(); ++it) {
            if (it.value() == at)
                return it.key();
        }
    }
    return {};
}

QList<QWidget*> TranscriptView::cardStops(QWidget* card)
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

bool TranscriptView::focusNextPrevChild(bool next)
{
    QWidget* focus = QApplication::focusWidget();
    if (focus == this && next) {
        if (QWidget* card = m_rowWidgets.value(m_focusRow)) {
            if (const QList<QWidget*> stops = cardStops(card); !stops.isEmpty()) {
                stops.first()->setFocus(Qt::TabFocusReason);
                return true;
            }
        }
    } else if (focus && viewport()->isAncestorOf(focus)) {
        const QString row = rowHolding(focus);
        QWidget* card = m_rowWidgets.value(row);
        if (card && !focus->isVisibleTo(card)) {
            // Its control went away under the keyboard: the row keeps it,
            // not the next field in some other card, nor the composer the
            // window gives a keyboard Qt moved on.
            setFocusRow(row);
            FocusReturn::noteReturning(this);
            setFocus(Qt::OtherFocusReason);
            return true;
        }
        if (card && !next) {
            if (const QList<QWidget*> stops = cardStops(card); !stops.isEmpty() && stops.first() == focus) {
                setFocusRow(row);
                setFocus(Qt::BacktabFocusReason);
                return true;
            }
        }
    }
    return QAbstractScrollArea::focusNextPrevChild(next);
}

} // namespace pelmar
