#include "app/connectors/private/PluginIcon.h"

#include "app/kit/AppLogoTile.h"
#include "app/state/PluginsModel.h"
#include "app/ui/Theme.h"
#include "core/base/Detach.h"
#include "core/connectors/ConnectorIcons.h"

#include <QPainter>
#include <QPainterPath>

namespace pelmar {

namespace {

std::optional<QString> pluginIconAppFile(const QString& name, const std::optional<QString>& id)
{
    std::optional<QString> key = id ? ConnectorIcons::icon(*id) : std::nullopt;
    if (!key)
        key = ConnectorIcons::icon(name);
    return key ? appIconFile(*key) : std::nullopt;
}

} // namespace

PluginIcon::Picture PluginIcon::pick(const QString& name, const std::optional<QString>& iconUrl,
                                     const std::optional<QString>& id, const QHash<QString, QImage>& logos)
{
    if (std::optional<QString> file = pluginIconAppFile(name, id))
        return {Picture::Kind::appIcon, *file, {}};
    if (std::optional<QString> mark = brandLogo(name))
        return {Picture::Kind::brandMark, *mark, {}};
    if (iconUrl && logos.contains(*iconUrl))
        return {Picture::Kind::logo, {}, {}};
    return {Picture::Kind::letter, {}, name.isEmpty() ? QString() : name.left(1).toUpper()};
}

bool PluginIcon::wantsLogo(const QString& name, const std::optional<QString>& iconUrl,
                           const std::optional<QString>& id, const QHash<QString, QImage>& logos)
{
    return iconUrl && !iconUrl->isEmpty() && pick(name, iconUrl, id, logos).kind == Picture::Kind::letter;
}

PluginIcon::PluginIcon(Theme& theme, PluginsModel* model, qreal side, QWidget* parent)
    : QWidget(parent), m_theme(theme), m_model(model), m_side(side)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    if (model)
        connect(model, &PluginsModel::logosChanged, this, [this] {
            if (m_picture.kind == Picture::Kind::letter && m_iconUrl && m_model && m_model->logos().contains(*m_iconUrl))
                repick();
        });
    followLook(theme, this, [this](const Look&) {
        updateGeometry();
        update();
    });
}

void PluginIcon::set(const QString& name, const std::optional<QString>& iconUrl, const std::optional<QString>& id)
{
    if (name == m_name && iconUrl == m_iconUrl && id == m_id && !m_name.isNull())
        return;
    m_name = name;
    m_iconUrl = iconUrl;
    m_id = id;
    repick();
    if (m_model && wantsLogo(m_name, m_iconUrl, m_id, m_model->logos()))
        runDetached(m_model->loadLogo(*m_iconUrl));
}

void PluginIcon::repick()
{
    static const QHash<QString, QImage> none;
    m_picture = pick(m_name, m_iconUrl, m_id, m_model ? m_model->logos() : none);
    m_logo = QPixmap();
    update();
}

void PluginIcon::setOpacity(double opacity)
{
    m_opacity = opacity;
    update();
}

QSize PluginIcon::sizeHint() const
{
    const int side = m_theme.look().px(m_side);
    return {side, side};
}

void PluginIcon::paintEvent(QPaintEvent*)
{
    const Look& look = m_theme.look();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setOpacity(m_opacity);
    const qreal side = look.pt(m_side);
    const QRectF box(0, 0, side, side);
    if (m_picture.kind == Picture::Kind::appIcon) {
        paintAppIconImage(painter, box, m_picture.file, look);
        return;
    }
    const qreal radius = side * 11 / 40;
    QPainterPath shape;
    shape.addRoundedRect(box, radius, radius);
    painter.fillPath(shape, look.markTile());
    const qreal inner = side * 0.76;
    const QRectF picture((side - inner) / 2, (side - inner) / 2, inner, inner);
    const qreal ratio = devicePixelRatioF();
    if (m_picture.kind == Picture::Kind::brandMark) {
        const QSize pixels(qRound(inner * ratio), qRound(inner * ratio));
        const QPixmap mark = logoPixmap(m_picture.file, pixels, look.dark);
        painter.drawPixmap(picture, mark, QRectF(mark.rect()));
    } else if (m_picture.kind == Picture::Kind::logo && m_model && m_iconUrl) {
        const QSize pixels(qRound(inner * ratio), qRound(inner * ratio));
        if (m_logo.isNull() || m_logoFor != pixels) {
            const QImage image = m_model->logos().value(*m_iconUrl);
            m_logo = QPixmap::fromImage(image.scaled(pixels, Qt::KeepAspectRatio, Qt::SmoothTransformation));
            m_logo.setDevicePixelRatio(ratio);
            m_logoFor = pixels;
        }
        const QSizeF shown = QSizeF(m_logo.size()) / ratio;
        painter.drawPixmap(QPointF(picture.center().x() - shown.width() / 2, picture.center().y() - shown.height() / 2),
                           m_logo);
    } else if (!m_picture.letter.isEmpty()) {
        painter.setPen(look.ink(0.6));
        painter.setFont(look.font(m_side * 0.36, QFont::DemiBold));
        painter.drawText(box, Qt::AlignCenter, m_picture.letter);
    }
    const qreal line = look.pt(0.5);
    painter.setPen(QPen(look.ink(look.dark ? 0.12 : 0.08), line));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(box.adjusted(line / 2, line / 2, -line / 2, -line / 2), radius, radius);
}

} // namespace pelmar

#include "private/moc_PluginIcon.cpp"
