/*
 * Turns a file name into a square icon picture. The name's extension picks an SVG among the app's
 * resources; every other kind gets a document symbol on a tinted square. `paint` measures its
 * rectangle and asks `pixmap` for a picture in the device's own pixels, which `pixmap` renders
 * once and then keeps in a cache shared by all callers.
 */
#include "app/ui/FileIcons.h"

#include "app/ui/Icons.h"
#include "app/ui/Look.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QRectF>
#include <QSvgRenderer>

#include <algorithm>

namespace pelmar {

namespace {

// The extension a file name's icon goes by: what follows its last dot, when
// that dot does not start the name (".md" alone is a hidden file, no kind).
QString fileIconsExtension(QStringView fileName)
{
    // Both separators count, so a dot in a folder's name is never taken for the file's:
    // "v1.2/README" gives no extension, "a.tar.GZ" gives "gz".
    const qsizetype slash = std::max(fileName.lastIndexOf(u'/'), fileName.lastIndexOf(u'\\'));
    const QStringView base = slash >= 0 ? fileName.mid(slash + 1) : fileName;
    const qsizetype dot = base.lastIndexOf(u'.');
    if (dot <= 0)
        return {};
    return base.mid(dot + 1).toString().toLower();
}

struct FileIconsKey {
    QString asset;
    int pixels;
    bool dark;
    bool operator==(const FileIconsKey&) const = default;
};

// Hashes the same three fields that `==` compares, as QHash needs: equal keys must hash alike.
size_t qHash(const FileIconsKey& key, size_t seed = 0)
{
    return qHashMulti(seed, key.asset, key.pixels, key.dark);
}

} // namespace

std::optional<QString> fileIconAsset(QStringView fileName)
{
    const QString ext = fileIconsExtension(fileName);
    if (ext == u"doc" || ext == u"docx" || ext == u"rtf")
        return QStringLiteral("FileIcons/word");
    if (ext == u"xls" || ext == u"xlsx" || ext == u"csv")
        return QStringLiteral("FileIcons/excel");
    if (ext == u"ppt" || ext == u"pptx")
        return QStringLiteral("FileIcons/powerpoint");
    if (ext == u"pdf")
        return QStringLiteral("FileIcons/pdf");
    if (ext == u"md" || ext == u"markdown" || ext == u"mdx")
        return QStringLiteral("FileIcons/markdown");
    return std::nullopt;
}

namespace FileIcons {

QString file(QStringView asset)
{
    if (!asset.startsWith(u"FileIcons/"))
        return {};
    return QStringLiteral(":/app/") + asset.toString() + QStringLiteral(".svg");
}

QPixmap pixmap(QStringView fileName, qreal points, const Look& look, qreal devicePixelRatio)
{
    // At least one pixel, since a pixmap of size zero cannot be painted on.
    const int pixels = std::max(1, qRound(points * devicePixelRatio));
    // Names of no known kind give an empty asset, so they share one cached picture per size and
    // scheme.
    const QString asset = fileIconAsset(fileName).value_or(QString());
    static QHash<FileIconsKey, QPixmap> cache;
    const FileIconsKey key{asset, pixels, look.dark};
    if (const auto found = cache.constFind(key); found != cache.constEnd())
        return *found;

    QPixmap image(pixels, pixels);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const QRectF square(0, 0, pixels, pixels);
        // The corner grows with the icon: 72 pixels give a radius of 12.
        const qreal radius = pixels * 6.0 / 36.0;
        QPainterPath clip;
        clip.addRoundedRect(square, radius, radius);
        painter.setClipPath(clip);
        bool drawn = false;
        if (!asset.isEmpty()) {
            QSvgRenderer renderer(file(asset));
            drawn = renderer.isValid();
            if (drawn)
                renderer.render(&painter, square);
        }
        // Also reached when the SVG is absent or does not parse, so a known kind still gets an
        // icon.
        if (!drawn) {
            painter.fillRect(square, Look::withAlpha(look.unread, 0.12));
            const qreal side = pixels / 2.0;
            const QPixmap symbol = Icons::pixmap(u"doc.fill", side, look.unread, 1.0);
            painter.drawPixmap(QPointF((pixels - side) / 2, (pixels - side) / 2), symbol);
        }
    }
    // Set only after painting: the drawing above counts in device pixels, and an earlier ratio
    // would scale its coordinates.
    image.setDevicePixelRatio(devicePixelRatio);
    // Emptied whole rather than by age, so it never holds more than 201 pictures.
    if (cache.size() > 200)
        cache.clear();
    cache.insert(key, image);
    return image;
}

void paint(QPainter& painter, const QRectF& rect, QStringView fileName, const Look& look)
{
    const qreal side = std::min(rect.width(), rect.height());
    if (side <= 0)
        return;
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QPixmap image = pixmap(fileName, side, look, ratio);
    const QRectF target(rect.center().x() - side / 2, rect.center().y() - side / 2, side, side);
    // The source rectangle is in the picture's own pixels, so the whole of it fills the target.
    painter.drawPixmap(target, image, QRectF(0, 0, image.width(), image.height()));
}

} // namespace FileIcons

} // namespace pelmar
