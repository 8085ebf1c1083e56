#pragma once

#include "app/ui/Look.h"

namespace pelmar {

// The side pane's fixed greys, by scheme.
namespace PaneColours {
// Names, field text, selected glyphs: 245 dark, 29 light.
inline QColor ink(const Look& look, double opacity = 1.0)
{
    return Look::withAlpha(look.label(), opacity);
}
// Titles under names and field captions.
inline QColor caption(const Look& look)
{
    return look.secondaryLabel();
}
// The column's ground.
inline QColor ground(const Look& look)
{
    return look.onLabel();
}
// Tiles, tracks and badge fills.
inline QColor tile(const Look& look)
{
    return look.listTile();
}
// The resting underline of a field.
inline QColor restingLine(const Look& look)
{
    return look.overlay(0.1, 0.08);
}
// The hover fill of rows and small buttons: grey 119 at 0.173 dark, 0.09 light.
inline QColor hoverFill(const Look& look)
{
    return look.rowHighlight();
}
} // namespace PaneColours

} // namespace pelmar
