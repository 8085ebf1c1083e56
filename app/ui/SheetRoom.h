#pragma once

#include <QRect>
#include <QSize>

class QWidget;

namespace pelmar {

struct Look;

// Where a sheet that has a size of its own lies in its window. The window
// may be made smaller than such a sheet (down to 512 by 520 points), so a
// sheet never takes more than the window less a clear margin on every
// side: it keeps its own size where the window has room for it, and
// otherwise takes the room there is and scrolls what does not fit, its
// close button and its main button still inside the window.
namespace SheetRoom {

// What a sheet of `window` lies over: a main window's content, under its
// menu bar; any other window whole.
QWidget* content(QWidget* window);
// The clear margin between a sheet and each edge of its window, in pixels.
int margin(const Look& look);
// `wanted` within `room` less the margin on every side; never negative.
QSize fit(QSize wanted, QSize room, const Look& look);
// A sheet of `wanted` size fitted into `room` and centred in it.
QRect centred(QSize wanted, QSize room, const Look& look);

} // namespace SheetRoom

} // namespace pelmar
