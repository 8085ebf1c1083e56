// The agent list under the pointer: what a point meets, the hover and its
// cursor, clicks and double clicks, and the second line's tooltip.

#include "app/sidebar/AgentList.h"

#include "app/state/NewChatState.h"
#include "app/state/SidebarState.h"
#include "app/ui/Look.h"
#include "app/ui/Theme.h"
#include "core/store/AgentRoster.h"
#include "core/store/ChatBook.h"
#include "core/store/SidebarStore.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QToolTip>

#include <utility>

namespace pelmar {

namespace {

using Kind = SidebarItem::Kind;

// Tells which items are clickable over their whole area. The grid and allHidden are left out
// because only a part of each responds: a tile, or the second line.
bool agentListClickable(const SidebarItem& item)
{
    switch (item.kind) {
    case Kind::row:
    case Kind::railRow:
    case Kind::header:
    case Kind::hiddenFoot:
    case Kind::draftRow:
        return true;
    default:
        return false;
    }
}

} // namespace

// Finds the item, and within it the agent or button, under a viewport point. Any point outside the
// viewport or in a gap between items gives an empty hit.
AgentList::Hit AgentList::hitAt(const QPoint& point) const
{
    if (!viewport()->rect().contains(point))
        return {};
    const Look& look = m_models.theme.look();
    // The layout is unscaled and unscrolled, so the point is converted first: at scale 2 and
    // offset 100, the point (20, 60) becomes (10, 80). rowAt() below takes the viewport point as
    // it is.
    const QPointF at(point.x() / look.scale, (point.y() + offset()) / look.scale);
    Hit hit;
    // The item whose span holds the point, when the point is on the item.
    hit.item = rowAt(QPointF(point));
    if (hit.item < 0 || hit.item >= m_layout.items.size() || !m_layout.items[hit.item].rect.contains(at))
        return {};
    const SidebarItem& item = m_layout.items[hit.item];
    if (item.kind == Kind::row || item.kind == Kind::railRow) {
        hit.agent = item.id;
    } else if (item.kind == Kind::grid) {
        for (auto it = m_layout.tiles.cbegin(); it != m_layout.tiles.cend(); ++it) {
            if (it->contains(at))
                hit.agent = it.key();
        }
        // Between two tiles the hit still names the grid but no agent, so a click there does
        // nothing.
        if (hit.agent.isEmpty())
            return {hit.item, {}, false};
    } else if (item.kind == Kind::allHidden) {
        const double line = QFontMetricsF(look.font(12)).height() / look.scale;
        hit.button = at.y() >= item.rect.top() + 10 + line;
    }
    return hit;
}

// Repaints the part left and the part entered, then sets the cursor. The hit must belong to the
// present layout, while the old hover may not, which is why touch checks its range.
void AgentList::setHover(const Hit& hit)
{
    if (hit == m_hover)
        return;
    auto touch = [this](const Hit& h) {
        if (h.item < 0 || h.item >= m_layout.items.size())
            return;
        if (!h.agent.isEmpty()) {
            repaintAgent(h.agent);
            return;
        }
        viewport()->update(itemRect(h.item).adjusted(-2, -2, 2, 2));
    };
    touch(m_hover);
    m_hover = hit;
    touch(m_hover);
    bool hand = false;
    if (hit.item >= 0) {
        const SidebarItem& item = m_layout.items[hit.item];
        hand = !hit.agent.isEmpty() || hit.button || (agentListClickable(item) && item.kind != Kind::grid);
    }
    viewport()->setCursor(hand ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

// Shared by mouse and keyboard. A hit with an agent is passed to the sidebar with the modifiers
// held; the rest act by the item's kind.
void AgentList::activate(const Hit& hit, Qt::KeyboardModifiers modifiers)
{
    if (hit.item < 0 || hit.item >= m_layout.items.size())
        return;
    // Copied, not referenced, so the id stays good if the calls below lead to a new layout.
    const SidebarItem item = m_layout.items[hit.item];
    SidebarState& sidebar = m_models.sidebar;
    if (!hit.agent.isEmpty()) {
        sidebar.click(hit.agent, m_models.roster, m_models.sections, m_models.chats, m_models.window, modifiers);
        return;
    }
    switch (item.kind) {
    case Kind::header:
        sidebar.toggleFolded(item.id);
        break;
    case Kind::hiddenFoot:
        sidebar.setShowsHidden(true);
        break;
    case Kind::draftRow:
        m_models.newChat.bumpFocus();
        break;
    case Kind::allHidden:
        if (hit.button)
            sidebar.setShowsHidden(true);
        break;
    default:
        break;
    }
}

void AgentList::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        PaintedList::mousePressEvent(event);
        return;
    }
    // A press only remembers where it fell. mouseReleaseEvent turns it into a click, or
    // mouseMoveEvent into a drag.
    m_pressed = hitAt(event->position().toPoint());
    m_pressPoint = event->position().toPoint();
    event->accept();
}

void AgentList::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        PaintedList::mouseReleaseEvent(event);
        return;
    }
    const Hit hit = hitAt(event->position().toPoint());
    // Taking the press clears it whatever follows, so it can count once at most. A release over
    // another item does nothing.
    const Hit pressed = std::exchange(m_pressed, Hit{});
    if (pressed.item >= 0 && hit == pressed)
        activate(hit, event->modifiers());
    event->accept();
}

void AgentList::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        PaintedList::mouseDoubleClickEvent(event);
        return;
    }
    const Hit hit = hitAt(event->position().toPoint());
    const bool row = hit.item >= 0 && m_layout.items[hit.item].kind == Kind::row;
    if (!row) {
        // Anything else takes the second click as a click of its own.
        m_pressed = hit;
        event->accept();
        return;
    }
    // The first click of the pair has opened the chat; the second renames,
    // unless a selection key is held.
    m_pressed = {};
    if (!(event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier)))
        m_models.sidebar.setRenamingAgent(hit.agent);
    event->accept();
}

void AgentList::mouseMoveEvent(QMouseEvent* event)
{
    // The distance is the sum of both directions: 6 across and 4 down make 10. While a rename
    // field is open no drag starts. Handing the press to startDrag() also keeps the later release
    // from counting as a click.
    if ((event->buttons() & Qt::LeftButton) && m_pressed.item >= 0 && !m_field
        && (event->position().toPoint() - m_pressPoint).manhattanLength() >= QApplication::startDragDistance()) {
        startDrag(std::exchange(m_pressed, Hit{}));
        return;
    }
    setHover(hitAt(event->position().toPoint()));
    PaintedList::mouseMoveEvent(event);
}

bool AgentList::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::Leave)
        setHover({});
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QString tip = toolTipAt(help->pos());
        if (tip.isEmpty()) {
            QToolTip::hideText();
            event->ignore();
        } else {
            QToolTip::showText(help->globalPos(), tip, viewport());
        }
        return true;
    }
    return PaintedList::viewportEvent(event);
}

// Gives the second line's text, and only when the point is over that line in a full row. Rail
// rows, tiles and rows with an empty line have no tooltip.
QString AgentList::toolTipAt(const QPoint& point)
{
    const Hit hit = hitAt(point);
    if (hit.item < 0 || hit.agent.isEmpty() || m_layout.items[hit.item].kind != Kind::row)
        return {};
    const Agent* agent = m_models.roster.agent(hit.agent);
    if (!agent)
        return {};
    const QString line = face(hit.agent).line;
    const QRectF row = itemRect(hit.item);
    if (line.isEmpty() || !AgentRow::lineRect(row, *agent, m_models.theme.look()).contains(point))
        return {};
    return line;
}

} // namespace pelmar
