#include "app/sidebar/private/AgentListAccessible.h"

#include "app/newchat/NewChatDraftRow.h"
#include "app/sidebar/private/SectionBlock.h"
#include "app/state/AppContext.h"
#include "app/state/NewChatState.h"
#include "app/state/SidebarState.h"
#include "app/state/WindowState.h"
#include "app/ui/Look.h"
#include "app/ui/Theme.h"
#include "core/search/NewChat.h"
#include "core/sidebar/SidebarSections.h"
#include "core/store/AppStore.h"

#include <QCoreApplication>
#include <QScrollBar>
#include <QSet>
#include <QWindow>

namespace pelmar {

namespace {

using Kind = SidebarItem::Kind;
using Spot = AgentList::Spot;

QString agentListAccessibleText(const char* text)
{
    return QCoreApplication::translate("AgentList", text);
}

QAccessibleInterface* agentListAccessibleFactory(const QString&, QObject* object)
{
    if (auto* list = qobject_cast<AgentList*>(object))
        return new AgentListAccessible(list);
    return nullptr;
}

bool agentListIsAgent(const Spot& spot)
{
    return spot.kind == Kind::row || spot.kind == Kind::railRow || (spot.kind == Kind::grid && !spot.id.isEmpty());
}

} // namespace

void AgentListAccessible::install()
{
    static const bool installed = [] {
        QAccessible::installFactory(agentListAccessibleFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

AgentListAccessible::AgentListAccessible(AgentList* list) : QAccessibleWidget(list, QAccessible::List)
{
}

AgentListAccessible::~AgentListAccessible()
{
    // The elements have no object of their own to end them.
    if (!QCoreApplication::instance())
        return;
    for (const QAccessible::Id id : std::as_const(m_ids))
        QAccessible::deleteAccessibleInterface(id);
}

AgentList* AgentListAccessible::list() const
{
    return static_cast<AgentList*>(widget());
}

QString AgentListAccessible::text(QAccessible::Text kind) const
{
    if (kind == QAccessible::Name && widget()->accessibleName().isEmpty())
        return agentListAccessibleText("Agents");
    return QAccessibleWidget::text(kind);
}

const QList<Spot>& AgentListAccessible::shown() const
{
    AgentList* view = list();
    const std::tuple<quint64, int, int> key{view->layoutPasses(), view->verticalScrollBar()->value(),
                                            view->viewport()->height()};
    if (key == m_shownFor)
        return m_shown;
    m_shownFor = key;
    m_shown.clear();
    // Every part, on screen or not: a reader counts the list's items and
    // tells where in it the keyboard is (elements are still made only as
    // they are asked for; those off screen say so).
    const SidebarListLayout& layout = view->listLayout();
    for (qsizetype i = 0; i < layout.items.size(); ++i) {
        const SidebarItem& item = layout.items[i];
        switch (item.kind) {
        case Kind::hairline:
            break;
        case Kind::grid:
            m_shown.append({Kind::grid, {}});
            break;
        case Kind::row:
        case Kind::railRow:
        case Kind::header:
        case Kind::emptyHint:
            m_shown.append({item.kind, item.id});
            break;
        default:
            m_shown.append({item.kind, {}});
            break;
        }
    }
    // Elements of parts gone from the list are dropped; the tiles of the
    // grid and the keyboard's part stay.
    const QSet<Spot> keep(m_shown.cbegin(), m_shown.cend());
    const bool gridShown = keep.contains(Spot{Kind::grid, {}});
    const std::optional<Spot>& focus = view->focusSpot();
    for (auto it = m_ids.begin(); it != m_ids.end();) {
        const Spot& spot = it.key();
        const bool tile = spot.kind == Kind::grid && !spot.id.isEmpty();
        if (keep.contains(spot) || (tile && gridShown && view->listLayout().tiles.contains(spot.id))
            || (focus && *focus == spot && view->spotRect(spot))) {
            ++it;
            continue;
        }
        QAccessible::deleteAccessibleInterface(it.value());
        it = m_ids.erase(it);
    }
    return m_shown;
}

QList<Spot> AgentListAccessible::tiles() const
{
    QList<Spot> tiles;
    for (const Agent& pin : list()->blocks().pins) {
        if (list()->listLayout().tiles.contains(pin.id))
            tiles.append({Kind::grid, pin.id});
    }
    return tiles;
}

QAccessibleInterface* AgentListAccessible::element(const Spot& spot) const
{
    auto it = m_ids.constFind(spot);
    if (it == m_ids.cend())
        it = m_ids.insert(spot, QAccessible::registerAccessibleInterface(new AgentListElement(list(), spot)));
    return QAccessible::accessibleInterface(*it);
}

int AgentListAccessible::childCount() const
{
    return int(shown().size());
}

QAccessibleInterface* AgentListAccessible::child(int index) const
{
    const QList<Spot>& parts = shown();
    if (index < 0 || index >= parts.size())
        return nullptr;
    return element(parts[index]);
}

int AgentListAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    if (!child || child->object())
        return -1;
    const auto* part = static_cast<const AgentListElement*>(child);
    return int(shown().indexOf(part->spot()));
}

QAccessibleInterface* AgentListAccessible::childAt(int x, int y) const
{
    for (const Spot& spot : shown()) {
        QAccessibleInterface* part = element(spot);
        if (part && part->rect().contains(x, y))
            return part;
    }
    return nullptr;
}

void AgentListAccessible::focusMoved(AgentList* list)
{
    if (!QAccessible::isActive() || !list->focusSpot())
        return;
    auto* view = static_cast<AgentListAccessible*>(QAccessible::queryAccessibleInterface(list));
    if (!view)
        return;
    QAccessibleEvent event(view->element(*list->focusSpot()), QAccessible::Focus);
    QAccessible::updateAccessibility(&event);
}

void AgentListAccessible::selectionMoved(AgentList* list, const QString& agentId)
{
    if (!QAccessible::isActive())
        return;
    auto* view = static_cast<AgentListAccessible*>(QAccessible::queryAccessibleInterface(list));
    if (!view)
        return;
    Spot spot{list->rail() ? Kind::railRow : Kind::row, agentId};
    if (list->listLayout().tiles.contains(agentId))
        spot = {Kind::grid, agentId};
    if (!list->spotRect(spot))
        return;
    QAccessibleEvent event(view->element(spot), QAccessible::Selection);
    QAccessible::updateAccessibility(&event);
}

// --- One part -------------------------------------------------------------

AgentListElement::AgentListElement(AgentList* list, Spot spot) : m_list(list), m_spot(std::move(spot)) {}

bool AgentListElement::isGroup() const
{
    return m_spot.kind == Kind::grid && m_spot.id.isEmpty();
}

bool AgentListElement::isAgent() const
{
    return agentListIsAgent(m_spot);
}

AgentListAccessible* AgentListElement::owner() const
{
    return m_list ? static_cast<AgentListAccessible*>(QAccessible::queryAccessibleInterface(m_list.data())) : nullptr;
}

bool AgentListElement::isValid() const
{
    return m_list && m_list->spotRect(m_spot).has_value();
}

QWindow* AgentListElement::window() const
{
    if (!m_list)
        return nullptr;
    QWidget* top = m_list->window();
    return top ? top->windowHandle() : nullptr;
}

QAccessibleInterface* AgentListElement::parent() const
{
    AgentListAccessible* view = owner();
    if (!view)
        return nullptr;
    if (m_spot.kind == Kind::grid && !m_spot.id.isEmpty())
        return view->element(Spot{Kind::grid, {}});
    return view;
}

int AgentListElement::childCount() const
{
    AgentListAccessible* view = owner();
    return isGroup() && view ? int(view->tiles().size()) : 0;
}

QAccessibleInterface* AgentListElement::child(int index) const
{
    AgentListAccessible* view = owner();
    if (!isGroup() || !view)
        return nullptr;
    const QList<Spot> tiles = view->tiles();
    return index >= 0 && index < tiles.size() ? view->element(tiles[index]) : nullptr;
}

int AgentListElement::indexOfChild(const QAccessibleInterface* child) const
{
    AgentListAccessible* view = owner();
    if (!isGroup() || !view || !child || child->object())
        return -1;
    return int(view->tiles().indexOf(static_cast<const AgentListElement*>(child)->spot()));
}

QAccessibleInterface* AgentListElement::childAt(int x, int y) const
{
    for (int i = 0; i < childCount(); ++i) {
        QAccessibleInterface* tile = child(i);
        if (tile && tile->rect().contains(x, y))
            return tile;
    }
    return nullptr;
}

QString AgentListElement::text(QAccessible::Text kind) const
{
    if (!m_list)
        return {};
    const AgentListModels& models = m_list->m_models;
    const AppStore& store = models.store;
    if (isAgent()) {
        const Agent* agent = store.agent(m_spot.id);
        if (!agent)
            return {};
        if (kind == QAccessible::Name)
            return agent->hasUnread ? agentListAccessibleText("%1, Unread activity").arg(agent->name) : agent->name;
        if (kind == QAccessible::Description) {
            const AgentRow::Face face = m_list->face(m_spot.id);
            QStringList parts;
            for (const QString& part : {face.title, face.line, face.stamp.value_or(QString())}) {
                if (!part.trimmed().isEmpty())
                    parts.append(part.trimmed());
            }
            return parts.join(QStringLiteral(", "));
        }
        return {};
    }
    const SidebarBlocks& blocks = m_list->blocks();
    switch (m_spot.kind) {
    case Kind::grid:
        return kind == QAccessible::Name ? agentListAccessibleText("Pinned agents") : QString();
    case Kind::dropZone:
        return kind == QAccessible::Name ? agentListAccessibleText("Pin drop zone") : QString();
    case Kind::draftRow:
        return kind == QAccessible::Name ? NewChatDraftRow::accessibleName(NewChat::title(models.newChat.recipients()))
                                         : QString();
    case Kind::header:
        for (const SidebarSections::Shown& section : blocks.sections) {
            if (section.id != m_spot.id)
                continue;
            if (kind == QAccessible::Name)
                return section.isUnassigned ? SidebarSections::unassignedName() : section.name;
            if (kind == QAccessible::Value)
                return section.isCollapsed ? agentListAccessibleText("Folded") : agentListAccessibleText("Open");
        }
        return {};
    case Kind::emptyHint:
        return kind == QAccessible::Name ? SectionBlock::hint() : QString();
    case Kind::hiddenFoot:
        return kind == QAccessible::Name ? agentListAccessibleText("Hidden Agents, %1").arg(blocks.hiddenCount)
                                         : QString();
    case Kind::noAgents:
        return kind == QAccessible::Name ? agentListAccessibleText("No saved agents yet.") : QString();
    case Kind::allHidden:
        if (kind == QAccessible::Name)
            return agentListAccessibleText("Show Hidden Agents");
        return kind == QAccessible::Description ? agentListAccessibleText("All bots are hidden") : QString();
    default:
        return {};
    }
}

QRect AgentListElement::rect() const
{
    if (!m_list)
        return {};
    const std::optional<QRect> local = m_list->spotRect(m_spot);
    if (!local)
        return {};
    return QRect(m_list->viewport()->mapToGlobal(local->topLeft()), local->size());
}

QAccessible::Role AgentListElement::role() const
{
    if (isAgent())
        return QAccessible::ListItem;
    switch (m_spot.kind) {
    case Kind::grid:
    case Kind::dropZone:
        return QAccessible::Grouping;
    case Kind::draftRow:
        return QAccessible::ListItem;
    case Kind::header:
    case Kind::hiddenFoot:
    case Kind::allHidden:
        return QAccessible::Button;
    default:
        return QAccessible::StaticText;
    }
}

QAccessible::State AgentListElement::state() const
{
    QAccessible::State state;
    if (!m_list) {
        state.invalid = true;
        return state;
    }
    const std::optional<QRect> local = m_list->spotRect(m_spot);
    if (!local || !local->intersects(m_list->viewport()->rect()))
        state.offscreen = true;
    if (!m_list->isVisible())
        state.invisible = true;
    const bool stop = m_list->focusStops().contains(m_spot);
    if (stop) {
        state.focusable = true;
        state.focused = m_list->hasFocus() && m_list->focusSpot() == m_spot;
    }
    if (isAgent()) {
        const AgentListModels& models = m_list->m_models;
        state.selectable = true;
        state.multiSelectable = true;
        state.selected = models.window.selected() == m_spot.id || models.sidebar.selection().ids.contains(m_spot.id);
    }
    if (m_spot.kind == Kind::header) {
        state.expandable = true;
        const bool folded = m_list->m_models.sidebar.foldedSections().contains(m_spot.id);
        state.expanded = !folded;
        state.collapsed = folded;
    }
    return state;
}

void* AgentListElement::interface_cast(QAccessible::InterfaceType type)
{
    if (type == QAccessible::ActionInterface && !actionNames().isEmpty())
        return static_cast<QAccessibleActionInterface*>(this);
    return nullptr;
}

QStringList AgentListElement::actionNames() const
{
    if (!m_list)
        return {};
    QStringList names;
    const bool stop = m_spot.kind != Kind::grid || !m_spot.id.isEmpty();
    if (stop && m_list->focusStops().contains(m_spot)) {
        names.append(pressAction());
        names.append(setFocusAction());
    }
    if (isAgent() || (m_spot.kind == Kind::header && !SidebarSections::isUnassigned(m_spot.id)))
        names.append(showMenuAction());
    return names;
}

void AgentListElement::doAction(const QString& name)
{
    if (!m_list || !m_list->spotRect(m_spot))
        return;
    if (name == pressAction())
        m_list->activateSpot(m_spot);
    else if (name == showMenuAction())
        m_list->openSpotMenu(m_spot);
    else if (name == setFocusAction()) {
        m_list->setFocus(Qt::OtherFocusReason);
        m_list->setFocusSpot(m_spot);
    }
}

QStringList AgentListElement::keyBindingsForAction(const QString& name) const
{
    if (name == pressAction())
        return {QStringLiteral("Return")};
    if (name == showMenuAction())
        return {QStringLiteral("Menu")};
    return {};
}

} // namespace pelmar
