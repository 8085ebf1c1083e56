/*
 * Turns the pointer's place during a sidebar drag into a drop target, and a drop on that target
 * into store edits. The list and the pin grid each pair a hit test, which works only from its
 * arguments and changes nothing, with a perform step that reads the sidebar's drag again, clears
 * it and then writes. Both steps branch on whether an agent, a pin or a section is dragged. Pin
 * moves are started detached, and the case that needs two writes in sequence runs as a coroutine.
 */
#include "app/sidebar/SidebarDrops.h"

#include "core/base/Detach.h"
#include "core/sidebar/SidebarSections.h"
#include "core/store/SidebarStore.h"

#include <QPointer>

namespace pelmar {

namespace {

using Dragged = SidebarState::Dragged;

// Minimum edges in, maximum edges out, so touching frames never both hit.
bool sidebarDropsContains(const QRectF& rect, const QPointF& at)
{
    return at.x() >= rect.left() && at.x() < rect.right() && at.y() >= rect.top() && at.y() < rect.bottom();
}

// Pins, then moves to the hovered tile's place once the first write is
// through; the place is read from the pins as they are then. The sidebar's
// state goes before the store (the window's models go first), so while it
// stands the store does.
QCoro::Task<> sidebarDropsPinAt(QPointer<SidebarState> sidebar, SidebarStore& store, QString agentId,
                                std::optional<QString> tileId)
{
    // The ids are taken by value, so the coroutine's frame keeps them after perform has returned.
    if (!sidebar)
        co_return;
    auto pin = store.setPinned(agentId, true);
    co_await std::move(pin);
    // Tested again because the sidebar can go away while the first write is awaited. Without a
    // tile the agent stays where setPinned put it.
    if (!sidebar || !tileId)
        co_return;
    auto move = store.movePin(agentId, PinDrop::pinPosition(store.pinnedIds(), *tileId));
    co_await std::move(move);
}

} // namespace

namespace ListDrop {

std::optional<ListTarget> hitTarget(const std::optional<Dragged>& dragging, const QPointF& at,
                                    const QList<SidebarSections::Shown>& sections, const DropPlaces& places,
                                    const QList<SidebarSection>& stored)
{
    if (!dragging)
        return std::nullopt;
    qsizetype hit = -1;
    // A section without a recorded frame is skipped, and hit stays -1 when the point is in none.
    for (qsizetype i = 0; i < sections.size(); ++i) {
        const auto frame = places.sections.constFind(sections[i].id);
        if (frame != places.sections.cend() && sidebarDropsContains(*frame, at)) {
            hit = i;
            break;
        }
    }
    switch (dragging->kind) {
    case Dragged::Kind::agent:
        // The edge in a section target is only a filler, since perform reads it for lines alone;
        // keeping it constant lets equal targets compare equal.
        if (hit < 0 || SidebarSections::sectionOf(dragging->id, stored) == sections[hit].id)
            return std::nullopt;
        return ListTarget{ListTarget::Kind::section, sections[hit].id, ListTarget::Edge::top};
    case Dragged::Kind::pin:
        if (hit < 0)
            return ListTarget{ListTarget::Kind::list, {}, ListTarget::Edge::top};
        return ListTarget{ListTarget::Kind::section, sections[hit].id, ListTarget::Edge::top};
    case Dragged::Kind::section: {
        if (hit < 0 || sections[hit].isUnassigned || sections[hit].id == dragging->id)
            return std::nullopt;
        qsizetype from = -1;
        for (qsizetype i = 0; i < sections.size(); ++i) {
            if (sections[i].id == dragging->id)
                from = i;
        }
        // A dragged section that is not among those shown has no place to measure a direction
        // from.
        if (from < 0)
            return std::nullopt;
        // With A, B, C shown, dragging A onto C gives C's bottom edge (2 >= 0), and dragging C
        // onto A gives A's top edge (0 < 2).
        return ListTarget{ListTarget::Kind::line, sections[hit].id,
                          hit >= from ? ListTarget::Edge::bottom : ListTarget::Edge::top};
    }
    }
    return std::nullopt;
}

bool perform(const std::optional<ListTarget>& target, SidebarState& sidebar, SidebarStore& store)
{
    // A copy, because the kind and id are still needed once the sidebar's drag is cleared below.
    const std::optional<Dragged> dragging = sidebar.dragging();
    if (!dragging || !target)
        return false;
    sidebar.setDragging(std::nullopt);
    switch (dragging->kind) {
    case Dragged::Kind::agent: {
        // A target of another kind still counts as a taken drop, but nothing is edited.
        if (target->kind != ListTarget::Kind::section)
            return true;
        // The picked agents when the dragged one is among them; pins stay.
        QStringList moving = sidebar.selection().targets(dragging->id);
        const QStringList& pinned = store.pinnedIds();
        moving.removeIf([&pinned](const QString& id) { return pinned.contains(id); });
        store.editSidebarSections(SidebarState::moveAgents(moving, target->sectionId));
        // Emptied only after the targets were read from it, and also when the dragged agent was
        // not part of it.
        SidebarSelection selection = sidebar.selection();
        selection.clear();
        sidebar.setSelection(selection);
        return true;
    }
    case Dragged::Kind::pin:
        // Unpinned in the background; the section change shows at once.
        SidebarState::setPinned(dragging->id, false, store);
        // A list target only unpins; a section target also files the agent there.
        if (target->kind == ListTarget::Kind::section)
            store.editSidebarSections(SidebarState::moveAgents({dragging->id}, target->sectionId));
        return true;
    case Dragged::Kind::section:
        if (target->kind == ListTarget::Kind::line) {
            const bool before = target->edge == ListTarget::Edge::top;
            const QString moving = dragging->id;
            const QString next = target->sectionId;
            store.editSidebarSections([moving, next, before](const QList<SidebarSection>& sections) {
                return SidebarSections::reorder(sections, moving, next, before);
            });
        }
        return true;
    }
    return true;
}

} // namespace ListDrop

namespace PinDrop {

std::optional<qsizetype> tileIndex(const QPointF& at, const QStringList& pins, const DropPlaces& places)
{
    for (qsizetype i = 0; i < pins.size(); ++i) {
        const auto frame = places.tiles.constFind(pins[i]);
        if (frame != places.tiles.cend() && sidebarDropsContains(*frame, at))
            return i;
    }
    return std::nullopt;
}

std::optional<PinTarget> hitTarget(const std::optional<Dragged>& dragging, const QPointF& at, const QStringList& pins,
                                   const DropPlaces& places)
{
    if (!dragging || dragging->kind == Dragged::Kind::section)
        return std::nullopt;
    if (dragging->kind == Dragged::Kind::agent) {
        if (pins.contains(dragging->id))
            return std::nullopt;
        // The point does not matter here: the whole grid accepts the agent, and the tile under it
        // reaches perform separately as tileId.
        return PinTarget{PinTarget::Kind::grid, {}};
    }
    const std::optional<qsizetype> tile = tileIndex(at, pins, places);
    if (!tile || pins[*tile] == dragging->id)
        return std::nullopt;
    return PinTarget{PinTarget::Kind::tile, pins[*tile]};
}

qsizetype pinPosition(const QStringList& pinnedIds, const QString& tileId)
{
    // With a, h, b stored and h hidden, a drop on b gives 2 although the grid shows b at 1. A tile
    // that is no longer stored gives the size, 3, which is past the last pin.
    const qsizetype at = pinnedIds.indexOf(tileId);
    return at < 0 ? pinnedIds.size() : at;
}

bool perform(const std::optional<PinTarget>& target, const std::optional<QString>& tileId, SidebarState& sidebar,
             SidebarStore& store)
{
    const std::optional<Dragged> dragging = sidebar.dragging();
    if (!dragging || !target)
        return false;
    sidebar.setDragging(std::nullopt);
    if (dragging->kind == Dragged::Kind::pin && target->kind == PinTarget::Kind::tile) {
        runDetached(store.movePin(dragging->id, pinPosition(store.pinnedIds(), target->agentId)));
        return true;
    }
    // A pin with a grid target reaches this point and is taken without a write.
    if (dragging->kind == Dragged::Kind::agent)
        runDetached(sidebarDropsPinAt(QPointer<SidebarState>(&sidebar), store, dragging->id, tileId));
    return true;
}

} // namespace PinDrop

} // namespace pelmar
