#include "app/sidebar/AgentList.h"

#include "app/sidebar/SidebarMenus.h"
#include "app/state/SidebarState.h"
#include "app/ui/Look.h"
#include "app/ui/MenuBlocks.h"
#include "app/ui/Theme.h"
#include "core/sidebar/SidebarSections.h"
#include "core/store/SidebarStore.h"

#include <QContextMenuEvent>
#include <QDrag>
#include <QMenu>
#include <QMimeData>

namespace pelmar {

namespace {

using Kind = SidebarItem::Kind;

} // namespace

// ---- Drags, drops and menus ------------------------------------------------

QPointF AgentList::toList(const QPointF& point) const
{
    const Look& look = m_models.theme.look();
    return {point.x() / look.scale, (point.y() + offset()) / look.scale};
}

QRectF AgentList::toViewport(const QRectF& r) const
{
    const Look& look = m_models.theme.look();
    return {look.pt(r.x()), look.pt(r.y()) - offset(), look.pt(r.width()), look.pt(r.height())};
}

AgentList::Area AgentList::areaAt(const QPointF& at) const
{
    if (m_rail)
        return Area::none;
    const qsizetype item = m_layout.itemAt(at);
    if (item >= 0) {
        const Kind kind = m_layout.items[item].kind;
        if (kind == Kind::grid || kind == Kind::dropZone)
            return Area::pins;
    }
    const QRectF& block = m_layout.listBlock;
    if (at.x() >= block.left() && at.x() < block.right() && at.y() >= block.top() && at.y() < block.bottom())
        return Area::list;
    return Area::none;
}

AgentList::Targets AgentList::targetsAt(const QPointF& at) const
{
    Targets t;
    t.area = areaAt(at);
    const std::optional<SidebarState::Dragged>& dragging = m_models.sidebar.dragging();
    if (t.area == Area::pins) {
        t.pins = PinDrop::hitTarget(dragging, at, m_pinIds, m_places);
    } else if (t.area == Area::list) {
        static const QList<SidebarSection> none;
        const std::optional<QList<SidebarSection>>& stored = m_models.sections.sidebarSections();
        t.list = ListDrop::hitTarget(dragging, at, m_blocks.sections, m_places, stored ? *stored : none);
    }
    return t;
}

QRectF AgentList::targetRect(const std::optional<ListTarget>& list, const std::optional<PinTarget>& pins) const
{
    if (list) {
        if (list->kind == ListTarget::Kind::list)
            return m_layout.listBlock;
        return m_places.sections.value(list->sectionId);
    }
    if (pins) {
        if (pins->kind == PinTarget::Kind::tile)
            return m_places.tiles.value(pins->agentId);
        for (const SidebarItem& item : m_layout.items) {
            if (item.kind == Kind::grid || item.kind == Kind::dropZone)
                return item.rect;
        }
    }
    return {};
}

void AgentList::setTargets(const std::optional<ListTarget>& list, const std::optional<PinTarget>& pins)
{
    if (list == m_listTarget && pins == m_pinTarget)
        return;
    // Only what lights or darkens is repainted.
    const QRectF before = targetRect(m_listTarget, m_pinTarget);
    m_listTarget = list;
    m_pinTarget = pins;
    const QRectF after = targetRect(m_listTarget, m_pinTarget);
    for (const QRectF& r : {before, after}) {
        if (!r.isEmpty())
            viewport()->update(toViewport(r).toAlignedRect().adjusted(-2, -2, 2, 2));
    }
}

void AgentList::startDrag(const Hit& hit)
{
    if (hit.item < 0 || hit.item >= m_layout.items.size())
        return;
    const SidebarItem item = m_layout.items[hit.item];
    std::optional<SidebarState::Dragged> dragged;
    QRectF from;
    using DraggedKind = SidebarState::Dragged::Kind;
    if ((item.kind == Kind::row || item.kind == Kind::railRow) && !hit.agent.isEmpty()) {
        dragged = SidebarState::Dragged{DraggedKind::agent, hit.agent};
        from = m_layout.agentFrame(m_blocks, hit.agent).value_or(QRectF());
    } else if (item.kind == Kind::grid && !hit.agent.isEmpty()) {
        dragged = SidebarState::Dragged{DraggedKind::pin, hit.agent};
        from = m_layout.tiles.value(hit.agent);
    } else if (item.kind == Kind::header && !SidebarSections::isUnassigned(item.id)) {
        dragged = SidebarState::Dragged{DraggedKind::section, item.id};
        from = item.rect;
    }
    if (!dragged)
        return;
    setHover({});
    const QRect source = toViewport(from).toAlignedRect().intersected(viewport()->rect());
    // The picture is taken before the drag begins: with nothing pinned, a
    // drag makes room for the pins at the top and moves every row down.
    const QPixmap picture = source.isEmpty() ? QPixmap() : viewport()->grab(source);
    m_models.sidebar.beginDrag(*dragged);
    auto* drag = new QDrag(this);
    drag->setMimeData(SidebarState::itemData(dragged->id));
    if (!picture.isNull()) {
        drag->setPixmap(picture);
        drag->setHotSpot(m_pressPoint - source.topLeft());
    }
    drag->exec(Qt::MoveAction);
    setTargets(std::nullopt, std::nullopt);
}

void AgentList::dragEnterEvent(QDragEnterEvent* event)
{
    // Only the sidebar's own drags, while it knows what is dragged.
    if (m_rail || !event->mimeData()->hasFormat(SidebarState::itemType) || !m_models.sidebar.dragging()) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::MoveAction);
    event->accept();
}

