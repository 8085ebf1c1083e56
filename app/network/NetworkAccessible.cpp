#include "app/network/private/NetworkAccessible.h"

#include "app/network/private/NetworkPaint.h"
#include "app/network/private/NetworkStage.h"
#include "core/agents/Agent.h"

#include <QCoreApplication>
#include <QSet>
#include <QWidget>
#include <QWindow>

namespace pelmar {

namespace {

QAccessibleInterface* networkAccessibleFactory(const QString&, QObject* object)
{
    if (auto* stage = qobject_cast<NetworkStage*>(object))
        return new NetworkStageAccessible(stage);
    return nullptr;
}

} // namespace

void NetworkStageAccessible::install()
{
    static const bool installed = [] {
        QAccessible::installFactory(networkAccessibleFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

NetworkStageAccessible::NetworkStageAccessible(NetworkStage* stage)
    : QAccessibleWidget(stage, QAccessible::Grouping)
{
}

NetworkStageAccessible::~NetworkStageAccessible()
{
    // The elements have no object of their own to end them.
    if (!QCoreApplication::instance())
        return;
    for (const QAccessible::Id id : std::as_const(m_ids))
        QAccessible::deleteAccessibleInterface(id);
}

NetworkStage* NetworkStageAccessible::stage() const
{
    return static_cast<NetworkStage*>(widget());
}

const QList<NetworkPick>& NetworkStageAccessible::elements() const
{
    const quint64 generation = stage()->drawnGeneration();
    if (m_elementsKnown && generation == m_elementsFor)
        return m_elements;
    m_elements = stage()->drawnElements();
    m_elementsFor = generation;
    m_elementsKnown = true;
    // Elements no longer drawn are dropped.
    const QSet<NetworkPick> drawn(m_elements.cbegin(), m_elements.cend());
    for (auto it = m_ids.begin(); it != m_ids.end();) {
        if (drawn.contains(it.key())) {
            ++it;
            continue;
        }
        QAccessible::deleteAccessibleInterface(it.value());
        it = m_ids.erase(it);
    }
    return m_elements;
}

QAccessibleInterface* NetworkStageAccessible::element(const NetworkPick& pick) const
{
    auto it = m_ids.constFind(pick);
    if (it == m_ids.cend())
        it = m_ids.insert(pick, QAccessible::registerAccessibleInterface(new NetworkElementAccessible(stage(), pick)));
    return QAccessible::accessibleInterface(*it);
}

int NetworkStageAccessible::childCount() const
{
    return int(elements().size()) + QAccessibleWidget::childCount();
}

QAccessibleInterface* NetworkStageAccessible::child(int index) const
{
    const QList<NetworkPick>& drawn = elements();
    if (index < 0)
        return nullptr;
    if (index < drawn.size())
        return element(drawn[index]);
    return QAccessibleWidget::child(index - int(drawn.size()));
}

int NetworkStageAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    if (!child)
        return -1;
    const QList<NetworkPick>& drawn = elements();
    for (auto it = m_ids.cbegin(); it != m_ids.cend(); ++it)
        if (QAccessible::accessibleInterface(it.value()) == child)
            return int(drawn.indexOf(it.key()));
    const int widgetIndex = QAccessibleWidget::indexOfChild(child);
    return widgetIndex < 0 ? -1 : widgetIndex + int(drawn.size());
}

QAccessibleInterface* NetworkStageAccessible::childAt(int x, int y) const
{
    // The card lies over the drawing.
    for (int i = 0; i < QAccessibleWidget::childCount(); ++i) {
        QAccessibleInterface* widgetChild = QAccessibleWidget::child(i);
        if (widgetChild && widgetChild->isValid() && widgetChild->rect().contains(x, y))
            return widgetChild;
    }
    const std::optional<NetworkPick> hit = stage()->elementAt(stage()->mapFromGlobal(QPoint(x, y)));
    return hit ? element(*hit) : nullptr;
}

NetworkElementAccessible::NetworkElementAccessible(NetworkStage* stage, NetworkPick pick)
    : m_stage(stage), m_pick(std::move(pick))
{
}

bool NetworkElementAccessible::isValid() const
{
    return m_stage && m_stage->drawnRect(m_pick).has_value();
}

QWindow* NetworkElementAccessible::window() const
{
    if (!m_stage)
        return nullptr;
    QWidget* top = m_stage->window();
    return top ? top->windowHandle() : nullptr;
}

QAccessibleInterface* NetworkElementAccessible::parent() const
{
    return m_stage ? QAccessible::queryAccessibleInterface(m_stage.data()) : nullptr;
}

QString NetworkElementAccessible::text(QAccessible::Text kind) const
{
    if (!m_stage)
        return {};
    if (m_pick.kind == NetworkPick::Kind::agent) {
        const Agent* agent = m_stage->agentById(m_pick.id);
        if (!agent)
            return {};
        if (kind == QAccessible::Name)
            return NetworkNode::accessibleLabel(*agent);
        if (kind == QAccessible::Value)
            return AgentNetwork::nodeCaption(*agent).text;
        return {};
    }
    if (kind == QAccessible::Name) {
        const Agent* source = m_stage->agentById(m_pick.edge.sourceId);
        const Agent* target = m_stage->agentById(m_pick.edge.targetId);
        return AgentNetwork::edgeTitle(m_pick.edge.kind, source ? source->name : QString(),
                                       target ? target->name : QString());
    }
    // Read after the name, as the line's hint.
    if (kind == QAccessible::Description)
        return NetworkLine::hint(m_stage->activity(m_pick.edge.key));
    return {};
}

QRect NetworkElementAccessible::rect() const
{
    if (!m_stage)
        return {};
    const std::optional<QRectF> drawn = m_stage->drawnRect(m_pick);
    if (!drawn)
        return {};
    const QRect local = drawn->toAlignedRect();
    return QRect(m_stage->mapToGlobal(local.topLeft()), local.size());
}

QAccessible::State NetworkElementAccessible::state() const
{
    QAccessible::State state;
    if (!m_stage) {
        state.invalid = true;
        return state;
    }
    state.selectable = true;
    state.selected = m_stage->pick() == m_pick;
    const std::optional<QRectF> drawn = m_stage->drawnRect(m_pick);
    if (!drawn || !drawn->intersects(QRectF(m_stage->rect())))
        state.offscreen = true;
    if (!m_stage->isVisible())
        state.invisible = true;
    return state;
}

void* NetworkElementAccessible::interface_cast(QAccessible::InterfaceType type)
{
    if (type == QAccessible::ActionInterface)
        return static_cast<QAccessibleActionInterface*>(this);
    return nullptr;
}

QStringList NetworkElementAccessible::actionNames() const
{
    return {pressAction()};
}

void NetworkElementAccessible::doAction(const QString& name)
{
    if (m_stage && name == pressAction())
        m_stage->choose(m_pick);
}

} // namespace pelmar
