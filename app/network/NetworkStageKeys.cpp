// The network stage by keyboard: the element the keyboard is on, how the
// keys move it and act on it, and what a reader is told of it.

#include "app/network/private/NetworkStage.h"

#include "app/ui/AccessibleList.h"
#include "app/ui/FocusRing.h"
#include "app/ui/list/ListKeys.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>

namespace pelmar {

QList<NetworkPick> NetworkStage::keyOrder() const
{
    QList<NetworkPick> order;
    for (const Agent& agent : m_agents)
        if (shownPosition(agent.id) && m_texts.contains(agent.id))
            order.append(NetworkPick::agent(agent.id));
    for (const AgentNetwork::Edge& edge : m_edges)
        if (shownPosition(edge.sourceId) && shownPosition(edge.targetId))
            order.append(NetworkPick::line(edge));
    return order;
}

void NetworkStage::setKeyed(const NetworkPick& element)
{
    if (m_keyed == element)
        return;
    m_keyed = element;
    update();
    tellKeyed();
}

void NetworkStage::tellKeyed()
{
    if (hasFocus() && m_keyed)
        AccessibleList::tellFocus(this, Key{elementIdOf(*m_keyed), {}});
}

std::optional<AccessibleRows::Key> NetworkStage::focusKey() const
{
    if (!m_keyed)
        return std::nullopt;
    return Key{elementIdOf(*m_keyed), {}};
}

void NetworkStage::keepKeyed()
{
    if (m_keyed && keyOrder().contains(*m_keyed))
        return;
    const QList<NetworkPick> order = keyOrder();
    // What it was on went (or was never drawn): the first node, once one is.
    if (!hasFocus() || order.isEmpty()) {
        m_keyed.reset();
        return;
    }
    m_keyed = order.constFirst();
    update();
    tellKeyed();
}

void NetworkStage::keyPressEvent(QKeyEvent* event)
{
    const QList<NetworkPick> order = keyOrder();
    const qsizetype at = m_keyed ? order.indexOf(*m_keyed) : -1;
    const bool plain =
        !(event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    if (order.isEmpty() || !plain) {
        QWidget::keyPressEvent(event);
        return;
    }
    ListKeys::Move move = ListKeys::of(*event);
    if (event->key() == Qt::Key_Left)
        move = ListKeys::Move::previous;
    else if (event->key() == Qt::Key_Right)
        move = ListKeys::Move::next;
    if (move != ListKeys::Move::none) {
        if (const qsizetype to = ListKeys::target(move, at, order.size()); to >= 0)
            setKeyed(order[to]);
        event->accept();
        return;
    }
    const bool acts = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space;
    if (acts && at >= 0) {
        // As a click on it: its side card opens, or closes when it shows.
        setPick(m_pick == order[at] ? std::nullopt : std::optional<NetworkPick>(order[at]));
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool NetworkStage::focusNextPrevChild(bool next)
{
    // Tab goes through the chart's elements, then on past the stage.
    if (hasFocus()) {
        const QList<NetworkPick> order = keyOrder();
        const qsizetype at = m_keyed ? order.indexOf(*m_keyed) : -1;
        const qsizetype to = at + (next ? 1 : -1);
        if (at >= 0 && to >= 0 && to < order.size()) {
            setKeyed(order[to]);
            return true;
        }
    }
    return QWidget::focusNextPrevChild(next);
}

void NetworkStage::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    const QList<NetworkPick> order = keyOrder();
    // Come to from behind, the keyboard lands on the last element; else on
    // the one it had, or the first node.
    if (!order.isEmpty() && event->reason() == Qt::BacktabFocusReason)
        m_keyed = order.constLast();
    else if (!order.isEmpty() && (!m_keyed || !order.contains(*m_keyed)))
        m_keyed = order.constFirst();
    update();
    AccessibleList::tellOnceFocused(this, [this] { tellKeyed(); });
}

void NetworkStage::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    update();
}

void NetworkStage::paintKeyRing(QPainter& painter, bool lines)
{
    if (!m_keyed || !FocusRing::showsFor(this))
        return;
    if (m_keyed->kind == NetworkPick::Kind::edge) {
        // Under the nodes, the line in the ring's colour.
        const AgentNetwork::Point* a = shownPosition(m_keyed->edge.sourceId);
        const AgentNetwork::Point* b = shownPosition(m_keyed->edge.targetId);
        if (!lines || !a || !b)
            return;
        painter.save();
        painter.setPen(QPen(m_unitLook.focusRing(), Look::focusRingWidth, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(a->x, a->y), QPointF(b->x, b->y));
        painter.restore();
        return;
    }
    const AgentNetwork::Point* point = shownPosition(m_keyed->id);
    const auto text = m_texts.constFind(m_keyed->id);
    if (lines || !point || text == m_texts.cend())
        return;
    m_unitLook.paintFocusRing(painter, NetworkNode::cell(QPointF(point->x, point->y), *text).adjusted(-3, -3, 3, 3), 8);
}

} // namespace pelmar
