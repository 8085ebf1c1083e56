#include "app/render/private/LinkIcons.h"

#include "app/state/Pictures.h"

#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QSvgRenderer>

namespace pelmar {

namespace {

QHash<QString, QImage>& siteIconCache()
{
    static QHash<QString, QImage> cache;
    return cache;
}

} // namespace

std::optional<QImage> siteIconImage(const QString& key, const QByteArray& data, int size)
{
    if (size <= 0)
        return std::nullopt;
    QHash<QString, QImage>& cache = siteIconCache();
    QImage icon = cache.value(key);
    if (icon.isNull()) {
        icon = Pictures::decode(data, Pictures::siteIcon()).value_or(QImage());
        if (icon.isNull())
            return std::nullopt;
        if (cache.size() > 200)
            cache.clear();
        cache.insert(key, icon);
    }
    QImage out(size, size, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter painter(&out);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(0, 0, size, size), size * 0.22, size * 0.22);
    painter.setClipPath(clip);
    const qreal factor = std::min(qreal(size) / icon.height(), qreal(size) / icon.width());
    const QSizeF drawn(icon.width() * factor, icon.height() * factor);
    painter.drawImage(QRectF(QPointF((size - drawn.width()) / 2, (size - drawn.height()) / 2), drawn), icon);
    return out;
}

qsizetype siteIconCacheSize()
{
    return siteIconCache().size();
}

std::optional<QImage> brandImage(const QString& key, int size)
{
    static QHash<QString, QImage> cache;
    const QString cacheKey = key + u'@' + QString::number(size);
    const auto it = cache.constFind(cacheKey);
    if (it != cache.cend())
        return *it;
    QSvgRenderer renderer(QStringLiteral(":/core/brands/%1.svg").arg(key));
    if (!renderer.isValid())
        return std::nullopt;
    const QSizeF natural = renderer.defaultSize();
    if (natural.width() <= 0 || natural.height() <= 0 || size <= 0)
        return std::nullopt;
    const qreal factor = std::min(size / natural.height(), size / natural.width());
    const QSize drawn(std::max(1, qRound(natural.width() * factor)), std::max(1, qRound(natural.height() * factor)));
    QImage image(drawn, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter, QRectF(QPointF(0, 0), drawn));
    painter.end();
    cache.insert(cacheKey, image);
    return image;
}

} // namespace pelmar
