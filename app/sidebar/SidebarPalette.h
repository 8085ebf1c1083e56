#pragma once

#include "app/ui/Look.h"

#include <QColor>

namespace pelmar::SidebarPalette {

// The sidebar's own greys and row fills, by scheme. The ink grey is the
// look's ink (252 dark, 20 light).
inline QColor highlight(const Look& look)
{
    return Look::grey(119, look.dark ? 0.173 : 0.09);
}
inline QColor pickedFill(const Look& look)
{
    return look.pick(qRgb(97, 136, 178), qRgb(55, 108, 163), look.dark ? 0.457 : 0.335);
}
inline QColor openFill(const Look& look)
{
    return look.dark ? QColor(255, 255, 255, qRound(0.12 * 255)) : QColor(255, 255, 255);
}
inline QColor openBorder(const Look& look)
{
    return look.dark ? QColor(255, 255, 255, qRound(0.08 * 255)) : QColor(20, 30, 60, qRound(0.07 * 255));
}
inline QColor openShadow(const Look& look)
{
    return look.dark ? QColor(0, 0, 0, qRound(0.3 * 255)) : QColor(20, 30, 60, qRound(0.04 * 255));
}
inline QColor titlePill(const Look& look)
{
    return look.dark ? QColor(37, 37, 39) : QColor(118, 118, 128, qRound(0.12 * 255));
}
inline QColor badgeRing(const Look& look)
{
    return look.byScheme(17, 247);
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
