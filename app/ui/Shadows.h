#pragma once

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QRectF>

class QPainter;
class QPainterPath;
class QWidget;

namespace pelmar {

// A soft shadow under a shape with round corners `radius`: the shape in the
// shadow's colour (its alpha included), blurred by three box passes (close
// to a Gaussian) so that it reaches `blur` past the shape's edge, and moved
// by `offset`; all in the painter's units. It is worked out at a `reduce`th
// of the size and drawn stretched, which the blur hides; 1 works it out
// pixel for pixel, for small shadows.
struct SoftShadow {
    qreal radius = 0;
    qreal blur = 0;
    QPointF offset;
    QColor colour;
    int reduce = 4;
    bool operator==(const SoftShadow&) const = default;
};

// A shadow drawn as `count` rounded rings laid one over another, each
// `colour` (so the middle is deepest): the widest `spread` wider than the
// shape in all (half on each side), the others evenly narrower, their
// corners growing with them. They fall by `drop`; with `dropGrows` the
// widest falls all of it and the others evenly less.
struct RingShadow {
    int count = 1;
    qreal spread = 0;
    QPointF drop;
    QColor colour;
    bool dropGrows = false;
};

// The application's shadows, one place for each way of drawing one.
namespace Shadows {

// The soft shadow of a shape of `size` alone: `blur` wider than the shape on
// every side (at the reduced size). The last few asked for are kept.
QImage softImage(QSize size, const SoftShadow& shadow);
// Paints the soft shadow of `shape`.
void paintSoft(QPainter& painter, const QRectF& shape, const SoftShadow& shadow);
// What the soft shadow of `shape` covers.
QRectF softReach(const QRectF& shape, const SoftShadow& shadow);

// Paints the ring shadow of a rectangle with round corners `radius`.
void paintRings(QPainter& painter, const QRectF& shape, qreal radius, const RingShadow& shadow);

// A hard edge of shadow: `shape` filled in `colour`, moved by `offset`
// (cards lifted a point off the page).
void paintDrop(QPainter& painter, const QPainterPath& shape, QPointF offset, const QColor& colour);
// The same under a rectangle with round corners `radius`.
void paintDrop(QPainter& painter, const QRectF& shape, qreal radius, QPointF offset, const QColor& colour);

// Gives a widget that paints no shadow of its own one drawn around it by
// the widget system (its graphics effect), blurred by `blur` and moved by
// `offset`; again, changes the one it has.
void attach(QWidget* widget, qreal blur, QPointF offset, const QColor& colour);

} // namespace Shadows

} // namespace pelmar
