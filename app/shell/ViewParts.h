#pragma once

#include "app/connectors/PluginsParts.h"
#include "app/search/SearchParts.h"
#include "app/signin/FirstRunScreen.h"
#include "app/state/DesktopServices.h"
#include "app/state/ViewBasics.h"
#include "app/state/ViewerKeys.h"

namespace pelmar {

class AppContext;
struct AgentListModels;
struct ChatHeaderModels;
struct ComputerDialogModels;
struct ComputerModels;
struct NetworkModels;
struct PaneModels;
struct SettingsParts;
struct SidebarDiscModels;
struct SidebarFootModels;
struct SidebarMenuModels;
struct SidebarModels;
struct SignInParts;
struct ViewerModels;
namespace AccountMenu {
struct Models;
}

// The parts of the window's context each layer reads, gathered for the
// layers the root makes: the one place outside the root's own views that
// reads the context, so that a view names only what it reads. A layer's
// parts hold those of the views it makes, filled here at once.
ViewBasics viewBasics(AppContext& context);
ViewerLocks viewerLocks(const AppContext& context);
DesktopServices::Models desktopServicesModels(AppContext& context);
FirstRunScreen::Parts firstRunParts(AppContext& context);
PluginsParts pluginsParts(AppContext& context);
SearchParts searchParts(AppContext& context);
SignInParts signInParts(AppContext& context);
AccountMenu::Models accountMenuModels(AppContext& context);
SidebarModels sidebarModels(AppContext& context);
AgentListModels agentListModels(AppContext& context);
SidebarMenuModels sidebarMenuModels(AppContext& context);
SidebarDiscModels sidebarDiscModels(AppContext& context);
SidebarFootModels sidebarFootModels(AppContext& context);
ComputerModels computerModels(AppContext& context);
ComputerDialogModels computerDialogModels(AppContext& context);
PaneModels paneModels(AppContext& context);
NetworkModels networkModels(AppContext& context);
ViewerModels viewerModels(AppContext& context);
ChatHeaderModels chatHeaderModels(AppContext& context);
SettingsParts settingsParts(AppContext& context);

} // namespace pelmar
