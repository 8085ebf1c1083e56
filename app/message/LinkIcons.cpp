/*
 * Hands out the icons of linked sites by host key and fetches the ones it lacks in the background.
 * A lookup that misses starts one detached fetch per key and answers none. The result goes through
 * `store`, which raises the generation and emits `changed`, so callers know to ask again. The free
 * functions turn icon bytes into a rounded square image and render bundled brand marks, and each
 * kind of image has its own cache.
 */
#include "app/message/LinkIcons.h"

#include "core/base/Detach.h"
#include "core/requests/SiteIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QSvgRenderer>

namespace pelmar {

LinkIcons& LinkIcons::shared()
{
    // Created on first use and never deleted, so it isn't torn down among other statics at exit.
    static LinkIcons* icons = new LinkIcons;
    return *icons;
}

std::optional<QString> LinkIcons::siteKey(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return std::nullopt;
    QString host = url.host().toLower();
    if (host.startsWith(QLatin1String("www.")))
        host = host.mid(4);
    if (host.isEmpty())
        return std::nullopt;
    return host;
}

namespace {

QCoro::Task<> linkIconsFetch(QPointer<LinkIcons> icons, QString key)
{
    // The icon store keys and fetches by host; it only ever reaches the
    // site over https.
    std::optional<QByteArray> data = co_await SiteIcons::shared().icon(key);
    // The object can be gone by the time the fetch resumes, so the pointer is tested again here.
    if (icons)
        icons->store(key, std::move(data));
}

} // namespace

std::optional<LinkIcons::Icon> LinkIcons::icon(const QUrl& url)
{
    const std::optional<QString> key = siteKey(url);
    if (!key)
        return std::nullopt;
    const auto it = m_icons.constFind(*key);
    if (it != m_icons.cend()) {
        // An entry holding no bytes means the site answered without an icon, which is none without
        // a new fetch.
        if (*it)
            return Icon{*key, **it};
        return std::nullopt;
    }
    if (!m_asked.contains(*key)) {
        // Marked before the fetch starts, so further calls while it is under way don't start a
        // second one.
        m_asked.insert(*key);
        runDetached(linkIconsFetch(QPointer<LinkIcons>(this), *key));
    }
    return std::nullopt;
}

void LinkIcons::store(const QString& key, std::optional<QByteArray> data)
{
    m_asked.insert(key);
    m_icons.insert(key, std::move(data));
    ++m_generation;
    Q_EMIT changed();
}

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
        icon = QImage::fromData(data);
        if (icon.isNull() || icon.width() <= 0 || icon.height() <= 0)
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
    // The smaller ratio keeps the whole icon inside the square. A 64 × 32 icon at size 16 gives
    // min(0.5, 0.25) = 0.25, so it is drawn 16 × 8, four pixels from the top.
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
    // A very thin mark still gets one pixel: 100 × 1 at size 16 scales to 16 × 0.16, which rounds
    // to 0 and is raised to 1.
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
