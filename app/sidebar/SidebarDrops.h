#pragma once

#include "app/state/SidebarState.h"
#include "core/sidebar/SidebarShown.h"

#include <QHash>
#include <QPointF>
#include <QRectF>
#include <QStringList>

#include <optional>

namespace pelmar {

class SidebarStore;

// Where a dragged sidebar item would land in the list: into a section, on
// an insertion line at a section's edge (sections only), or the list as a
// whole (a pin being unpinned).
struct ListTarget {
    enum class Kind { section, line, list };
    enum class Edge { top, bottom };
    Kind kind = Kind::list;
    QString sectionId;
    Edge edge = Edge::top;
    bool operator==(const ListTarget&) const = default;
};

// Where a dragged item would land on the pin grid: a tile's place, or the
// grid as a whole (an agent being pinned).
struct PinTarget {
    enum class Kind { tile, grid };
    Kind kind = Kind::grid;
    QString agentId;
    bool operator==(const PinTarget&) const = default;
};

// The frames the drop targets read, as the list laid them out (points, in
// the list's own space): section blocks by section id, pin tiles by agent
// id. Every lookup starts from what is shown now.
struct DropPlaces {
    QHash<QString, QRectF> sections;
    QHash<QString, QRectF> tiles;
};

// The list's drop area. Everything is decided from the sidebar's own
// `dragging` and the location, never from the dragged data.
namespace ListDrop {

// None while nothing of the sidebar is dragged. An agent targets another
// section than its own; a pin any section, else the whole list; a section
// the far edge of another user section as seen from it.
std::optional<ListTarget> hitTarget(const std::optional<SidebarState::Dragged>& dragging, const QPointF& at,
                                    const QList<SidebarSections::Shown>& sections, const DropPlaces& places,
                                    const QList<SidebarSection>& stored);
// Applies a drop at the target; whether it was taken. Taken drops clear
// `dragging`; one without a target leaves it to the drag's watchdog.
bool perform(const std::optional<ListTarget>& target, SidebarState& sidebar, SidebarStore& store);

} // namespace ListDrop

// The pin grid's drop area.
namespace PinDrop {

// None while nothing is dragged or a section is; an unpinned agent targets
// the grid; a pin the tile under it, when that is another's.
std::optional<PinTarget> hitTarget(const std::optional<SidebarState::Dragged>& dragging, const QPointF& at,
                                   const QStringList& pins, const DropPlaces& places);
// The position in `pins` of the tile under the point.
std::optional<qsizetype> tileIndex(const QPointF& at, const QStringList& pins, const DropPlaces& places);
// The place in the stored pins that a pin dropped on `tileId` takes: that
// tile's own position there. The grid leaves out hidden and missing pins,
// so a grid position would put the pin off by one past each of them.
qsizetype pinPosition(const QStringList& pinnedIds, const QString& tileId);
// Applies a drop at the target, `tileId` being the tile under it (if any);
// whether it was taken.
bool perform(const std::optional<PinTarget>& target, const std::optional<QString>& tileId, SidebarState& sidebar,
             SidebarStore& store);

} // namespace PinDrop

} // namespace pelmar
