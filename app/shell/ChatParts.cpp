#include "app/shell/ChatParts.h"

#include "app/call/CallChatParts.h"
#include "app/chat/ChatPaneParts.h"
#include "app/chat/TranscriptParts.h"
#include "app/composer/ComposerParts.h"
#include "app/kit/ChatHeader.h"
#include "app/newchat/DesktopNewAgentSheet.h"
#include "app/newchat/NewChatPaneParts.h"
#include "app/render/RowServices.h"
#include "app/shell/ViewParts.h"
#include "app/shell/AppContext.h"
#include "app/state/DesktopConnector.h"
#include "app/state/WindowState.h"
#include "app/state/ViewerKeys.h"
#include "app/ui/Links.h"
#include "core/store/AppStore.h"

namespace pelmar {

RowServices rowServices(AppContext& context)
{
    AppStore& store = context.store();
    const RowOpens opens{
        [window = &context.window(), store = &store](const QString& agentId) { window->select(agentId, *store); },
        [connector = &context.connector(), store = &store](const QString& appId,
                                                            std::function<void(bool refused)> onRefused) {
            connector->confirmAndConnect(appId, *store, std::move(onRefused));
        },
        &Links::openAllowed};
    return {store,
            store,
            store,
            store,
            store,
            store,
            store,
            context.theme(),
            context.pictures(),
            context.viewers(),
            context.window(),
            context.pane(),
            context.layout(),
            context.sleeper(),
            context.connector(),
            context.viewHooks(),
            context.clock(),
            context.flags(),
            context.onePassword(),
            [&context] { return context.ownerAuthenticator(); },
            [&context]() -> RemoteLogos& { return context.logos(); },
            opens};
}

PeekParts peekParts(AppContext& context)
{
    return {context.theme(), context.clock(), context.sleeper(), context.viewers(), context.flags()};
}

ActivitySlotParts activitySlotParts(AppContext& context)
{
    return {context.theme(), context.clock(), context.sleeper(), context.roster()};
}

TapbackParts tapbackParts(AppContext& context)
{
    return {context.theme(), context.clock(), context.chats(), context.viewHooks()};
}

TranscriptParts transcriptParts(AppContext& context)
{
    return {context.store(), rowServices(context), activitySlotParts(context), peekParts(context), tapbackParts(context),
            context.keyHooks()};
}

ThreadHeaderParts threadHeaderParts(AppContext& context)
{
    return {context.theme(), context.roster(), context.pane(), context.layout()};
}

RightClickParts rightClickParts(AppContext& context)
{
    return {tapbackParts(context), context.viewers(), context.flags()};
}

ExchangeListParts exchangeListParts(AppContext& context)
{
    return {context.theme(),   context.store(),     context.roster(),     context.link(),
            context.chats(),   context.clock(),     context.window(),    context.viewers(),
            context.viewHooks(), &Links::openAllowed};
}

ExchangeViewParts exchangeViewParts(AppContext& context)
{
    return {exchangeListParts(context), context.flags(), context.keyHooks()};
}

ComposerParts composerParts(AppContext& context)
{
    return {viewBasics(context),
            context.store(),
            context.chats(),
            context.roster(),
            context.link(),
            context.accountStore(),
            context.sidebarStore(),
            context.store(),
            context.settings(),
            context.account(),
            context.settingsState(),
            context.pane(),
            context.layout(),
            context.newChat(),
            context.search(),
            context.sidebar(),
            context.keyHooks(),
            [&context] { return context.dockEscapeTaken(); }};
}

CallChatParts callChatParts(AppContext& context)
{
    return {context.theme(), context.clock(), context.roster(), context.viewers(), context.pane(),
            chatHeaderModels(context), viewerLocks(context)};
}

ChatPaneParts chatPaneParts(AppContext& context)
{
    return {viewBasics(context),
            context.store(),
            context.viewers(),
            viewerLocks(context),
            transcriptParts(context),
            composerParts(context),
            callChatParts(context),
            chatHeaderModels(context),
            threadHeaderParts(context),
            rightClickParts(context),
            exchangeViewParts(context)};
}

NewChatModels newChatModels(AppContext& context)
{
    return {context.store(),   context.roster(),   context.theme(),   context.newChat(),
            context.window(),  context.sidebar(), context.keyHooks()};
}

NewChatPaneParts newChatPaneParts(AppContext& context)
{
    return {newChatModels(context), chatPaneParts(context)};
}

NewAgentSheetParts newAgentSheetParts(AppContext& context)
{
    return {context.newChat(), context.store(), context.theme(), context.pane(), context.layout(), context.window()};
}

} // namespace pelmar
