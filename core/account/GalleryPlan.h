#pragma once

#include <QList>

#include <optional>

namespace pelmar {

// A gallery of pictures laid out as one row of tiles: the row's height, each
// tile's width and how many pictures the last tile stands for, in the units
// of the view that draws it.
namespace GalleryPlan {

inline constexpr double maxHeight = 192.0;
inline constexpr double minHeight = 64.0;
inline constexpr double spacing = 6.0;
inline constexpr int maxTiles = 3;
inline constexpr double defaultAspect = 4.0 / 3.0;

// A picture's size when known.
struct Size {
    std::optional<double> width;
    std::optional<double> height;
};

struct Plan {
    double height = maxHeight;
    QList<double> widths;
    // Pictures the last tile stands for, itself included; 0 when every
    // picture has a tile.
    int foldedCount = 0;

    bool operator==(const Plan&) const = default;
};

Plan plan(const QList<Size>& sizes, double availableWidth, double gap = spacing);
// The width a row may take in a space `width` wide.
double rowWidth(double width);

} // namespace GalleryPlan

} // namespace pelmar
