#pragma once

namespace pelmar {

class AgentRoster;
class AppStore;
class Clock;
class ComputerStore;
class ServiceLink;
class Sleeper;
class Theme;
class WindowState;
struct ViewHooks;

// What the views of an agent's computer read: the store (handed on whole to
// the pages beside them), its computers, roster and connection, the window's
// open computer and asks, the theme, the clock and sleeper the live screens
// pace their reconnects by, and the window's hooks.
struct ComputerModels {
    AppStore& store;
    ComputerStore& computers;
    const AgentRoster& roster;
    ServiceLink& service;
    WindowState& window;
    Theme& theme;
    Sleeper& sleeper;
    Clock& clock;
    // The window's hooks: where its live screens' web views come from.
    const ViewHooks& hooks;
};

} // namespace pelmar
