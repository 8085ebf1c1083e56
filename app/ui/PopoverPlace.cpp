#include "app/ui/PopoverPlace.h"

#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace pelmar {

namespace {

// Keeps [at, at + length) inside [low, high) where it fits, else starts it
// at `low`.
int popoverPlaceClamp(int at, int length, int low, int high)
{
    if (length >= high - low)
        return low;
    return std::clamp(at, low, high - length);
}

} // namespace

QPoint PopoverPlace::within(const Request& request, const QRect& bounds)
{
    const QSize size = request.size;
    const QRect& anchor = request.anchor;
    const int below = anchor.bottom() + 1 + request.gap;
    const int above = anchor.top() - request.gap - size.height();
    const bool fitsBelow = below + size.height() <= bounds.bottom() + 1;
    const bool fitsAbove = above >= bounds.top();
    int y = request.prefer == Side::below ? below : above;
    if (request.prefer == Side::below && !fitsBelow && fitsAbove)
        y = above;
    else if (request.prefer == Side::above && !fitsAbove && fitsBelow)
        y = below;

    int x = 0;
    switch (request.align) {
    case Align::centre:
        x = anchor.left() + (anchor.width() - size.width()) / 2;
        break;
    case Align::leading:
        x = anchor.left();
        break;
    case Align::trailing:
        x = anchor.right() + 1 - size.width();
        break;
    }
    return {popoverPlaceClamp(x, size.width(), bounds.left(), bounds.right() + 1),
            popoverPlaceClamp(y, size.height(), bounds.top(), bounds.bottom() + 1)};
}

QRect PopoverPlace::bounds(const QWidget& anchorWidget)
{
    const QWidget* main = anchorWidget.window();
    while (main->parentWidget())
        main = main->parentWidget()->window();
    QRect area(main->mapToGlobal(QPoint(0, 0)), main->size());
    if (const QScreen* screen = main->screen()) {
        // A window partly off the screen keeps its popovers on it.
        if (const QRect shown = area.intersected(screen->availableGeometry()); !shown.isEmpty())
            area = shown;
    }
    return area;
}

QPoint PopoverPlace::place(const Request& request, const QWidget& anchorWidget)
{
    return within(request, bounds(anchorWidget));
}

} // namespace pelmar
