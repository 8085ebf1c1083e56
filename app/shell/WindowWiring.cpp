#include "app/shell/WindowWiring.h"

#include "app/call/CallBannerWindow.h"
#include "app/chat/RowActions.h"
#include "app/requests/FingerprintDialog.h"
#include "app/requests/OwnerPasswordDialog.h"
#include "app/shell/AppContext.h"
#include "app/state/ViewHooks.h"
#include "desktop/DesktopOwnerAuthenticator.h"


namespace pelmar {

WindowWiring::WindowWiring(AppContext& context) : m_context(context)
{
    m_callBanner = std::make_unique<CallBannerWindow>(context.theme(), context.clock(), context.sleeper());
    m_callBanner->follow(context.store());
    context.setCallBanner(m_callBanner.get());
    context.viewHooks().callAgent = [banner = m_callBanner.get()](const Agent& agent) { banner->callAgent(agent); };

    // A finger on the reader first where fprintd has one enrolled, the
    // password otherwise or when the person prefers it.
    auto owner = std::make_shared<DesktopOwnerAuthenticator>(OwnerPasswordDialog::asker());
    owner->setFingerprint(FingerprintDialog::asker());
    context.setOwnerAuthenticator(std::move(owner));

    RowActions::install(context.viewHooks());
}

WindowWiring::~WindowWiring()
{
    m_context.viewHooks() = {};
    m_context.setCallBanner(nullptr);
}

} // namespace pelmar
