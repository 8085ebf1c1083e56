#pragma once

#include "app/ui/Look.h"

#include <QColor>

namespace pelmar::SidebarPalette {

// The sidebar's own greys and row fills, by scheme. The ink grey is the
// look's ink (252 dark, 20 light).
inline QColor highlight(const Look& look)
{
    return look.rowHighlight();
}
inline QColor pickedFill(const Look& look)
{
    return look.pickedRow();
}
inline QColor openFill(const Look& look)
{
    return Look::highlight(look.dark ? qRound(0.12 * 255) : 255);
}
inline QColor openBorder(const Look& look)
{
    return look.dark ? Look::highlight(qRound(0.08 * 255)) : Look::cardEdge();
}
inline QColor openShadow(const Look& look)
{
    return look.dark ? Look::shadow(qRound(0.3 * 255)) : Look::cardDrop();
}
inline QColor titlePill(const Look& look)
{
    return look.titlePill();
}
inline QColor badgeRing(const Look& look)
{
    return look.badgeRing();
}
// The column's backing: a grey (12 dark, 250 light) at 0.93 over the
// sidebar material over the window's ground, as one opaque colour, so a
// fade or a notch can be painted in it.
QColor ground(const Look& look);
// A row corner: 10 in the dark scheme, 14 in the light one.
inline double rowRadius(const Look& look)
{
    return look.dark ? 10 : 14;
}

} // namespace pelmar::SidebarPalette
