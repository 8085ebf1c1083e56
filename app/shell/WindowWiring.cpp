#include "app/shell/WindowWiring.h"

#include "app/call/CallBannerWindow.h"
#include "app/chat/RowActions.h"
#include "app/requests/OwnerPasswordDialog.h"
#include "app/state/AppContext.h"
#include "app/state/ViewHooks.h"
#include "desktop/DesktopOwnerAuthenticator.h"


namespace pelmar {

WindowWiring::WindowWiring(AppContext& context) : m_context(context)
{
    m_callBanner = std::make_unique<CallBannerWindow>(context.theme(), context.clock(), context.sleeper());
    m_callBanner->follow(context.store());
    context.setCallBanner(m_callBanner.get());
    context.viewHooks().callAgent = [banner = m_callBanner.get()](const Agent& agent) { banner->callAgent(agent); };

    context.setOwnerAuthenticator(std::make_shared<DesktopOwnerAuthenticator>(OwnerPasswordDialog::asker()));

    RowActions::install(context);
}

WindowWiring::~WindowWiring()
{
    m_context.viewHooks() = {};
    m_context.setCallBanner(nullptr);
}

} // namespace pelmar
