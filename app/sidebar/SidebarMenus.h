#pragma once

#include "core/sidebar/SidebarSection.h"
#include "core/sidebar/SidebarShown.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QMenu;
class QWidget;

namespace pelmar {

class AgentRoster;
class AppStore;
class PaneState;
class SidebarLayout;
class SidebarState;
class SidebarStore;
class Theme;
class WindowState;
struct Agent;

// What the rows' and sections' menus act on: the store (and its roster,
// pins and sections), the theme, the
// window's selection, the sidebar's state, and the pane and layout an
// agent's profile opens in.
struct SidebarMenuModels {
    AppStore& store;
    const AgentRoster& roster;
    SidebarStore& sections;
    Theme& theme;
    WindowState& window;
    SidebarState& sidebar;
    PaneState& pane;
    SidebarLayout& layout;
};

// One entry of a sidebar menu, as a value the menus are built from and the
// tests read.
struct SidebarMenuItem {
    enum class Action {
        separator,
        // A submenu of `children`.
        submenu,
        pin,
        unpin,
        // Into `sectionId`.
        moveTo,
        moveToNewSection,
        markRead,
        markUnread,
        editProfile,
        duplicate,
        copyId,
        hide,
        deleteAgents,
        rename,
        moveUp,
        moveDown,
        deleteSection,
    };
    Action action = Action::separator;
    QString title;
    QString symbol;
    QString sectionId;
    bool enabled = true;
    bool destructive = false;
    QList<SidebarMenuItem> children;
    bool operator==(const SidebarMenuItem&) const = default;
};

// The menu of an agent's row or pin tile: pin, move, read state, profile,
// duplicate, copying the id, hiding and deleting. Moves and deletion take
// the whole multiple selection when the agent is in one of two or more
// (pinned agents never move); the rest act on the agent alone.
namespace RowMenu {

// What the menu acts on.
struct Scope {
    // The agent and, when it is in a multiple selection, the others.
    QStringList targets;
    // The targets that are not pinned.
    QStringList movable;
    bool pinned = false;
};
Scope scope(const QString& agentId, const QStringList& pinnedIds, const SidebarSelection& selection);

QList<SidebarMenuItem> items(const Agent& agent, const QStringList& pinnedIds,
                             const std::optional<QList<SidebarSection>>& sections, const SidebarSelection& selection);
// The menu for the agent now, deleted once closed; `anchor` is the widget
// it opens from (alerts go to its window).
QMenu* make(const QString& agentId, const SidebarMenuModels& models, QWidget* anchor);
// Runs one item for the agent.
void run(const SidebarMenuItem& item, const QString& agentId, const SidebarMenuModels& models, QWidget* anchor);

} // namespace RowMenu

// The menu of a user section's header: rename, move up or down, delete.
namespace SectionMenu {

QList<SidebarMenuItem> items(const QString& sectionId, const QList<SidebarSection>& movable);
QMenu* make(const QString& sectionId, const QString& name, const SidebarMenuModels& models, QWidget* anchor);
void run(const SidebarMenuItem& item, const QString& sectionId, const QString& name, const SidebarMenuModels& models,
         QWidget* anchor);

} // namespace SectionMenu

// The selection bar's move menu: every stored section (no checkmarks), a
// divider when there are sections, and the new-section item.
namespace SelectionMoveMenu {

QList<SidebarMenuItem> items(const QList<SidebarSection>& sections, qsizetype movable);

} // namespace SelectionMoveMenu

// Fills a menu from items; `chosen` runs for the item picked. Destructive
// items are drawn in `danger` when the menu is a `RoleMenu`.
void fillSidebarMenu(QMenu& menu, const QList<SidebarMenuItem>& items,
                     const std::function<void(const SidebarMenuItem&)>& chosen, const QColor& danger = {});

} // namespace pelmar
