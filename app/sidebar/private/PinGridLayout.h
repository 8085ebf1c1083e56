#pragma once

#include <QList>
#include <QRectF>
#include <QSizeF>

#include <optional>

namespace pelmar {

// The pin grid's arithmetic: as many 88-point columns as the width holds
// (one tile and its 8-point gap each), never more than there are tiles;
// each column as wide as its widest tile, each row as high as its highest,
// 8 points between columns and 12 between rows, the block centred. Tiles
// are at least 80 wide and keep their own sizes.
namespace PinGridLayout {

inline constexpr double minTileWidth = 80;
inline constexpr double columnGap = 8;
inline constexpr double rowGap = 12;
// The width asked for when none is proposed: two columns.
inline constexpr double idealWidth = 168;

struct Measure {
    int columns = 1;
    QList<double> columnWidths;
    QList<double> rowHeights;
    // Each tile's size, its width raised to the minimum.
    QList<QSizeF> tiles;
};

// The columns for a width (none: one column).
Measure measure(const QList<QSizeF>& idealTiles, std::optional<double> width);
// The block's size for a proposed width (none: 168).
QSizeF sizeThatFits(const QList<QSizeF>& idealTiles, std::optional<double> width);
// Each tile's rectangle in `bounds`.
QList<QRectF> place(const QList<QSizeF>& idealTiles, const QRectF& bounds);

} // namespace PinGridLayout

} // namespace pelmar
