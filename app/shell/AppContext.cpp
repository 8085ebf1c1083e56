/*
 * Builds the window-level models in dependency order, then links the ones that need each other.
 * The constructor settles the settings, clock and sleeper first, then makes the theme, the session
 * with its store, and the view states, many of which take those earlier objects by reference.
 * Setters join models that could not meet in a constructor, and the destructor takes the states
 * down in reverse, the session last. The narrow store accessors all give the same AppStore, so a
 * change made through one is seen through the others.
 */
#include "app/shell/AppContext.h"

#include "app/state/AccountState.h"
#include "app/state/BrowserSignIn.h"
#include "app/state/ChipDrafts.h"
#include "app/state/DesktopBillingPage.h"
#include "app/state/DesktopConnector.h"
#include "app/state/DesktopOnePassword.h"
#include "app/state/DesktopSession.h"
#include "app/state/FeedbackSheets.h"
#include "app/state/NewChatState.h"
#include "app/state/PaneState.h"
#include "app/state/Pictures.h"
#include "app/state/PluginsState.h"
#include "app/state/RemoteLogos.h"
#include "app/state/SearchState.h"
#include "app/state/SettingsState.h"
#include "app/state/SidebarLayout.h"
#include "app/state/SidebarState.h"
#include "app/state/Viewers.h"
#include "app/state/WindowState.h"
#include "app/ui/Theme.h"
#include "core/base/Clock.h"
#include "core/localexec/PrivateFiles.h"
#include "core/store/AppStore.h"
#include "desktop/AnimationPortal.h"
#include "desktop/ColorSchemePortal.h"
#include "desktop/DocumentConverter.h"
#include "desktop/DesktopOwnerAuthenticator.h"

#include <QSettings>
#include <QUrl>

