#pragma once

#include "app/state/ViewBasics.h"

#include <functional>

class QSettings;

namespace pelmar {

class AccountState;
class AccountStore;
class AgentRoster;
class AppStore;
class ChatBook;
class LocalPermissionStore;
class NewChatState;
class PaneState;
class SearchState;
class ServiceLink;
class SettingsState;
class SidebarLayout;
class SidebarState;
class SidebarStore;
struct KeyHooks;

// What a composer reads: the basics (its look, the clock its dictation and
// usage checks run on, the window a queued message is edited in, the flags
// its approval dock counts itself into), the store its dictation and picks
// go through, and the parts of it the composer reads (the chats it sends
// and drafts through, its text and chips as one value, the roster, the
// service link, the usage, the trays, the local permissions), the settings
// its picks remember, the account's closed notices, the settings and side pane
// its notices open, the new-chat state it sends from, the palette its slash
// commands run in, the keyboard's hooks, and whether something over the
// chat takes Escape before its approval dock.
struct ComposerParts {
    ViewBasics basics;
    AppStore& store;
    ChatBook& chats;
    const AgentRoster& roster;
    const ServiceLink& service;
    AccountStore& accountStore;
    const SidebarStore& sidebarStore;
    LocalPermissionStore& permissions;
    QSettings& settings;
    AccountState& account;
    SettingsState& settingsState;
    PaneState& pane;
    SidebarLayout& layout;
    NewChatState& newChat;
    SearchState& search;
    SidebarState& sidebar;
    KeyHooks& keys;
    std::function<bool()> dockEscapeTaken;
};

} // namespace pelmar
