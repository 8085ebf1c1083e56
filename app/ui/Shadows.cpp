#include "app/ui/Shadows.h"

#include <QGraphicsDropShadowEffect>
#include <QList>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace pelmar {

namespace {

// Three passes of a box blur of radius `r`, along rows and then columns;
// nothing lies beyond the image's edges.
void shadowsBlur(QImage& alpha, int r)
{
    const int w = alpha.width();
    const int h = alpha.height();
    const int span = 2 * r + 1;
    QList<int> line;
    for (int pass = 0; pass < 3; ++pass) {
        for (int vertical = 0; vertical < 2; ++vertical) {
            const int lines = vertical ? w : h;
            const int length = vertical ? h : w;
            line.resize(length);
            for (int l = 0; l < lines; ++l) {
                auto at = [&](int i) -> uchar& { return vertical ? alpha.scanLine(i)[l] : alpha.scanLine(l)[i]; };
                for (int i = 0; i < length; ++i)
                    line[i] = at(i);
                int sum = 0;
                for (int i = 0; i <= std::min(r, length - 1); ++i)
                    sum += line[i];
                for (int i = 0; i < length; ++i) {
                    at(i) = uchar(sum / span);
                    if (i + r + 1 < length)
                        sum += line[i + r + 1];
                    if (i - r >= 0)
                        sum -= line[i - r];
                }
            }
        }
    }
}

struct KeptShadow {
    QSize size;
    SoftShadow shadow;
    QImage image;
};

// The soft shadows drawn lately: a card's shadow is asked for on every
// frame of its motion.
QList<KeptShadow>& shadowsKept()
{
    static QList<KeptShadow> kept;
    return kept;
}

constexpr qsizetype shadowsKeptMost = 6;

} // namespace

QImage Shadows::softImage(QSize size, const SoftShadow& shadow)
{
    QList<KeptShadow>& kept = shadowsKept();
    for (qsizetype i = 0; i < kept.size(); ++i) {
        if (kept[i].size == size && kept[i].shadow == shadow) {
            if (i > 0)
                kept.move(i, 0);
            return kept.first().image;
        }
    }
    const qreal reduce = std::max(1, shadow.reduce);
    const int pad = int(std::ceil(shadow.blur / reduce));
    const QSize small(int(std::ceil(size.width() / reduce)) + 2 * pad, int(std::ceil(size.height() / reduce)) + 2 * pad);
    QImage alpha(small, QImage::Format_Alpha8);
    alpha.fill(0);
    {
        QPainter painter(&alpha);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        const qreal radius = shadow.radius / reduce;
        painter.drawRoundedRect(QRectF(pad, pad, size.width() / reduce, size.height() / reduce), radius, radius);
    }
    shadowsBlur(alpha, std::max(1, int(shadow.blur / reduce / 3)));
    QImage coloured(small, QImage::Format_ARGB32_Premultiplied);
    coloured.fill(shadow.colour);
    {
        QPainter painter(&coloured);
        painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        painter.drawImage(0, 0, alpha);
    }
    kept.prepend(KeptShadow{size, shadow, coloured});
    if (kept.size() > shadowsKeptMost)
        kept.removeLast();
    return coloured;
}

QRectF Shadows::softReach(const QRectF& shape, const SoftShadow& shadow)
{
    const qreal b = shadow.blur;
    return shape.translated(shadow.offset).adjusted(-b, -b, b, b);
}

void Shadows::paintSoft(QPainter& painter, const QRectF& shape, const SoftShadow& shadow)
{
    if (shadow.colour.alpha() <= 0 || shape.isEmpty())
        return;
    const QImage image = softImage(shape.size().toSize(), shadow);
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(softReach(shape, shadow), image);
    painter.restore();
}

void Shadows::paintRings(QPainter& painter, const QRectF& shape, qreal radius, const RingShadow& shadow)
{
    if (shadow.colour.alpha() <= 0 || shadow.count <= 0)
        return;
    for (int i = shadow.count; i >= 1; --i) {
        const qreal grow = shadow.spread * i / shadow.count;
        const QPointF drop = shadow.dropGrows ? shadow.drop * (qreal(i) / shadow.count) : shadow.drop;
        QPainterPath ring;
        ring.addRoundedRect(shape.translated(drop).adjusted(-grow / 2, -grow / 2, grow / 2, grow / 2), radius + grow / 2,
                            radius + grow / 2);
        painter.fillPath(ring, shadow.colour);
    }
}

void Shadows::paintDrop(QPainter& painter, const QPainterPath& shape, QPointF offset, const QColor& colour)
{
    if (colour.alpha() > 0)
        painter.fillPath(shape.translated(offset), colour);
}

void Shadows::paintDrop(QPainter& painter, const QRectF& shape, qreal radius, QPointF offset, const QColor& colour)
{
    QPainterPath path;
    path.addRoundedRect(shape, radius, radius);
    paintDrop(painter, path, offset, colour);
}

void Shadows::attach(QWidget* widget, qreal blur, QPointF offset, const QColor& colour)
{
    auto* effect = qobject_cast<QGraphicsDropShadowEffect*>(widget->graphicsEffect());
    if (!effect) {
        effect = new QGraphicsDropShadowEffect(widget);
        widget->setGraphicsEffect(effect);
    }
    effect->setBlurRadius(blur);
    effect->setOffset(offset);
    effect->setColor(colour);
}

} // namespace pelmar
