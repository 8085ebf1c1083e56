#include "app/sidebar/private/PinGridLayout.h"

#include <algorithm>
#include <cmath>

namespace pelmar::PinGridLayout {

Measure measure(const QList<QSizeF>& idealTiles, std::optional<double> width)
{
    Measure m;
    const qsizetype count = idealTiles.size();
    int columns = 1;
    if (width && std::isfinite(*width))
        columns = int(std::min(1000.0, std::floor((*width + columnGap) / (minTileWidth + columnGap))));
    columns = std::max(1, std::min<int>(columns, std::max<int>(1, int(count))));
    m.columns = columns;
    m.columnWidths.fill(0, std::min<qsizetype>(columns, std::max<qsizetype>(count, 1)));
    const qsizetype rows = count == 0 ? 0 : (count + columns - 1) / columns;
    m.rowHeights.fill(0, rows);
    m.tiles.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        const QSizeF tile(std::max(idealTiles[i].width(), minTileWidth), idealTiles[i].height());
        m.tiles.append(tile);
        double& columnWidth = m.columnWidths[i % columns];
        columnWidth = std::max(columnWidth, tile.width());
        double& rowHeight = m.rowHeights[i / columns];
        rowHeight = std::max(rowHeight, tile.height());
    }
    return m;
}

QSizeF sizeThatFits(const QList<QSizeF>& idealTiles, std::optional<double> width)
{
    const double w = width && std::isfinite(*width) ? *width : idealWidth;
    const Measure m = measure(idealTiles, w);
    double height = 0;
    for (double row : m.rowHeights)
        height += row;
    if (!m.rowHeights.isEmpty())
        height += rowGap * double(m.rowHeights.size() - 1);
    return {w, height};
}

QList<QRectF> place(const QList<QSizeF>& idealTiles, const QRectF& bounds)
{
    const Measure m = measure(idealTiles, bounds.width());
    double block = columnGap * double(m.columns - 1);
    for (double column : m.columnWidths)
        block += column;
    const double left = bounds.left() + (bounds.width() - block) / 2;
    QList<QRectF> rects;
    rects.reserve(m.tiles.size());
    for (qsizetype i = 0; i < m.tiles.size(); ++i) {
        const qsizetype column = i % m.columns;
        const qsizetype row = i / m.columns;
        double x = left + columnGap * double(column);
        for (qsizetype c = 0; c < column; ++c)
            x += m.columnWidths[c];
        double y = bounds.top() + rowGap * double(row);
        for (qsizetype r = 0; r < row; ++r)
            y += m.rowHeights[r];
        rects.append(QRectF(QPointF(x, y), m.tiles[i]));
    }
    return rects;
}

} // namespace pelmar::PinGridLayout
