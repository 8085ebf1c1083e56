#include "app/ui/Icons.h"

#include "app/ui/private/IconTable.h"

#include <QFile>
#include <QHash>
#include <QPainter>
#include <QRectF>
#include <QRegularExpression>
#include <QSvgRenderer>

#include <algorithm>
#include <memory>

namespace pelmar::Icons {

namespace {

const IconRow* iconRowFor(QStringView symbol)
{
    const IconRow* begin = iconTable();
    const IconRow* end = begin + iconTableSize();
    const IconRow* row = std::lower_bound(begin, end, symbol, [](const IconRow& r, QStringView name) {
        return QStringView(r.symbol) < name;
    });
    if (row == end || QStringView(row->symbol) != symbol)
        return nullptr;
    return row;
}

// The SVG of a row with its ink set to `colour`: lucide draws with
// "currentColor" strokes, and a filled symbol fills its shapes as well.
QByteArray iconSvgTinted(const IconRow& row, const QColor& colour)
{
    static QHash<QString, QByteArray> sources;
    const QString path = QStringLiteral(":/app/icons/") + QString::fromUtf16(row.file) + QStringLiteral(".svg");
    auto found = sources.find(path);
    if (found == sources.end()) {
        QFile file(path);
        QByteArray bytes;
        if (file.open(QIODevice::ReadOnly))
            bytes = file.readAll();
        found = sources.insert(path, bytes);
    }
    QByteArray svg = *found;
    const QByteArray ink = colour.name(QColor::HexRgb).toLatin1();
    svg.replace("currentColor", ink);
    if (row.filled)
        svg.replace("fill=\"none\"", QByteArray("fill=\"" + ink + "\""));
    if (colour.alpha() < 255) {
        const QByteArray opacity = QByteArray::number(colour.alphaF(), 'f', 3);
        svg.replace("<svg", QByteArray("<svg opacity=\"" + opacity + "\""));
    }
    return svg;
}

// A filled "…circle.fill" symbol shows its mark cut out of the disc, as
// the ground behind it: the mark's strokes alone, to erase with.
QByteArray iconSvgCutMarks(const IconRow& row)
{
    const IconRow outlined{row.symbol, row.file, false};
    const QByteArray svg = iconSvgTinted(outlined, QColor(0, 0, 0));
    static const QRegularExpression discs(QStringLiteral("<circle[^>]*/>"));
    return QString::fromUtf8(svg).remove(discs).toUtf8();
}

struct IconCacheKey {
    QString symbol;
    int pixels;
    QRgb rgba;
    bool operator==(const IconCacheKey&) const = default;
};

size_t qHash(const IconCacheKey& key, size_t seed = 0)
{
    return qHashMulti(seed, key.symbol, key.pixels, key.rgba);
}

} // namespace

bool has(QStringView symbol)
{
    return iconRowFor(symbol) != nullptr;
}

QString file(QStringView symbol)
{
    const IconRow* row = iconRowFor(symbol);
    if (!row)
        return {};
    return QStringLiteral(":/app/icons/") + QString::fromUtf16(row->file) + QStringLiteral(".svg");
}

QPixmap pixmap(QStringView symbol, qreal points, const QColor& colour, qreal devicePixelRatio)
{
    const IconRow* row = iconRowFor(symbol);
    const int pixels = std::max(1, qRound(points * devicePixelRatio));
    if (!row)
        return {};
    static QHash<IconCacheKey, QPixmap> cache;
    const IconCacheKey key{symbol.toString(), pixels, colour.rgba()};
    if (const auto found = cache.constFind(key); found != cache.constEnd())
        return *found;
    QPixmap image(pixels, pixels);
    image.fill(Qt::transparent);
    QSvgRenderer renderer(iconSvgTinted(*row, colour));
    if (renderer.isValid()) {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter, QRectF(0, 0, pixels, pixels));
        if (row->filled && QStringView(row->symbol).endsWith(u".circle.fill")) {
            QSvgRenderer marks(iconSvgCutMarks(*row));
            painter.setCompositionMode(QPainter::CompositionMode_DestinationOut);
            marks.render(&painter, QRectF(0, 0, pixels, pixels));
        }
    }
    image.setDevicePixelRatio(devicePixelRatio);
    // Views ask for a handful of sizes and colours; a bound keeps a theme
    // toggled all day from growing it without end.
    if (cache.size() > 2000)
        cache.clear();
    cache.insert(key, image);
    return image;
}

QIcon icon(QStringView symbol, const QColor& colour)
{
    QIcon result;
    for (const qreal ratio : {1.0, 2.0})
        result.addPixmap(pixmap(symbol, 16, colour, ratio));
    return result;
}

void paint(QPainter& painter, const QRectF& rect, QStringView symbol, const QColor& colour)
{
    const qreal side = std::min(rect.width(), rect.height());
    if (side <= 0)
        return;
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QPixmap image = pixmap(symbol, side, colour, ratio);
    if (image.isNull())
        return;
    const QRectF target(rect.center().x() - side / 2, rect.center().y() - side / 2, side, side);
    painter.drawPixmap(target, image, QRectF(0, 0, image.width(), image.height()));
}

} // namespace pelmar::Icons
