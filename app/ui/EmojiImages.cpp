#include "app/ui/EmojiImages.h"

#include <QCache>
#include <QFontMetricsF>
#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace pelmar::EmojiImages {

namespace {

struct Made {
    QImage image;
    // Where the box's left edge and vertical centre lie in the picture, in
    // logical pixels.
    QPointF offset;
};

// A few reaction rows' worth; each picture is a few kilobytes.
QCache<QString, Made>& pictures()
{
    static QCache<QString, Made> cache(256);
    return cache;
}

int& madeCount()
{
    static int count = 0;
    return count;
}

} // namespace

void paint(QPainter& painter, const QRectF& box, const QString& text, const QFont& font, const QColor& ink)
{
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QTransform& world = painter.worldTransform();
    // Only a picture placed pixel for pixel looks like the text it stands
    // for; under a rotation or a scale the text is drawn as it is.
    if (world.type() > QTransform::TxTranslate) {
        painter.save();
        painter.setFont(font);
        painter.setPen(ink);
        painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter, text);
        painter.restore();
        return;
    }
    // The glyphs land on whole device pixels counted from where the text
    // starts, so the picture is made for where in its pixel the box's left
    // edge falls, in quarters.
    const QPointF wanted = world.map(QPointF(box.left(), box.center().y())) * ratio;
    const qreal column = std::floor(wanted.x());
    const int quarter = std::clamp(int(std::round((wanted.x() - column) * 4)), 0, 4);
    const QString key = text + QChar(0) + font.key() + QChar(0) + QString::number(ink.rgba(), 16) + QChar(0)
        + QString::number(ratio) + QChar(0) + QString::number(quarter);
    Made* made = pictures().object(key);
    if (!made) {
        const QFontMetricsF metrics(font);
        // Room for what the glyphs draw past their advance and line.
        const qreal margin = std::ceil(metrics.height() / 4);
        const QSizeF size(std::ceil(metrics.horizontalAdvance(text)) + 2 * margin + 1,
                          std::ceil(metrics.height()) + 2 * margin);
        QImage image((size * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::transparent);
        {
            QPainter drawing(&image);
            drawing.setRenderHints(painter.renderHints());
            drawing.setFont(font);
            drawing.setPen(ink);
            const qreal start = margin + quarter / (4 * ratio);
            drawing.drawText(QRectF(start, 0, size.width() - start, size.height()), Qt::AlignLeft | Qt::AlignVCenter, text);
        }
        made = new Made{image, QPointF(margin, size.height() / 2)};
        pictures().insert(key, made, 1);
        ++madeCount();
    }
    // On the device's pixel grid, as the glyphs themselves would be.
    const QPointF corner(column / ratio - made->offset.x(), std::round((wanted.y() / ratio - made->offset.y()) * ratio) / ratio);
    painter.drawImage(corner - QPointF(world.dx(), world.dy()), made->image);
}

int made()
{
    return madeCount();
}

QFont colourFace(QFont text)
{
    QStringList families = text.families();
    if (families.isEmpty())
        families.append(text.family());
    families.removeAll(QStringLiteral("Noto Color Emoji"));
    families.prepend(QStringLiteral("Noto Color Emoji"));
    text.setFamilies(families);
    return text;
}

QString forColourFace(const QString& emoji)
{
    if (!emoji.contains(QChar(0xFE0F)))
        return emoji;
    QString drawn = emoji;
    drawn.remove(QChar(0xFE0F));
    return drawn;
}

} // namespace pelmar::EmojiImages
