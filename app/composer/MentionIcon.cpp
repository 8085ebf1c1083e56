#include "app/composer/private/MentionIcon.h"

#include "app/kit/AgentMark.h"
#include "app/kit/AppLogoTile.h"
#include "app/ui/Icons.h"
#include "app/ui/Look.h"
#include "core/agents/Agent.h"
#include "core/store/AgentRoster.h"

#include <QPainter>

namespace pelmar::MentionIcon {

namespace {

QRectF mentionIconSquare(const QRectF& rect, qreal side)
{
    return QRectF(rect.center().x() - side / 2, rect.center().y() - side / 2, side, side);
}

} // namespace

void paint(QPainter& painter, const QRectF& rect, const ComposerLists::MentionRow::Icon& icon, const Look& look,
           const AgentRoster* store)
{
    using Row = ComposerLists::MentionRow;
    if (const auto* agent = std::get_if<Row::AgentIcon>(&icon)) {
        AgentIdMark::paint(painter, mentionIconSquare(rect, look.pt(16)), agent->id,
                           store ? store->agents() : QList<Agent>(), look);
    } else if (std::holds_alternative<Row::RoutineIcon>(icon)) {
        Icons::paint(painter, mentionIconSquare(rect, look.pt(11)), u"clock", look.ink(0.6));
    } else if (const auto* connector = std::get_if<Row::ConnectorIcon>(&icon)) {
        paintAppLogoTile(painter, mentionIconSquare(rect, look.pt(16)), connector->name, look);
    } else {
        Icons::paint(painter, mentionIconSquare(rect, look.pt(10)), u"person.2", look.ink());
    }
}

} // namespace pelmar::MentionIcon
