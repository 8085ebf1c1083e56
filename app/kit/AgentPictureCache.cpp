#include "app/kit/AgentPictureCache.h"

#include "app/state/Pictures.h"
#include "core/agents/Agent.h"
#include "core/agents/AgentFaces.h"
#include "core/agents/AgentPictureSource.h"

#include <QCache>
#include <QElapsedTimer>
#include <QApplication>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <deque>

namespace pelmar::AgentPictureCache {

namespace {

// Allocation ceiling for one decode, in megabytes: a picture that would
// need more is refused rather than taking the process down.
constexpr int pictureCacheAllocationMB = 256;

// A turn of the event loop decodes at most this many waiting pictures, and
// starts no new one past this many milliseconds, so that input and paints
// go on between turns.
constexpr int pictureCacheDecodesPerTurn = 4;
constexpr qint64 pictureCacheTurnMs = 8;

struct PictureCacheWaiting {
    QString key;
    AgentPictureSource source;
};

struct PictureCacheTables {
    QHash<QString, QImage> pictures;
    QHash<QString, QImage> standing;
    // Circle-cut pixmaps by key, pixel side; cost in kilobytes.
    QCache<QString, QPixmap> circles{48 * 1024};
    int decodes = 0;

    // The deferral: pictures waiting for their decode, in the order asked.
    bool deferring = false;
    bool turnScheduled = false;
    // A window has been exposed and a turn has passed since: its first
    // frame is out.
    bool frameOut = false;
    std::deque<PictureCacheWaiting> queue;
    QSet<QString> waitingKeys;
    // What is being painted on now, and the widgets that painted a
    // waiting picture (or, for a paint on something else, every window).
    QPaintDevice* target = nullptr;
    QList<QPointer<QWidget>> toRepaint;
    bool repaintAll = false;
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

// Keeps a decoded picture. The table is emptied all at once rather than
// entry by entry: no eviction order to keep, and a roster never needs
// anywhere near this many.
void pictureCacheKeep(const QString& key, const QImage& decoded)
{
    PictureCacheTables& tables = pictureCacheTables();
    if (tables.pictures.size() > tableLimit)
        tables.pictures.clear();
    tables.pictures.insert(key, decoded);
}

void pictureCacheNoteTarget()
{
    PictureCacheTables& tables = pictureCacheTables();
    if (tables.target && tables.target->devType() == QInternal::Widget) {
        QWidget* widget = static_cast<QWidget*>(tables.target);
        if (!tables.toRepaint.contains(widget))
            tables.toRepaint.append(widget);
        return;
    }
    tables.repaintAll = true;
}

void pictureCacheRepaint()
{
    PictureCacheTables& tables = pictureCacheTables();
    const QList<QPointer<QWidget>> widgets = std::exchange(tables.toRepaint, {});
    if (std::exchange(tables.repaintAll, false)) {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (window->isVisible())
                window->update();
        }
    }
    for (const QPointer<QWidget>& widget : widgets) {
        if (widget)
            widget->update();
    }
}

bool pictureCacheWindowExposed()
{
    const QList<QWindow*> windows = QGuiApplication::topLevelWindows();
    return std::any_of(windows.cbegin(), windows.cend(), [](const QWindow* window) { return window->isExposed(); });
}

void pictureCacheTurn();

void pictureCacheScheduleTurn(int delayMs)
{
    PictureCacheTables& tables = pictureCacheTables();
    if (tables.turnScheduled)
        return;
    tables.turnScheduled = true;
    QTimer::singleShot(delayMs, qApp, &pictureCacheTurn);
}

// Decodes the first few waiting pictures, once a window is on screen: what
// was asked for before it showed waits until its first frame is out.
void pictureCacheTurn()
{
    PictureCacheTables& tables = pictureCacheTables();
    tables.turnScheduled = false;
    if (tables.queue.empty())
        return;
    if (!tables.frameOut) {
        // An exposed window paints in the turn that exposed it; the decodes
        // start on the turn after, once that frame is out.
        if (pictureCacheWindowExposed())
            tables.frameOut = true;
        pictureCacheScheduleTurn(tables.frameOut ? 0 : 16);
        return;
    }
    QElapsedTimer clock;
    clock.start();
    for (int done = 0; done < pictureCacheDecodesPerTurn && !tables.queue.empty()
                       && clock.elapsed() < pictureCacheTurnMs;
         ++done) {
        const PictureCacheWaiting next = std::move(tables.queue.front());
        tables.queue.pop_front();
        tables.waitingKeys.remove(next.key);
        pictureCacheKeep(next.key, pictureCacheDecode(next.source));
    }
    if (tables.queue.empty())
        tables.deferring = false;
    else
        pictureCacheScheduleTurn(0);
    pictureCacheRepaint();
}

} // namespace

void deferFirstDecodes()
{
    pictureCacheTables().deferring = true;
}

bool decodesDeferred()
{
    return pictureCacheTables().deferring;
}

bool waiting(const QString& key)
{
    return pictureCacheTables().waitingKeys.contains(key);
}

int waitingCount()
{
    return int(pictureCacheTables().queue.size());
}

PaintTarget::PaintTarget(const QPainter& painter)
    : m_previous(std::exchange(pictureCacheTables().target, painter.device()))
{
}

PaintTarget::~PaintTarget()
{
    pictureCacheTables().target = m_previous;
}

QImage decodeBytes(const QByteArray& bytes, int maxSide)
{
    Pictures::Decoding decoding;
    decoding.allocationMB = pictureCacheAllocationMB;
    if (maxSide > 0)
        decoding.size = [maxSide](QSize size) {
            if (std::max(size.width(), size.height()) <= maxSide)
                return QSize();
            const double factor = double(maxSide) / std::max(size.width(), size.height());
            return QSize(std::max(1, int(std::lround(size.width() * factor))),
                         std::max(1, int(std::lround(size.height() * factor))));
        };
    return Pictures::decode(bytes, decoding).value_or(QImage());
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
    if (tables.deferring && QCoreApplication::instance()) {
        if (!tables.waitingKeys.contains(key)) {
            tables.waitingKeys.insert(key);
            tables.queue.push_back({key, *source});
        }
        pictureCacheNoteTarget();
        pictureCacheScheduleTurn(0);
        return {};
    }
    QImage decoded = pictureCacheDecode(*source);
    pictureCacheKeep(key, decoded);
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
    tables.deferring = false;
    tables.frameOut = false;
    tables.queue.clear();
    tables.waitingKeys.clear();
    tables.toRepaint.clear();
    tables.repaintAll = false;
}

} // namespace pelmar::AgentPictureCache
