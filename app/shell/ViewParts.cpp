#include "app/shell/ViewParts.h"

#include "app/computer/ComputerDialogs.h"
#include "app/computer/ComputerModels.h"
#include "app/kit/ChatHeader.h"
#include "app/network/NetworkCards.h"
#include "app/pane/PanePage.h"
#include "app/settings/SettingsLayer.h"
#include "app/sidebar/AgentList.h"
#include "app/sidebar/Sidebar.h"
#include "app/sidebar/SidebarHead.h"
#include "app/sidebar/SidebarMenus.h"
#include "app/signin/AccountMenuPopup.h"
#include "app/signin/SignInScreen.h"
#include "app/shell/AppContext.h"
#include "app/state/ViewerKeys.h"
#include "app/viewers/ViewerModels.h"
#include "app/ui/Links.h"
#include "core/store/AppStore.h"

namespace pelmar {

ViewBasics viewBasics(AppContext& context)
{
    return {context.theme(), context.clock(), context.sleeper(), context.window(), context.flags()};
}

ViewerLocks viewerLocks(const AppContext& context)
{
    return {context.flags(), context.keyHooks(), context.connector()};
}

DesktopServices::Models desktopServicesModels(AppContext& context)
{
    return {context.session(),        context.store(),    context.window(), context.plugins(),
            context.browserSignIns(), context.settings(), context.clock()};
}

FirstRunScreen::Parts firstRunParts(AppContext& context)
{
    return {context.store(), context.computers(), context.store(),   context.theme(),
            context.clock(), context.sleeper(),   context.session(), context.window()};
}

PluginsParts pluginsParts(AppContext& context)
{
    return {context.store(),     context.theme(), context.plugins(), context.window(), context.connector(),
            context.viewHooks(), context.link(), context.apps()};
}

SearchParts searchParts(AppContext& context)
{
    return {context.store(),  context.link(),  context.theme(),  context.clock(),
            context.sleeper(), context.search(), context.window(), context.sidebar()};
}

SignInParts signInParts(AppContext& context)
{
    return {context.theme(), context.clock(), context.sleeper(), context.session(), &Links::openAllowed};
}

AccountMenu::Models accountMenuModels(AppContext& context)
{
    return {context.theme(),   context.store(),    context.clock(),  context.settingsState(),
            context.account(), context.feedback(), context.session()};
}

SidebarModels sidebarModels(AppContext& context)
{
    return {context.store(), agentListModels(context), sidebarFootModels(context), context.flags(), context.sleeper()};
}

AgentListModels agentListModels(AppContext& context)
{
    return {context.roster(),  context.sidebarStore(), context.edits(),  context.link(),
            context.chats(),   sidebarMenuModels(context), context.theme(), context.window(),
            context.sidebar(), context.clock(),        context.newChat(), context.keyHooks(),
            context.sleeper()};
}

SidebarMenuModels sidebarMenuModels(AppContext& context)
{
    return {context.store(),  context.roster(),   context.sidebarStore(), context.theme(),
            context.window(), context.sidebar(), context.pane(),  context.layout()};
}

SidebarDiscModels sidebarDiscModels(AppContext& context)
{
    return {context.theme(), context.store(), context.link(), context.window(), context.search(), context.newChat()};
}

SidebarFootModels sidebarFootModels(AppContext& context)
{
    return {sidebarDiscModels(context), accountMenuModels(context), context.pictures(), context.plugins()};
}

ComputerModels computerModels(AppContext& context)
{
    return {context.store(), context.computers(), context.roster(), context.link(), context.window(),
            context.theme(), context.sleeper(), context.clock(), context.viewHooks()};
}

ComputerDialogModels computerDialogModels(AppContext& context)
{
    return {context.computers(), context.link(),  context.window(),
            context.theme(),     context.flags(), viewerLocks(context)};
}

PaneModels paneModels(AppContext& context)
{
    return {computerModels(context), context.pane(),  context.layout(), context.logos(),
            context.roster(),          context.edits(), context.apps(),  context.cards(), context.store()};
}

NetworkModels networkModels(AppContext& context)
{
    return {context.store(),  context.roster(),   context.link(), context.theme(), context.clock(),
            context.sleeper(), context.window(), context.sidebar(), context.flags(), context.viewers()};
}

ViewerModels viewerModels(AppContext& context)
{
    return {context.files(), context.theme(),     context.viewers(),    context.pictures(),
            context.flags(), context.viewHooks(), viewerLocks(context), context.converter(),
            &Links::openAllowed};
}

ChatHeaderModels chatHeaderModels(AppContext& context)
{
    return {context.roster(), context.link(), context.calls(), context.theme(),
            context.pane(),  context.layout(), context.viewHooks()};
}

SettingsParts settingsParts(AppContext& context)
{
    // The services and the owner check come in after the window is made;
    // each page asks for them as it opens.
    return {viewBasics(context),
            context.store(),
            context.link(),
            context.chats(),
            context.computers(),
            context.apps(),
            context.accountStore(),
            context.settings(),
            context.settingsState(),
            context.session(),
            context.pictures(),
            context.feedback(),
            context.billing(),
            context.plugins(),
            [&context] { return context.services(); },
            [&context] { return context.ownerAuthenticator(); }};
}

} // namespace pelmar
