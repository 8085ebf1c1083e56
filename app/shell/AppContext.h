#pragma once

#include "app/state/KeyHooks.h"
#include "app/state/OverlayFlags.h"
#include "app/state/ViewHooks.h"

#include <QDBusConnection>
#include <QObject>
#include <QUrl>

#include <memory>
#include <optional>

class QSettings;

namespace pelmar {

class AccountState;
class AccountStore;
class AgentEditing;
class AgentRoster;
class AppCatalog;
class AppStore;
class BrowserSignIns;
class CallBannerWindow;
class CallStore;
class CardAnswers;
class ChatBook;
class ChipDrafts;
class Clock;
class AnimationPortal;
class ColorSchemePortal;
class ComputerStore;
class DesktopBillingPage;
class DesktopConnector;
class DesktopOnePassword;
class DesktopServices;
class DesktopSession;
class FeedbackSheets;
class FileReads;
class NewChatState;
class OwnerAuthenticator;
class PaneState;
class DocumentConverter;
class Pictures;
class PluginsState;
class RemoteLogos;
class SearchState;
class ServiceLink;
class SettingsState;
class SidebarLayout;
class SidebarState;
class SidebarStore;
class Sleeper;
class Theme;
class Viewers;
class WindowState;

// The window-level models, made once and handed to every view: the sign-in
// session (and through it the store), the pictures, the window's state, the sidebar,
// search, new-chat, pane, settings, connectors, account and viewer states,
// the overlay flags the keyboard reads, and the theme. Views take it by
// reference; nothing here is global. It makes no widget: the composition
// root hands in the call banner, the owner check's password dialog and the
// hooks between views (shell/WindowWiring).
class AppContext final : public QObject {
    Q_OBJECT

public:
    struct Setup {
        // Run on the scripted offline demo.
        bool demo = false;
        // Force the first run; the account API's base (built-in when empty).
        bool firstRun = false;
        QUrl api;
        // The settings file; the application's own when none.
        QSettings* settings = nullptr;
        // Time; the system's when none.
        Clock* clock = nullptr;
        Sleeper* sleeper = nullptr;
        // Where the demo keeps its drafts; a file of its own when none.
        QSettings* demoDrafts = nullptr;
        // Follow the desktop's colour scheme and animation setting over
        // D-Bus, on `desktopBus` (the session bus when none).
        bool followDesktopScheme = true;
        std::optional<QDBusConnection> desktopBus;
    };

    explicit AppContext(Setup setup, QObject* parent = nullptr);
    ~AppContext() override;

    QSettings& settings() const { return *m_settings; }
    Clock& clock() const { return *m_clock; }
    Sleeper& sleeper() const { return *m_sleeper; }
    OverlayFlags& flags() { return m_flags; }
    const OverlayFlags& flags() const { return m_flags; }
    Theme& theme() const { return *m_theme; }
    KeyHooks& keyHooks() { return m_keyHooks; }
    const KeyHooks& keyHooks() const { return m_keyHooks; }
    ViewHooks& viewHooks() { return m_viewHooks; }
    const ViewHooks& viewHooks() const { return m_viewHooks; }

