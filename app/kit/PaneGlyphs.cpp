#include "app/kit/PaneGlyphs.h"

#include <QColor>
#include <QPainter>
#include <QPen>

#include <algorithm>

namespace pelmar {

namespace {

// A point of the 24-unit grid in `rect`.
struct PaneGlyphGrid {
    QRectF rect;
    qreal unit;
    explicit PaneGlyphGrid(const QRectF& r) : rect(r), unit(std::min(r.width(), r.height()) / 24) {}
    QPointF at(qreal x, qreal y) const { return {rect.left() + x * unit, rect.top() + y * unit}; }
    QRectF square(qreal x, qreal y, qreal side) const { return {at(x, y), QSizeF(side * unit, side * unit)}; }
    QRectF circle(qreal cx, qreal cy, qreal r) const
    {
        return {at(cx - r, cy - r), QSizeF(2 * r * unit, 2 * r * unit)};
    }
};

} // namespace

QPainterPath TabGlyph::path(Kind kind, const QRectF& rect)
{
    const PaneGlyphGrid g(rect);
    QPainterPath p;
    switch (kind) {
    case Kind::profile:
        p.addEllipse(g.square(8.4, 4.6, 7.2));
        p.moveTo(g.at(4.8, 19.6));
        p.cubicTo(g.at(6.1, 16.2), g.at(8.8, 14.4), g.at(12, 14.4));
        p.cubicTo(g.at(15.2, 14.4), g.at(17.9, 16.2), g.at(19.2, 19.6));
        break;
    case Kind::routines:
        p.addEllipse(g.square(3.8, 3.8, 16.4));
        p.moveTo(g.at(12, 7.4));
        p.lineTo(g.at(12, 12));
        p.lineTo(g.at(15.1, 14));
        break;
    case Kind::computer:
        p.addRoundedRect(QRectF(g.at(3.2, 4.4), QSizeF(17.6 * g.unit, 12 * g.unit)), 2.2 * g.unit, 2.2 * g.unit);
        p.moveTo(g.at(8.8, 19.8));
        p.lineTo(g.at(15.2, 19.8));
        p.moveTo(g.at(12, 16.4));
        p.lineTo(g.at(12, 19.8));
        break;
    }
    return p;
}

QPainterPath PencilGlyph::path(const QRectF& rect)
{
    const PaneGlyphGrid g(rect);
    QPainterPath p;
    p.moveTo(g.at(15.6, 4.6));
    // From 225° through 270° to 45°, angles growing with y downwards: Qt
    // counts them the other way.
    p.arcTo(g.circle(17.1, 6.1, 1.5 * 1.41421356), 135, -180);
    p.lineTo(g.at(8.4, 17.8));
    p.lineTo(g.at(4.4, 18.8));
    p.lineTo(g.at(5.4, 14.8));
    p.closeSubpath();
    p.moveTo(g.at(13.9, 6.3));
    p.lineTo(g.at(16.9, 9.3));
    return p;
}

QPainterPath BellGlyph::path(const QRectF& rect)
{
    const PaneGlyphGrid g(rect);
    QPainterPath p;
    p.moveTo(g.at(6.2, 16.6));
    p.lineTo(g.at(6.2, 11));
    p.arcTo(g.circle(12, 11, 5.8), 180, -180);
    p.lineTo(g.at(17.8, 16.6));
    p.lineTo(g.at(19.3, 18.2));
    p.lineTo(g.at(4.7, 18.2));
    p.closeSubpath();
    p.moveTo(g.at(10, 20.2));
    p.arcTo(g.circle(12, 20.2, 2), 180, 180);
    return p;
}

QPainterPath AvatarTriggerShape::path(const QRectF& rect, qreal inset, qreal badge)
{
    QPainterPath p;
    p.addEllipse(rect.adjusted(inset, inset, -inset, -inset));
    p.addEllipse(QRectF(rect.right() - badge, rect.bottom() - badge, badge, badge));
    p.setFillRule(Qt::WindingFill);
    return p;
}

void strokeGlyph(QPainter& painter, const QPainterPath& path, const QColor& colour, qreal width)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    pen.setMiterLimit(10);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
    painter.restore();
}

} // namespace pelmar