void AgentList::dragMoveEvent(QDragMoveEvent* event)
{
    if (!event->mimeData()->hasFormat(SidebarState::itemType)) {
        event->ignore();
        return;
    }
    const Targets t = targetsAt(toList(event->position()));
    setTargets(t.list, t.pins);
    if (t.list || t.pins) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void AgentList::dragLeaveEvent(QDragLeaveEvent* event)
{
    setTargets(std::nullopt, std::nullopt);
    event->accept();
}

void AgentList::dropEvent(QDropEvent* event)
{
    setTargets(std::nullopt, std::nullopt);
    if (!event->mimeData()->hasFormat(SidebarState::itemType)) {
        event->ignore();
        return;
    }
    const QPointF at = toList(event->position());
    const Targets t = targetsAt(at);
    SidebarState& sidebar = m_models.sidebar;
    SidebarStore& store = m_models.sections;
    bool taken = false;
    if (t.area == Area::pins) {
        const std::optional<qsizetype> tile = PinDrop::tileIndex(at, m_pinIds, m_places);
        taken = PinDrop::perform(t.pins, tile ? std::optional<QString>(m_pinIds[*tile]) : std::nullopt, sidebar, store);
    } else if (t.area == Area::list) {
        taken = ListDrop::perform(t.list, sidebar, store);
    }
    if (taken) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
    } else {
        event->ignore();
    }
}

QMenu* AgentList::openMenuAt(const QPoint& point, const QPoint& globalPoint)
{
    const Hit hit = hitAt(point);
    if (hit.item < 0)
        return nullptr;
    const SidebarItem& item = m_layout.items[hit.item];
    QMenu* menu = nullptr;
    if (!hit.agent.isEmpty()) {
        menu = RowMenu::make(hit.agent, m_models.menus, this);
    } else if (item.kind == Kind::header && !SidebarSections::isUnassigned(item.id)) {
        for (const SidebarSections::Shown& section : m_blocks.sections) {
            if (section.id == item.id)
                menu = SectionMenu::make(section.id, section.name, m_models.menus, this);
        }
    }
    if (menu)
        Menus::popup(menu, globalPoint);
    return menu;
}

void AgentList::contextMenuEvent(QContextMenuEvent* event)
{
    // The menu key opens the focused part's menu.
    if (event->reason() == QContextMenuEvent::Keyboard && m_focusSpot) {
        if (openSpotMenu(*m_focusSpot))
            event->accept();
        else
            event->ignore();
        return;
    }
    if (openMenuAt(event->pos(), event->globalPos()))
        event->accept();
    else
        event->ignore();
}

} // namespace pelmar
