#include "app/sidebar/SidebarMenus.h"

#include "app/state/PaneState.h"
#include "app/state/SidebarState.h"
#include "app/state/WindowState.h"
#include "app/ui/Announcer.h"
#include "app/ui/Icons.h"
#include "app/ui/MenuBlocks.h"
#include "app/ui/Theme.h"
#include "core/agents/Agent.h"
#include "core/sidebar/SidebarSections.h"
#include "core/store/AgentRoster.h"
#include "core/store/SidebarStore.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>
#include <QPointer>

namespace pelmar {

namespace {

using Action = SidebarMenuItem::Action;

QString sidebarMenusText(const char* text)
{
    return QCoreApplication::translate("SidebarMenus", text);
}

SidebarMenuItem sidebarMenusItem(Action action, const QString& title, const QString& symbol)
{
    SidebarMenuItem item;
    item.action = action;
    item.title = title;
    item.symbol = symbol;
    return item;
}

SidebarMenuItem sidebarMenusSeparator()
{
    return SidebarMenuItem{};
}

// The items that move agents into a section; `checked` marks the section
// of a single agent.
QList<SidebarMenuItem> sidebarMenusSections(const QList<SidebarSection>& sections, const std::optional<QString>& checked)
{
    QList<SidebarMenuItem> list;
    for (const SidebarSection& section : sections) {
        const QString name =
            SidebarSections::isUnassigned(section.id) ? SidebarSections::unassignedName() : section.name;
        SidebarMenuItem item = sidebarMenusItem(Action::moveTo, name,
                                                checked == section.id ? QStringLiteral("checkmark")
                                                                      : QStringLiteral("folder"));
        item.sectionId = section.id;
        list.append(item);
    }
    return list;
}

// Moves the agents into the section and empties the multiple selection.
void sidebarMenusMove(const QStringList& agentIds, const QString& sectionId, const SidebarMenuModels& models)
{
    models.sections.editSidebarSections(SidebarState::moveAgents(agentIds, sectionId));
    SidebarSelection selection = models.sidebar.selection();
    selection.clear();
    models.sidebar.setSelection(selection);
}

// A menu that deletes itself once closed, with the sidebar's object name.
QMenu* sidebarMenusMenu(const QString& name, QWidget* anchor)
{
    auto* menu = new RoleMenu(anchor);
    menu->setObjectName(name);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    return menu;
}

} // namespace

void fillSidebarMenu(QMenu& menu, const QList<SidebarMenuItem>& items,
                     const std::function<void(const SidebarMenuItem&)>& chosen, const QColor& danger)
{
    const QColor ink = menu.palette().color(QPalette::Text);
    for (const SidebarMenuItem& item : items) {
        if (item.action == Action::separator) {
            menu.addSeparator();
            continue;
        }
        // Names come from the user: an ampersand is shown, not a mnemonic.
        QString title = item.title;
        title.replace(u'&', QStringLiteral("&&"));
        if (item.action == Action::submenu) {
            QMenu* sub = menu.addMenu(Icons::icon(item.symbol, ink), title);
            sub->setObjectName(QStringLiteral("moveMenu"));
            fillSidebarMenu(*sub, item.children, chosen, danger);
            continue;
        }
        const bool destructive = item.destructive && danger.isValid();
        QAction* action = menu.addAction(Icons::icon(item.symbol, destructive ? danger : ink), title);
        action->setEnabled(item.enabled);
        if (destructive)
            RoleMenu::setDestructive(action, danger);
        QObject::connect(action, &QAction::triggered, &menu, [chosen, item] { chosen(item); });
    }
}

// ---- Row menu ---------------------------------------------------------------

namespace RowMenu {

Scope scope(const QString& agentId, const QStringList& pinnedIds, const SidebarSelection& selection)
{
    Scope s;
    s.targets = selection.targets(agentId);
    s.pinned = pinnedIds.contains(agentId);
    for (const QString& id : s.targets) {
        if (!pinnedIds.contains(id))
            s.movable.append(id);
    }
    return s;
}

QList<SidebarMenuItem> items(const Agent& agent, const QStringList& pinnedIds,
                             const std::optional<QList<SidebarSection>>& sections, const SidebarSelection& selection)
{
    const Scope s = scope(agent.id, pinnedIds, selection);
    QList<SidebarMenuItem> list;
    list.append(s.pinned ? sidebarMenusItem(Action::unpin, sidebarMenusText("Unpin"), QStringLiteral("pin.slash"))
                         : sidebarMenusItem(Action::pin, sidebarMenusText("Pin"), QStringLiteral("pin")));
    if (!s.pinned && sections) {
        if (sections->isEmpty()) {
            list.append(sidebarMenusItem(Action::moveToNewSection,
                                         SidebarSections::moveToNewSectionLabel(false, s.movable.size()),
                                         QStringLiteral("folder.badge.plus")));
        } else {
            const std::optional<QString> current =
                s.movable.size() == 1 ? std::optional<QString>(SidebarSections::sectionOf(agent.id, *sections))
                                      : std::nullopt;
            SidebarMenuItem move = sidebarMenusItem(Action::submenu, SidebarSections::moveToLabel(s.movable.size()),
                                                    QStringLiteral("folder"));
            move.children = sidebarMenusSections(*sections, current);
            move.children.append(sidebarMenusSeparator());
            move.children.append(sidebarMenusItem(Action::moveToNewSection,
                                                  SidebarSections::moveToNewSectionLabel(true, s.movable.size()),
                                                  QStringLiteral("folder.badge.plus")));
            list.append(move);
        }
    }
    list.append(agent.hasUnread
                    ? sidebarMenusItem(Action::markRead, sidebarMenusText("Mark as Read"), QStringLiteral("bell"))
                    : sidebarMenusItem(Action::markUnread, sidebarMenusText("Mark as Unread"),
                                       QStringLiteral("bell.badge")));
    list.append(sidebarMenusSeparator());
    list.append(sidebarMenusItem(Action::editProfile, sidebarMenusText("Edit Profile"), QStringLiteral("pencil")));
    if (!agent.isGroup && !agent.isRemoteRoom)
        list.append(sidebarMenusItem(Action::duplicate, sidebarMenusText("Duplicate"),
                                     QStringLiteral("plus.square.on.square")));
    list.append(sidebarMenusSeparator());
    list.append(sidebarMenusItem(Action::copyId, sidebarMenusText("Copy conversation ID"), QStringLiteral("doc.on.doc")));
    list.append(sidebarMenusSeparator());
    list.append(sidebarMenusItem(Action::hide, sidebarMenusText("Hide from sidebar"), QStringLiteral("eye.slash")));
    SidebarMenuItem remove =
        sidebarMenusItem(Action::deleteAgents, AgentDeletion::menuLabel(s.targets.size()), QStringLiteral("trash"));
    remove.destructive = true;
    list.append(remove);
    return list;
}

void run(const SidebarMenuItem& item, const QString& agentId, const SidebarMenuModels& models, QWidget* anchor)
{
    AppStore& store = models.store;
    SidebarState& sidebar = models.sidebar;
    WindowState& window = models.window;
    const Agent* agent = models.roster.agent(agentId);
    if (!agent)
        return;
    const Scope s = scope(agentId, models.sections.pinnedIds(), sidebar.selection());
    switch (item.action) {
    case Action::pin:
    case Action::unpin:
        SidebarState::setPinned(agentId, !s.pinned, store);
        break;
    case Action::moveTo:
        sidebarMenusMove(s.movable, item.sectionId, models);
        break;
    case Action::moveToNewSection:
        sidebar.newSection(s.movable, store);
        break;
    case Action::markRead:
    case Action::markUnread:
        SidebarState::setUnread(agentId, !agent->hasUnread, store);
        break;
    case Action::editProfile: {
        PaneState& pane = models.pane;
        if (window.selected() != agentId) {
            pane.setRequest(PaneState::Request{agentId, PaneState::Section::profile});
            pane.open(PaneState::Section::profile, models.layout);
            window.select(agentId, store);
            window.countOpened();
        } else {
            pane.open(PaneState::Section::profile, models.layout);
        }
        // Chosen to edit: the keyboard goes to the profile's Name field,
        // after the chat just opened has given its composer the keyboard.
        pane.wantKeyboard(PaneState::Section::profile);
        break;
    }
    case Action::duplicate:
        SidebarState::duplicate(agentId, store, window);
        break;
    case Action::copyId: {
        // Plain text only: the id is the conversation's id.
        auto* data = new QMimeData;
        data->setText(agentId);
        QGuiApplication::clipboard()->setMimeData(data);
        break;
    }
    case Action::hide: {
        // The row goes from under the keyboard: say which went, or a
        // screen reader hears only the row that takes its place.
        const QString said = sidebarMenusText("%1 hidden from the sidebar").arg(agent->name);
        sidebar.hide(agentId, store);
        if (anchor)
            Announcer::say(anchor, said);
        break;
    }
    case Action::deleteAgents:
        sidebar.confirmDelete(s.targets, store, anchor);
        break;
    default:
        break;
    }
}

QMenu* make(const QString& agentId, const SidebarMenuModels& models, QWidget* anchor)
{
    const Agent* agent = models.roster.agent(agentId);
    if (!agent)
        return nullptr;
    QMenu* menu = sidebarMenusMenu(QStringLiteral("rowMenu"), anchor);
    const QList<SidebarMenuItem> list =
        items(*agent, models.sections.pinnedIds(), models.sections.sidebarSections(), models.sidebar.selection());
    QPointer<QWidget> owner(anchor);
    fillSidebarMenu(
        *menu, list, [models, agentId, owner](const SidebarMenuItem& item) { run(item, agentId, models, owner); },
        models.theme.look().danger());
    return menu;
}

} // namespace RowMenu

// ---- Section menu -----------------------------------------------------------

namespace SectionMenu {

QList<SidebarMenuItem> items(const QString& sectionId, const QList<SidebarSection>& movable)
{
    qsizetype at = -1;
    for (qsizetype i = 0; i < movable.size(); ++i) {
        if (movable[i].id == sectionId)
            at = i;
    }
    QList<SidebarMenuItem> list;
    list.append(sidebarMenusItem(Action::rename, sidebarMenusText("Rename"), QStringLiteral("pencil")));
    SidebarMenuItem up = sidebarMenusItem(Action::moveUp, sidebarMenusText("Move up"), QStringLiteral("arrow.up"));
    up.enabled = at > 0;
    list.append(up);
    SidebarMenuItem down =
        sidebarMenusItem(Action::moveDown, sidebarMenusText("Move down"), QStringLiteral("arrow.down"));
    down.enabled = at >= 0 && at < movable.size() - 1;
    list.append(down);
    list.append(sidebarMenusSeparator());
    SidebarMenuItem remove = sidebarMenusItem(Action::deleteSection, sidebarMenusText("Delete"), QStringLiteral("trash"));
    remove.destructive = true;
    list.append(remove);
    return list;
}

void run(const SidebarMenuItem& item, const QString& sectionId, const QString& name, const SidebarMenuModels& models,
         QWidget* anchor)
{
    AppStore& store = models.store;
    switch (item.action) {
    case Action::rename:
        models.sidebar.setRenamingSection(sectionId);
        break;
    case Action::moveUp:
    case Action::moveDown:
        SidebarState::moveSection(sectionId, item.action == Action::moveUp, store);
        break;
    case Action::deleteSection:
        SidebarState::confirmDeleteSection(sectionId, name, store, anchor);
        break;
    default:
        break;
    }
}

QMenu* make(const QString& sectionId, const QString& name, const SidebarMenuModels& models, QWidget* anchor)
{
    QMenu* menu = sidebarMenusMenu(QStringLiteral("sectionMenu"), anchor);
    QPointer<QWidget> owner(anchor);
    fillSidebarMenu(*menu, items(sectionId, SidebarState::movableSections(models.store)),
                    [models, sectionId, name, owner](const SidebarMenuItem& item) {
                        run(item, sectionId, name, models, owner);
                    },
                    models.theme.look().danger());
    return menu;
}

} // namespace SectionMenu

// ---- The selection bar's move menu ------------------------------------------

namespace SelectionMoveMenu {

QList<SidebarMenuItem> items(const QList<SidebarSection>& sections, qsizetype movable)
{
    QList<SidebarMenuItem> list = sidebarMenusSections(sections, std::nullopt);
    if (!sections.isEmpty())
        list.append(sidebarMenusSeparator());
    list.append(sidebarMenusItem(Action::moveToNewSection,
                                 SidebarSections::moveToNewSectionLabel(!sections.isEmpty(), movable),
                                 QStringLiteral("folder.badge.plus")));
    return list;
}

} // namespace SelectionMoveMenu

} // namespace pelmar
