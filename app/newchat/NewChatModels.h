#pragma once

namespace pelmar {

class AgentRoster;
class AppStore;
class NewChatState;
class SidebarState;
class Theme;
class WindowState;
struct KeyHooks;

// What the new chat's "To" line and its menu read: the roster, the theme,
// the new-chat state, the window and sidebar a sent chat opens in, and the
// keyboard's hooks that know the recipient field.
struct NewChatModels {
    AppStore& store;
    const AgentRoster& roster;
    Theme& theme;
    NewChatState& newChat;
    WindowState& window;
    SidebarState& sidebar;
    KeyHooks& keys;
};

} // namespace pelmar
