#pragma once

#include <QPainterPath>
#include <QRectF>

class QWidget;

namespace pelmar {

// The ground of a pop-up window that draws its own rounded panel. Its
// corners are see-through only where a compositing manager shows what lies
// behind a window's transparent pixels; an X server without one shows them
// black, so there the pop-up is square, as Qt's own styles draw their menus.
namespace PopupGround {

// Readies `popup`, a window not shown yet, for the screen it shows on now.
void prepare(QWidget* popup);
// The same for a screen that does or does not compose.
void prepare(QWidget* popup, bool composited);
// Whether the pop-up's corners are round.
bool rounded(const QWidget* popup);
// The outline to fill and edge: `box` with corners of `radius` pixels, or
// square where the pop-up is.
QPainterPath shape(const QWidget* popup, const QRectF& box, qreal radius);

} // namespace PopupGround

} // namespace pelmar