    DesktopSession& session() const { return *m_session; }
    AppStore& store() const;
    // The store through its narrow interfaces.
    AgentRoster& roster() const;
    ServiceLink& link() const;
    ChatBook& chats() const;
    CardAnswers& cards() const;
    FileReads& files() const;
    ComputerStore& computers() const;
    CallStore& calls() const;
    SidebarStore& sidebarStore() const;
    AppCatalog& apps() const;
    AgentEditing& edits() const;
    AccountStore& accountStore() const;
    WindowState& window() const { return *m_window; }
    SidebarLayout& layout() const { return *m_layout; }
    Viewers& viewers() const { return *m_viewers; }
    SidebarState& sidebar() const { return *m_sidebar; }
    SearchState& search() const { return *m_search; }
    NewChatState& newChat() const { return *m_newChat; }
    // Every picture shown from an address: one fetch, cache and decoder.
    Pictures& pictures() const { return *m_pictures; }
    // Documents and workbooks shown as they were made, through LibreOffice.
    DocumentConverter& converter() const { return *m_converter; }
    // The airline logos the window's marks show, fetched through its
    // pictures; a test may put a fetcher of its own in place (none: the
    // context's own again), keeping it alive while it is set.
    RemoteLogos& logos() const;
    void setLogos(RemoteLogos* logos);
    // The chips of unsent drafts, by chat key, read in the store's drafts.
    ChipDrafts& chipDrafts() const { return *m_chipDrafts; }
    PaneState& pane() const { return *m_pane; }
    SettingsState& settingsState() const { return *m_settingsState; }
    PluginsState& plugins() const { return *m_plugins; }
    AccountState& account() const { return *m_account; }
    // Sign-ins waiting in the browser, the connector presenter, the billing
    // portal and the feedback sheets.
    BrowserSignIns& browserSignIns() const { return *m_browserSignIns; }
    DesktopConnector& connector() const { return *m_connector; }
    DesktopBillingPage& billing() const { return *m_billing; }
    FeedbackSheets& feedback() const { return *m_feedback; }
    // The floating call banner, handed in by the window; it follows the
    // store from the start.
    CallBannerWindow& callBanner() const { return *m_callBanner; }
    // None before the window's wiring made it, or once it went.
    CallBannerWindow* callBannerIfMade() const { return m_callBanner; }
    void setCallBanner(CallBannerWindow* banner) { m_callBanner = banner; }
    // The desktop's platform services, when the application made them.
    DesktopServices* services() const { return m_services; }
    void setServices(DesktopServices* services) { m_services = services; }
    // The check that the person at the computer is its owner (credential
    // fills, stored passwords), and the bridge to 1Password's tool. Until
    // the window hands in its check (the password dialog), nothing passes;
    // tests put their own in.
    std::shared_ptr<OwnerAuthenticator> ownerAuthenticator() const { return m_ownerAuthenticator; }
    void setOwnerAuthenticator(std::shared_ptr<OwnerAuthenticator> authenticator);
    DesktopOnePassword& onePassword() const { return *m_onePassword; }

    // Local-tool approval docks on screen (each counts itself into the
    // overlay flags); while any is, the window leaves Escape to it.
    int localAskDocks() const { return m_flags.localAskDocks; }
    // Something that takes Escape before an approval dock: a viewer or an
    // overlay over the chat.
    bool dockEscapeTaken() const;

private:
    std::unique_ptr<QSettings> m_ownSettings;
    QSettings* m_settings = nullptr;
    Clock* m_clock = nullptr;
    Sleeper* m_sleeper = nullptr;
    OverlayFlags m_flags;
    KeyHooks m_keyHooks;
    ViewHooks m_viewHooks;
    std::unique_ptr<ColorSchemePortal> m_portal;
    std::unique_ptr<AnimationPortal> m_motionPortal;
    std::unique_ptr<Theme> m_theme;
    std::unique_ptr<DesktopSession> m_session;
    std::unique_ptr<Pictures> m_pictures;
    std::unique_ptr<DocumentConverter> m_converter;
    std::unique_ptr<RemoteLogos> m_logos;
    RemoteLogos* m_setLogos = nullptr;
    std::unique_ptr<WindowState> m_window;
    std::unique_ptr<SidebarLayout> m_layout;
    std::unique_ptr<Viewers> m_viewers;
    std::unique_ptr<SidebarState> m_sidebar;
    std::unique_ptr<SearchState> m_search;
    std::unique_ptr<ChipDrafts> m_chipDrafts;
    std::unique_ptr<NewChatState> m_newChat;
    std::unique_ptr<PaneState> m_pane;
    std::unique_ptr<SettingsState> m_settingsState;
    std::unique_ptr<PluginsState> m_plugins;
    std::unique_ptr<AccountState> m_account;
    std::unique_ptr<BrowserSignIns> m_browserSignIns;
    std::unique_ptr<DesktopConnector> m_connector;
    std::unique_ptr<DesktopBillingPage> m_billing;
    std::unique_ptr<FeedbackSheets> m_feedback;
    CallBannerWindow* m_callBanner = nullptr;
    DesktopServices* m_services = nullptr;
    std::shared_ptr<OwnerAuthenticator> m_ownerAuthenticator;
    std::unique_ptr<DesktopOnePassword> m_onePassword;
};

} // namespace pelmar
