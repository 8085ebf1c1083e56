// What the network stage tells assistive technology: its drawn lines and
// nodes, each a button, then its side card.

#include "app/network/private/NetworkStage.h"
#include "app/ui/AccessibleList.h"

#include "core/agents/Agent.h"

namespace pelmar {

QString NetworkStage::elementIdOf(const NetworkPick& pick)
{
    return pick.kind == NetworkPick::Kind::agent ? QStringLiteral("a:") + pick.id : QStringLiteral("e:") + pick.edge.key;
}

std::optional<NetworkPick> NetworkStage::pickOf(const QString& elementId) const
{
    const QStringView id = QStringView(elementId).mid(2);
    if (elementId.startsWith(u"a:"))
        return NetworkPick::agent(id.toString());
    if (elementId.startsWith(u"e:")) {
        for (const AgentNetwork::Edge& edge : m_edges) {
            if (edge.key == id)
                return NetworkPick::line(edge);
        }
    }
    return std::nullopt;
}

const QList<NetworkPick>& NetworkStage::drawnForReading() const
{
    if (m_readDrawnFor != m_drawnGeneration) {
        m_readDrawn = drawnElements();
        m_readDrawnFor = m_drawnGeneration;
    }
    return m_readDrawn;
}

qsizetype NetworkStage::entryAt(const QPoint& point) const
{
    const std::optional<NetworkPick> hit = elementAt(point);
    return hit ? drawnForReading().indexOf(*hit) : -1;
}

bool NetworkStage::holds(const Key& key) const
{
    const std::optional<NetworkPick> pick = pickOf(key.row);
    return key.part.isEmpty() && pick && drawnRect(*pick).has_value();
}

QString NetworkStage::elementText(const Key& key, QAccessible::Text kind) const
{
    const std::optional<NetworkPick> pick = pickOf(key.row);
    if (!pick)
        return {};
    if (pick->kind == NetworkPick::Kind::agent) {
        const Agent* agent = agentById(pick->id);
        if (!agent)
            return {};
        if (kind == QAccessible::Name)
            return NetworkNode::accessibleLabel(*agent);
        if (kind == QAccessible::Value)
            return AgentNetwork::nodeCaption(*agent).text;
        return {};
    }
    if (kind == QAccessible::Name) {
        const Agent* source = agentById(pick->edge.sourceId);
        const Agent* target = agentById(pick->edge.targetId);
        return AgentNetwork::edgeTitle(pick->edge.kind, source ? source->name : QString(),
                                       target ? target->name : QString());
    }
    // Read after the name, as the line's hint.
    if (kind == QAccessible::Description)
        return NetworkLine::hint(activity(pick->edge.key));
    return {};
}

QRect NetworkStage::elementRect(const Key& key) const
{
    const std::optional<NetworkPick> pick = pickOf(key.row);
    const std::optional<QRectF> drawn = pick ? drawnRect(*pick) : std::nullopt;
    return drawn ? drawn->toAlignedRect() : QRect();
}

QAccessible::State NetworkStage::elementState(const Key& key) const
{
    QAccessible::State state;
    const std::optional<NetworkPick> pick = pickOf(key.row);
    state.selectable = true;
    state.selected = pick && m_pick == pick;
    state.focusable = true;
    state.focused = pick && hasFocus() && m_keyed == pick;
    const std::optional<QRectF> drawn = pick ? drawnRect(*pick) : std::nullopt;
    if (!drawn || !drawn->intersects(QRectF(rect())))
        state.offscreen = true;
    return state;
}

QStringList NetworkStage::elementActions(const Key&) const
{
    return {QAccessibleActionInterface::pressAction()};
}

void NetworkStage::doElementAction(const Key& key, const QString&)
{
    if (const std::optional<NetworkPick> pick = pickOf(key.row))
        choose(*pick);
}

} // namespace pelmar
