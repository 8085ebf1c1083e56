#include "app/kit/AppLogoTile.h"

#include "app/ui/Look.h"
#include "app/ui/Theme.h"
#include "core/agents/Brands.h"
#include "core/base/Graphemes.h"
#include "core/connectors/ConnectorIcons.h"
#include "core/store/AppSlug.h"

#include <QFile>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>

namespace pelmar {

namespace {

std::optional<QString> appLogoMark(const QString& name)
{
    if (name.isEmpty())
        return std::nullopt;
    const QString file = QStringLiteral(":/core/brands/") + name + QStringLiteral(".svg");
    if (QFile::exists(file))
        return file;
    return std::nullopt;
}

// Many bundled marks are drawn in black alone, which vanishes on a dark
// tile: those are drawn in the dark scheme's ink instead. Marks with any
// colour of their own keep it.
QPixmap appLogoTileLitForDark(const QPixmap& picture)
{
    QImage image = picture.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    bool any = false;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(line[x]) == 0)
                continue;
            if (qRed(line[x]) > 24 || qGreen(line[x]) > 24 || qBlue(line[x]) > 24)
                return picture;
            any = true;
        }
    }
    if (!any)
        return picture;
    QPainter painter(&image);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(image.rect(), Look::grey(252));
    painter.end();
    return QPixmap::fromImage(image);
}

} // namespace

std::optional<QString> brandLogo(const QString& name)
{
    if (std::optional<QString> file = appLogoMark(AppSlug(name)))
        return file;
    if (const std::optional<QString> icon = ConnectorIcons::icon(name)) {
        if (std::optional<QString> file = appLogoMark(*icon))
            return file;
    }
    if (const BrandMention* brand = Brands::find(name))
        return appLogoMark(brand->key);
    return std::nullopt;
}

std::optional<QString> appIconFile(const QString& iconName)
{
    return appLogoMark(iconName);
}

QPixmap logoPixmap(const QString& file, QSize pixels, bool dark)
{
    static QHash<QString, QPixmap> cache;
    const QString key = file + u'|' + QString::number(pixels.width()) + u'x' + QString::number(pixels.height())
        + (dark ? u'd' : u'l');
    if (const auto it = cache.constFind(key); it != cache.cend())
        return *it;
    QPixmap picture(pixels);
    picture.fill(Qt::transparent);
    QSvgRenderer mark(file);
    if (mark.isValid()) {
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        QSizeF size = QSizeF(mark.defaultSize());
        if (size.isEmpty())
            size = QSizeF(pixels);
        size.scale(QSizeF(pixels), Qt::KeepAspectRatio);
        const QRectF area(QPointF((pixels.width() - size.width()) / 2, (pixels.height() - size.height()) / 2), size);
        mark.render(&painter, area);
    }
    if (dark)
        picture = appLogoTileLitForDark(picture);
    if (cache.size() > 512)
        cache.clear();
    cache.insert(key, picture);
    return picture;
}

void paintAppIconImage(QPainter& painter, const QRectF& rect, const QString& file, const Look& look)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const qreal radius = rect.width() * 0.2237;
    QPainterPath shape;
    shape.addRoundedRect(rect, radius, radius);
    painter.setClipPath(shape);
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    QPixmap picture = logoPixmap(file, (rect.size() * ratio).toSize(), look.dark);
    painter.drawPixmap(rect, picture, QRectF(picture.rect()));
    painter.setClipping(false);
    const qreal line = look.pt(0.5);
    QPainterPath edge;
    edge.addRoundedRect(rect.adjusted(line / 2, line / 2, -line / 2, -line / 2), radius, radius);
    painter.setPen(QPen(look.ink(look.dark ? 0.16 : 0.08), line));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(edge);
    painter.restore();
}

void paintAppLogoTile(QPainter& painter, const QRectF& rect, const QString& name, const Look& look,
                      const std::optional<QString>& id)
{
    std::optional<QString> icon = id ? ConnectorIcons::icon(*id) : std::nullopt;
    if (!icon)
        icon = ConnectorIcons::icon(name);
    if (icon) {
        if (const std::optional<QString> file = appIconFile(*icon)) {
            paintAppIconImage(painter, rect, *file, look);
            return;
        }
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal radius = rect.width() * 11.0 / 40.0;
    QPainterPath shape;
    shape.addRoundedRect(rect, radius, radius);
    painter.fillPath(shape, look.washHover());
    painter.setClipPath(shape);
    if (const std::optional<QString> file = brandLogo(name)) {
        const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
        QPixmap picture = logoPixmap(*file, (rect.size() * ratio).toSize(), look.dark);
        painter.drawPixmap(rect, picture, QRectF(picture.rect()));
    } else {
        const QString letter = Graphemes::prefix(name, 1).toString().toUpper();
        QFont font = look.font(rect.width() / look.scale * 0.42, QFont::DemiBold);
        painter.setFont(font);
        painter.setPen(look.ink(0.6));
        painter.drawText(rect, Qt::AlignCenter, letter);
    }
    painter.restore();
}

AppLogoTile::AppLogoTile(Theme& theme, QString name, qreal side, QWidget* parent, std::optional<QString> id)
    : QWidget(parent), m_theme(theme), m_name(std::move(name)), m_id(std::move(id)), m_side(side)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    followLook(theme, this, [this](const Look& now) {
        setFixedSize(now.px(m_side), now.px(m_side));
        update();
    });
}

void AppLogoTile::setName(const QString& name, const std::optional<QString>& id)
{
    if (name == m_name && id == m_id)
        return;
    m_name = name;
    m_id = id;
    update();
}

QString AppLogoTile::markFile() const
{
    std::optional<QString> icon = m_id ? ConnectorIcons::icon(*m_id) : std::nullopt;
    if (!icon)
        icon = ConnectorIcons::icon(m_name);
    if (icon) {
        if (const std::optional<QString> file = appIconFile(*icon))
            return *file;
    }
    return brandLogo(m_name).value_or(QString());
}

void AppLogoTile::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintAppLogoTile(painter, QRectF(rect()), m_name, m_theme.look(), m_id);
}

} // namespace pelmar

#include "moc_AppLogoTile.cpp"
