#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace pelmar {

// Where the application's popovers go: beside their anchor, inside the main
// window. A popover takes the side of the anchor it prefers when it fits
// there, else the other side when that one fits, and is then shifted as
// little as it takes to lie within the window (within the screen's free
// area too); a popover larger than the window keeps its top left corner in.
namespace PopoverPlace {

enum class Side { below, above };
// Which of the anchor's edges the popover lines up with across.
enum class Align { centre, leading, trailing };

struct Request {
    QSize size;
    // The anchor in screen coordinates.
    QRect anchor;
    Side prefer = Side::below;
    Align align = Align::centre;
    // Pixels between the anchor and the popover.
    int gap = 0;
};

// The popover's top left corner inside `bounds` (screen coordinates).
QPoint within(const Request& request, const QRect& bounds);

// The same inside the main window that holds `anchorWidget` (the window
// its own window belongs to, when that is a dialog or sheet of it).
QPoint place(const Request& request, const QWidget& anchorWidget);

// The main window's content in screen coordinates, less what the screen
// keeps for panels.
QRect bounds(const QWidget& anchorWidget);

} // namespace PopoverPlace

} // namespace pelmar
