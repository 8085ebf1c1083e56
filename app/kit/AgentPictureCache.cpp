#include "app/kit/AgentPictureCache.h"

#include "core/agents/Agent.h"
#include "core/agents/AgentFaces.h"
#include "core/agents/AgentPictureSource.h"

#include <QBuffer>
#include <QCache>
#include <QHash>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>

namespace pelmar::AgentPictureCache {

namespace {

// Allocation ceiling for one decode, in megabytes: a picture that would
// need more is refused rather than taking the process down.
constexpr int pictureCacheAllocationMB = 256;

struct PictureCacheTables {
    QHash<QString, QImage> pictures;
    QHash<QString, QImage> standing;
    // Circle-cut pixmaps by key, pixel side; cost in kilobytes.
    QCache<QString, QPixmap> circles{48 * 1024};
    int decodes = 0;
};

PictureCacheTables& pictureCacheTables()
{
    static PictureCacheTables tables;
    return tables;
}

QImage pictureCacheDecode(const AgentPictureSource& source)
{
    ++pictureCacheTables().decodes;
    if (const AgentFace* face = source.face()) {
        const std::optional<QByteArray> bytes = face->imageData();
        return bytes ? decodeBytes(*bytes, decodeSide) : QImage();
    }
    if (const AgentPictureSource::Own* own = source.own())
        return decodeDataURL(own->dataURL);
    return {};
}

} // namespace

QImage decodeBytes(const QByteArray& bytes, int maxSide)
{
    if (bytes.isEmpty())
        return {};
    QByteArray data = bytes;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAllocationLimit(pictureCacheAllocationMB);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (maxSide > 0 && size.isValid() && std::max(size.width(), size.height()) > maxSide) {
        const double factor = double(maxSide) / std::max(size.width(), size.height());
        reader.setScaledSize(QSize(std::max(1, int(std::lround(size.width() * factor))),
                                   std::max(1, int(std::lround(size.height() * factor)))));
    }
    QImage image = reader.read();
    if (image.isNull())
        return {};
    return image;
}

QImage decodeDataURL(const QString& dataURL)
{
    const qsizetype comma = dataURL.indexOf(u',');
    if (comma < 0)
        return {};
    const auto decoded = QByteArray::fromBase64Encoding(QStringView(dataURL).mid(comma + 1).toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return {};
    return decodeBytes(*decoded, decodeSide);
}

QImage image(const std::optional<AgentPictureSource>& source)
{
    if (!source)
        return {};
    PictureCacheTables& tables = pictureCacheTables();
    const QString key = source->key();
    if (!tables.pictures.isEmpty()) {
        const auto found = tables.pictures.constFind(key);
        if (found != tables.pictures.cend())
            return *found;
    }
    QImage decoded = pictureCacheDecode(*source);
    // Emptied all at once rather than entry by entry: no eviction order to
    // keep, and a roster never needs anywhere near this many.
    if (tables.pictures.size() > tableLimit)
        tables.pictures.clear();
    tables.pictures.insert(key, decoded);
    return decoded;
}

std::optional<QString> avatarKey(const Agent& agent)
{
    if (!agent.isGroup) {
        const std::optional<AgentPictureSource> source = pictureSource(agent);
        return source ? std::optional<QString>(source->key()) : std::nullopt;
    }
    if (!agent.avatarDataURL || !agent.avatarDataURL->startsWith(u"data:image"))
        return std::nullopt;
    if (agent.avatarVersion)
        return *agent.avatarVersion;
    return QStringLiteral("g|") + agent.id + u'|' + QString::number(agent.avatarDataURL->toUtf8().size());
}

QImage avatarImage(const Agent& agent)
{
    if (!agent.isGroup)
        return image(pictureSource(agent));
    const std::optional<QString> key = avatarKey(agent);
    if (!key)
        return {};
    return image(AgentPictureSource(AgentPictureSource::Own{*agent.avatarDataURL, *key}));
}

QImage standingImage(const AgentFace& face)
{
    PictureCacheTables& tables = pictureCacheTables();
    const auto found = tables.standing.constFind(face.id);
    if (found != tables.standing.cend())
        return *found;
    const std::optional<QByteArray> bytes = face.standingImageData();
    ++tables.decodes;
    QImage decoded = bytes ? decodeBytes(*bytes, 0) : QImage();
    tables.standing.insert(face.id, decoded);
    return decoded;
}

QPixmap circle(const QString& key, const QImage& image, int side)
{
    if (image.isNull() || side <= 0)
        return {};
    PictureCacheTables& tables = pictureCacheTables();
    // The image's cache key too: a key decoded again (after the table was
    // emptied) may hold another picture.
    const QString cacheKey = key + u'@' + QString::number(side) + u'#' + QString::number(image.cacheKey());
    if (QPixmap* hit = tables.circles.object(cacheKey))
        return *hit;
    QImage canvas(side, side, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    {
        QPainter p(&canvas);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        QPainterPath round;
        round.addEllipse(QRectF(0, 0, side, side));
        p.setClipPath(round);
        const QRectF target(0, 0, side, side);
        // Stock faces are line drawings on a clear ground: they stand on
        // their own backdrop (a light one when they name none) so that they
        // read on dark grounds too.
        if (const std::optional<AgentFace> face = AgentFaces::faceWithId(key)) {
            QColor backdrop(233, 233, 236);
            if (face->backdrop)
                backdrop = QColor::fromRgbF(float(face->backdrop->r), float(face->backdrop->g), float(face->backdrop->b));
            p.fillRect(target, backdrop);
        }
        if (image.width() <= 0 || image.height() <= 0) {
            p.drawImage(target, image);
        } else {
            const double factor = std::max(double(side) / image.width(), double(side) / image.height());
            const QSizeF drawn(image.width() * factor, image.height() * factor);
            const QImage scaled = image.scaled(drawn.toSize().expandedTo(QSize(1, 1)), Qt::IgnoreAspectRatio,
                                               Qt::SmoothTransformation);
            p.drawImage(QPointF((side - scaled.width()) / 2.0, (side - scaled.height()) / 2.0), scaled);
        }
    }
    auto* pixmap = new QPixmap(QPixmap::fromImage(std::move(canvas)));
    tables.circles.insert(cacheKey, pixmap, std::max(1, side * side * 4 / 1024));
    return *pixmap;
}

int tableSize()
{
    return int(pictureCacheTables().pictures.size());
}

bool holds(const QString& key)
{
    return pictureCacheTables().pictures.contains(key);
}

int decodeCount()
{
    return pictureCacheTables().decodes;
}

void clearAll()
{
    PictureCacheTables& tables = pictureCacheTables();
    tables.pictures.clear();
    tables.standing.clear();
    tables.circles.clear();
}

} // namespace pelmar::AgentPictureCache
