#include "app/sidebar/private/PinGrid.h"

#include "app/sidebar/AgentRow.h"
#include "app/sidebar/private/SidebarPalette.h"
#include "app/ui/Look.h"
#include "core/agents/Agent.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>

namespace pelmar::PinGrid {

namespace {

QFont pinGridFont(const Look& look)
{
    QFont font = look.font(11);
    font.setLetterSpacing(QFont::AbsoluteSpacing, look.pt(0.055));
    return font;
}

QString pinGridTitle(const Agent& agent)
{
    return !agent.isGroup && !agent.title.isEmpty() ? agent.displayTitle() : QString();
}

} // namespace

QSizeF tileSize(const Agent& agent, const Look& look)
{
    // Measured at zoom 1: the grid works in points.
    Look plain = look;
    plain.scale = 1;
    const QFontMetricsF metrics(pinGridFont(plain));
    double text = std::min(textWidth, metrics.horizontalAdvance(agent.name));
    double height = 6 + picture + 6 + 16 + 4;
    const QString title = pinGridTitle(agent);
    if (!title.isEmpty()) {
        text = std::max(text, std::min(textWidth, metrics.horizontalAdvance(title)) + 2);
        height += 4 + 3 + metrics.height() + 3;
    }
    return {std::max(picture, text) + 8, height};
}

void paintTile(QPainter& painter, const QRectF& rect, const Agent& agent, const TileFlags& flags,
               const QList<Agent>& roster, const Look& look)
{
    painter.setRenderHint(QPainter::Antialiasing);
    AgentRow::paintGround(painter, rect, flags.open, flags.picked, flags.hovering || flags.lit, look);
    std::optional<QColor> dot;
    if (agent.hasUnread)
        dot = look.unread;
    else if (agent.isRunning)
        dot = look.working;
    const double side = look.pt(picture);
    const QRectF pictureRect(rect.center().x() - side / 2, rect.top() + look.pt(6), side, side);
    painter.setBackground(SidebarPalette::ground(look));
    AgentRow::paintPicture(painter, pictureRect, agent, dot, 10, 1, roster, look);

    const QFont font = pinGridFont(look);
    const QFontMetricsF metrics(font);
    const double width = std::min(look.pt(textWidth), rect.width() - look.pt(8));
    const QRectF name(rect.center().x() - width / 2, pictureRect.bottom() + look.pt(6), width, look.pt(16));
    painter.setFont(font);
    painter.setPen(look.ink());
    painter.drawText(name, Qt::AlignCenter, metrics.elidedText(agent.name, Qt::ElideRight, width));
    const QString title = pinGridTitle(agent);
    if (!title.isEmpty()) {
        const QRectF line(name.left(), name.bottom() + look.pt(4) + look.pt(3), width, metrics.height());
        painter.setPen(look.accent());
        painter.drawText(line, Qt::AlignCenter, metrics.elidedText(title, Qt::ElideRight, width - look.pt(2)));
    }
    if (flags.cycled)
        AgentRow::paintCycleRing(painter, rect, look);
}

void paintDropZone(QPainter& painter, const QRectF& rect, bool lit, const Look& look)
{
    painter.setRenderHint(QPainter::Antialiasing);
    const double radius = look.pt(12);
    if (lit) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(SidebarPalette::highlight(look));
        painter.drawRoundedRect(rect, radius, radius);
    }
    QPen pen(look.ink(0.3), look.pt(1));
    pen.setDashPattern({4, 3});
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const double in = look.pt(0.5);
    painter.drawRoundedRect(rect.adjusted(in, in, -in, -in), radius - in, radius - in);
    painter.setFont(look.font(14));
    painter.setPen(look.ink(0.6));
    painter.drawText(rect, Qt::AlignCenter, QCoreApplication::translate("PinGrid", "Drag here to pin"));
}

} // namespace pelmar::PinGrid
