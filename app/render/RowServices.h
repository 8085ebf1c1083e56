#pragma once

#include <functional>
#include <memory>

class QString;
class QUrl;

namespace pelmar {

class AgentRoster;
class AppCatalog;
class CardAnswers;
class ChatBook;
class Clock;
class ComputerStore;
class DesktopConnector;
class DesktopOnePassword;
class FileReads;
class OwnerAuthenticator;
class PaneState;
class Pictures;
class RemoteLogos;
class ServiceLink;
class SidebarLayout;
class Sleeper;
class Theme;
class Viewers;
class WindowState;
struct OverlayFlags;
struct ViewHooks;

// What a row opens beyond itself, done as the window does it. The
// composition root fills each once per window; the rows never see the store
// behind them.
struct RowOpens {
    // Shows an agent's chat as choosing it in the sidebar does: closes the
    // chart and the computer view, keeps the choice and has the store open
    // the chat (not awaited). Counting the opening is the caller's.
    std::function<void(const QString& agentId)> chat;
    // Asks the user's consent to connect an app, then connects it;
    // `onRefused` hears whether the user turned it down.
    std::function<void(const QString& appId, std::function<void(bool refused)> onRefused)> app;
    // Opens a link with the desktop's handler when its scheme is allowed;
    // drops anything else.
    std::function<bool(const QUrl& url)> link;
};

// The window's models and services a transcript's rows read: the narrow
// parts of the store they draw from and act through, the window's state
// and services, and what they open (a chat, an app's connection, a link).
// Rows that open window-wide sheets and menus (the product sheet, the
// travellers, a routine, an exchange, the owner check) hand these on. The
// composition root fills it once per window.
struct RowServices {
    const AgentRoster& roster;
    ServiceLink& service;
    ChatBook& chats;
    CardAnswers& cards;
    FileReads& files;
    ComputerStore& computers;
    AppCatalog& apps;
    Theme& theme;
    Pictures& pictures;
    Viewers& viewers;
    WindowState& window;
    PaneState& pane;
    SidebarLayout& layout;
    Sleeper& sleeper;
    DesktopConnector& connector;
    ViewHooks& viewHooks;
    Clock& clock;
    OverlayFlags& flags;
    DesktopOnePassword& onePassword;
    // Read when a row uses them, not when it is made: the window hands in
    // its owner check after the rows may exist, and a test may put a logo
    // fetcher of its own in place.
    std::function<std::shared_ptr<OwnerAuthenticator>()> ownerAuthenticator;
    std::function<RemoteLogos&()> logos;
    RowOpens opens;
};

} // namespace pelmar
