#pragma once

#include <functional>
#include <memory>

class QUrl;

namespace pelmar {

class AgentRoster;
class AppCatalog;
class AppStore;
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

// The window's models and services a transcript's rows read: those they
// draw from, and those the rows that open window-wide sheets and menus use
// (the product sheet, the travellers, a routine, an exchange, the owner
// check, the link opener). The composition root fills it once per window.
struct RowServices {
    AppStore& store;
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
    // Opens a link with the desktop's handler when its scheme is allowed;
    // drops anything else.
    std::function<bool(const QUrl& url)> openLink;
};

} // namespace pelmar
