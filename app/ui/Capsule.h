#pragma once

#include <QPainterPath>
#include <QRectF>

class QBrush;
class QPainter;

namespace pelmar {

// The capsule: a rectangle whose short ends are half circles (corner radius
// half its height), the shape of the application's pills, tracks, chips and
// round-ended buttons. One place draws it, so every capsule has the same
// curve.
namespace Capsule {

// Adds the capsule of `box` to `path`.
void add(QPainterPath& path, const QRectF& box);
QPainterPath path(const QRectF& box);
// Draws it with the painter's pen and brush.
void draw(QPainter& painter, const QRectF& box);
// Fills it with `brush`, with no edge.
void fill(QPainter& painter, const QRectF& box, const QBrush& brush);

} // namespace Capsule

} // namespace pelmar
