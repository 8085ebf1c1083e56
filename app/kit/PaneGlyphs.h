#pragma once

#include <QPainterPath>
#include <QRectF>

class QColor;
class QPainter;

namespace pelmar {

// The side pane's small glyphs, drawn on a grid of 24 units: in a rectangle
// one unit is the shorter side over 24, counted from the top-left corner
// (a glyph is not centred in a rectangle that is not square). They are
// stroked with fixed line widths, round caps and joins.
namespace TabGlyph {
enum class Kind { profile, routines, computer };
QPainterPath path(Kind kind, const QRectF& rect);
} // namespace TabGlyph

namespace PencilGlyph {
QPainterPath path(const QRectF& rect);
} // namespace PencilGlyph

namespace BellGlyph {
QPainterPath path(const QRectF& rect);
} // namespace BellGlyph

// The avatar button's hit area: the circle inset 3 on every side, and the
// 32-unit badge circle in the bottom-right corner.
namespace AvatarTriggerShape {
QPainterPath path(const QRectF& rect, qreal inset, qreal badge);
} // namespace AvatarTriggerShape

// Strokes `path` with round caps and joins.
void strokeGlyph(QPainter& painter, const QPainterPath& path, const QColor& colour, qreal width);

} // namespace pelmar
