#pragma once

#include "app/call/CallChatParts.h"
#include "app/chat/TranscriptParts.h"
#include "app/composer/ComposerParts.h"
#include "app/kit/ChatHeader.h"
#include "app/state/ViewBasics.h"
#include "app/state/ViewerKeys.h"

#include <functional>

class QUrl;

namespace pelmar {

class AgentRoster;
class AppStore;
class ChatBook;
class Clock;
class PaneState;
class ServiceLink;
class SidebarLayout;
class Theme;
class Viewers;
class WindowState;
struct KeyHooks;
struct OverlayFlags;
struct ViewHooks;

// The parts of a chat pane and of the views it makes besides its
// transcript, each the models its view reads; the composition root fills
// them (shell/ChatParts.h).

// What a thread's header reads: the theme, the roster (the agent's mark)
// and the side pane it opens and closes with the layout it shares.
struct ThreadHeaderParts {
    Theme& theme;
    const AgentRoster& roster;
    PaneState& pane;
    SidebarLayout& layout;
};

// What the catcher reads: what covers the chat (a viewer shown, the
// overlays the flags count), and what the message's menus it opens read.
struct RightClickParts {
    TapbackParts menus;
    Viewers& viewers;
    const OverlayFlags& flags;
};

// What an exchange's rows read: the theme, the store a mention opens its
// chat through, the roster, service link and chats (the messages, their
// mentions and marks, the account's name), the clock their day stamps
// word themselves by, the window a mention opens its agent in, the viewers
// a diagram opens full screen in, the hooks (the mention pills'
// pictures), and the opener of the links they show.
struct ExchangeListParts {
    Theme& theme;
    AppStore& store;
    const AgentRoster& roster;
    const ServiceLink& service;
    const ChatBook& chats;
    Clock& clock;
    WindowState& window;
    Viewers& viewers;
    const ViewHooks& hooks;
    std::function<bool(const QUrl& url)> openLink;
};

// What an exchange view reads: what its rows read (the theme, the store,
// the viewers, whose shown viewer keeps Escape), and the overlay flags and
// key hooks under which a key is not its own.
struct ExchangeViewParts {
    ExchangeListParts list;
    const OverlayFlags& flags;
    const KeyHooks& keys;
};

// What a chat pane reads: the basics, the store, the viewers and what
// holds a viewer's keys back (Ctrl+F is theirs then), and the parts of the
// views it makes.
struct ChatPaneParts {
    ViewBasics basics;
    AppStore& store;
    Viewers& viewers;
    ViewerLocks locks;
    TranscriptParts transcript;
    ComposerParts composer;
    CallChatParts call;
    ChatHeaderModels header;
    ThreadHeaderParts thread;
    RightClickParts rightClick;
    ExchangeViewParts exchange;
};

} // namespace pelmar
