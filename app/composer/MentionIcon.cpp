#include "app/composer/MentionIcon.h"

#include "app/ui/Icons.h"
#include "app/ui/Look.h"
#include "core/agents/Agent.h"
#include "core/store/AppStore.h"

#include <QPainter>
#include <QPainterPath>

namespace pelmar::MentionIcon {

namespace {

QRectF mentionIconSquare(const QRectF& rect, qreal side)
{
    return QRectF(rect.center().x() - side / 2, rect.center().y() - side / 2, side, side);
}

} // namespace

void paintInitial(QPainter& painter, const QRectF& rect, const QString& name, const QString& seed, bool tile,
                  const Look& look)
{
    // A hue picked by the seed, so each agent or app keeps its colour.
    const int hue = int(qHash(seed) % 360);
    const QColor fill = QColor::fromHsl(hue, 120, look.dark ? 90 : 170);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    if (tile)
        painter.drawRoundedRect(rect, rect.width() * 0.25, rect.width() * 0.25);
    else
        painter.drawEllipse(rect);
    const QString initial = name.trimmed().isEmpty() ? QStringLiteral("?") : name.trimmed().left(1).toUpper();
    QFont font = look.font(rect.height() / look.scale * 0.6, QFont::DemiBold);
    painter.setFont(font);
    painter.setPen(look.ink());
    painter.drawText(rect, Qt::AlignCenter, initial);
    painter.restore();
}

void paint(QPainter& painter, const QRectF& rect, const ComposerLists::MentionRow::Icon& icon, const Look& look,
           const AppStore* store)
{
    using Row = ComposerLists::MentionRow;
    if (const auto* agent = std::get_if<Row::AgentIcon>(&icon)) {
        const Agent* found = store ? store->agent(agent->id) : nullptr;
        paintInitial(painter, mentionIconSquare(rect, look.pt(16)), found ? found->name : agent->id, agent->id, false,
                     look);
    } else if (std::holds_alternative<Row::RoutineIcon>(icon)) {
        Icons::paint(painter, mentionIconSquare(rect, look.pt(11)), u"clock", look.ink(0.6));
    } else if (const auto* connector = std::get_if<Row::ConnectorIcon>(&icon)) {
        paintInitial(painter, mentionIconSquare(rect, look.pt(16)), connector->name, connector->name, true, look);
    } else {
        Icons::paint(painter, mentionIconSquare(rect, look.pt(10)), u"person.2", look.ink());
    }
}

} // namespace pelmar::MentionIcon