namespace pelmar {

// The settings, clock and sleeper in the setup are kept as plain pointers, not owned: the caller
// keeps them alive as long as the context.
AppContext::AppContext(Setup setup, QObject* parent) : QObject(parent)
{
    if (setup.settings) {
        m_settings = setup.settings;
    } else {
        // QSettings without arguments finds its file from the organization and application names,
        // so these must be set before the context is built.
        m_ownSettings = std::make_unique<QSettings>();
        // It names the signed-in account: for the user alone before the
        // first write, which keeps the file's permissions.
        PrivateFiles::ensureFile(m_ownSettings->fileName());
        m_settings = m_ownSettings.get();
    }
    m_clock = setup.clock ? setup.clock : &Clock::system();
    m_sleeper = setup.sleeper ? setup.sleeper : &Sleeper::system();
    if (setup.followDesktopScheme) {
        const QDBusConnection bus = setup.desktopBus.value_or(QDBusConnection::sessionBus());
        m_portal = std::make_unique<ColorSchemePortal>(bus);
        m_motionPortal = std::make_unique<AnimationPortal>(bus);
    }
    // Both portals are null when the desktop is not followed. They are declared before the theme,
    // so they outlive it.
    m_theme = std::make_unique<Theme>(*m_settings, m_portal.get(), m_motionPortal.get());

    // A demo without demoDrafts passes null settings on; it does not fall back to m_settings.
    DesktopSession::Setup session;
    session.demo = setup.demo;
    session.firstRunForced = setup.firstRun;
    session.base = setup.api;
    // The demo keeps its drafts in a file of its own.
    session.settings = setup.demo ? setup.demoDrafts : m_settings;
    session.clock = m_clock;
    session.sleeper = m_sleeper;
    m_session = std::make_unique<DesktopSession>(session);
    m_pictures = std::make_unique<Pictures>(&m_session->store());
    m_converter = std::make_unique<DocumentConverter>();
    m_logos = std::make_unique<RemoteLogos>(*m_pictures);
    // What one account loaded is not kept for the next.
    connect(m_session.get(), &DesktopSession::phaseChanged, m_pictures.get(), [this] {
        // The pictures are the connection's context object, so it ends with them and this never
        // runs on a reset pointer while the session is torn down.
        if (m_session->phase() == DesktopSession::Phase::signedOut)
            m_pictures->clear();
    });

    m_window = std::make_unique<WindowState>(*m_settings, m_flags);
    m_layout = std::make_unique<SidebarLayout>(*m_settings);
    m_viewers = std::make_unique<Viewers>();
    m_sidebar = std::make_unique<SidebarState>(*m_settings, *m_sleeper);
    m_search = std::make_unique<SearchState>(m_flags, *m_settings, *m_sleeper);
    m_chipDrafts = std::make_unique<ChipDrafts>(m_session->store());
    m_newChat = std::make_unique<NewChatState>(*m_sleeper, *m_chipDrafts);
    m_pane = std::make_unique<PaneState>(*m_settings, *m_sleeper);
    m_pane->setWindowOps(std::make_unique<DesktopWindowOps>(*m_theme));
    m_settingsState = std::make_unique<SettingsState>(m_flags);
    m_plugins = std::make_unique<PluginsState>(m_flags, *m_clock, *m_sleeper);
    m_account = std::make_unique<AccountState>(m_flags, *m_settings);
    m_browserSignIns = std::make_unique<BrowserSignIns>();
    // The connector and the billing page share one BrowserSignIns, so it is made before both and
    // reset after both.
    m_connector = std::make_unique<DesktopConnector>(*m_browserSignIns, *m_clock, *m_sleeper);
    m_billing = std::make_unique<DesktopBillingPage>(*m_browserSignIns);
    m_feedback = std::make_unique<FeedbackSheets>();
    // No way to ask for the password yet: nothing passes.
    m_ownerAuthenticator = std::make_shared<DesktopOwnerAuthenticator>(
        [](QString, DesktopOwnerAuthenticator::CheckPassword) -> QCoro::Task<std::optional<DesktopOwnerAuthenticator::Check>> {
            co_return std::nullopt;
        });
    m_onePassword = std::make_unique<DesktopOnePassword>();

    // The settings overlay and the connectors window close each other.
    m_settingsState->setPlugins(m_plugins.get());
    m_plugins->setSettings(m_settingsState.get());
    m_plugins->attach(&m_session->store(), m_window.get());
    m_plugins->model().setConnector(m_connector.get());

    // The models the palette's commands and rows open.
    m_search->setPane(m_pane.get());
    // The pane, settings and plugins are made after the search state, so they reach it by setter,
    // not through its constructor.
    m_search->setWindow(m_window.get());
    m_search->setLayout(m_layout.get());
    m_search->setSettings(m_settingsState.get());
    m_search->setPlugins(m_plugins.get());
    m_search->setTheme(m_theme.get());
}

void AppContext::setOwnerAuthenticator(std::shared_ptr<OwnerAuthenticator> authenticator)
{
    // A caller still holding the earlier shared pointer keeps that check alive; only later calls
    // of ownerAuthenticator() get the new one.
    m_ownerAuthenticator = std::move(authenticator);
}

// The theme, the portals, the flags and the context's own settings are not reset here: as members
// they go after this body, so they are still there while the states are taken down.
AppContext::~AppContext()
{
    // The views' states go before the session that owns the store.
    m_feedback.reset();
    m_billing.reset();
    m_connector.reset();
    m_browserSignIns.reset();
    m_account.reset();
    m_plugins.reset();
    m_settingsState.reset();
    m_pane.reset();
    m_newChat.reset();
    m_chipDrafts.reset();
    m_search.reset();
    m_sidebar.reset();
    m_viewers.reset();
    m_layout.reset();
    m_window.reset();
    m_logos.reset();
    m_pictures.reset();
    m_session.reset();
}

AppStore& AppContext::store() const
{
    return m_session->store();
}

// These conversions to base classes need the full AppStore type, which the header only declares.
AgentRoster& AppContext::roster() const { return store(); }
ServiceLink& AppContext::link() const { return store(); }
ChatBook& AppContext::chats() const { return store(); }
CardAnswers& AppContext::cards() const { return store(); }
FileReads& AppContext::files() const { return store(); }
ComputerStore& AppContext::computers() const { return store(); }
CallStore& AppContext::calls() const { return store(); }
SidebarStore& AppContext::sidebarStore() const { return store(); }
AppCatalog& AppContext::apps() const { return store(); }
AgentEditing& AppContext::edits() const { return store(); }
AccountStore& AppContext::accountStore() const { return store(); }

RemoteLogos& AppContext::logos() const
{
    // A reference taken before setLogos() still names the earlier fetcher, so views should ask
    // again after a change.
    return m_setLogos ? *m_setLogos : *m_logos;
}

void AppContext::setLogos(RemoteLogos* logos)
{
    m_setLogos = logos;
}


} // namespace pelmar

namespace pelmar {

bool AppContext::dockEscapeTaken() const
{
    // Read afresh on each call: no viewer but chatOverlayShown set gives true; neither gives
    // false, and the dock may have Escape.
    return m_viewers->shown().has_value() || m_flags.chatOverlayShown;
}

} // namespace pelmar

#include "moc_AppContext.cpp"
