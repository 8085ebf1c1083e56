#include "app/cards/AppLogoTile.h"

#include "app/ui/Look.h"
#include "app/ui/Theme.h"
#include "core/base/Graphemes.h"
#include "core/connectors/ConnectorIcons.h"

#include <QFile>
#include <QPainter>
#include <QSvgRenderer>

namespace pelmar {

AppLogoTile::AppLogoTile(Theme& theme, QString name, qreal side, QWidget* parent)
    : QWidget(parent), m_theme(theme), m_name(std::move(name)), m_side(side)
{
    if (const std::optional<QString> icon = ConnectorIcons::icon(m_name)) {
        const QString file = QStringLiteral(":/core/brands/") + *icon + QStringLiteral(".svg");
        if (QFile::exists(file))
            m_file = file;
    }
    followLook(theme, this, [this](const Look& now) {
        setFixedSize(now.px(m_side), now.px(m_side));
        update();
    });
}

void AppLogoTile::paintEvent(QPaintEvent*)
{
    const Look& look = m_theme.look();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF tile(rect());
    const qreal radius = tile.width() * 0.22;
    painter.setPen(QPen(Look::grey(20, 0.08), 1));
    painter.setBrush(Look::grey(look.dark ? 245 : 255));
    painter.drawRoundedRect(tile.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    if (!m_file.isEmpty()) {
        QSvgRenderer mark(m_file);
        const qreal inset = tile.width() * 0.2;
        QRectF area = tile.adjusted(inset, inset, -inset, -inset);
        const QSizeF size = QSizeF(mark.defaultSize()).scaled(area.size(), Qt::KeepAspectRatio);
        area = QRectF(area.center() - QPointF(size.width() / 2, size.height() / 2), size);
        mark.render(&painter, area);
        return;
    }
    const QString letter = Graphemes::prefix(m_name.trimmed(), 1).toString().toUpper();
    painter.setPen(Look::grey(20, 0.75));
    painter.setFont(look.font(m_side * 0.42, QFont::DemiBold));
    painter.drawText(tile, Qt::AlignCenter, letter);
}

} // namespace pelmar
