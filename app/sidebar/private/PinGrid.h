#pragma once

#include <QList>
#include <QRectF>
#include <QSizeF>

class QPainter;

namespace pelmar {

struct Agent;
struct Look;

// The pinned agents' tiles: a big picture with the name (and title) under
// it; and the dashed zone that invites a drop while nothing is pinned.
namespace PinGrid {

inline constexpr double picture = 60;
inline constexpr double textWidth = 92;

// The tile's own size in points: at most 100 wide (names end at 92).
QSizeF tileSize(const Agent& agent, const Look& look);
struct TileFlags {
    bool open = false;
    bool picked = false;
    bool hovering = false;
    bool lit = false;
    bool cycled = false;
};
void paintTile(QPainter& painter, const QRectF& rect, const Agent& agent, const TileFlags& flags,
               const QList<Agent>& roster, const Look& look);
// The zone's rectangle lit (a drop would land) or not.
void paintDropZone(QPainter& painter, const QRectF& rect, bool lit, const Look& look);

} // namespace PinGrid

} // namespace pelmar
