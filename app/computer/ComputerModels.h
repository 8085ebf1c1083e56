#pragma once

namespace pelmar {

class AppStore;
class Clock;
class Sleeper;
class Theme;
class WindowState;
struct ViewHooks;

// What the views of an agent's computer read: the store (its computers and
// agents), the window's open computer and asks, the theme, the clock and
// sleeper the live screens pace their reconnects by, and the window's hooks.
struct ComputerModels {
    AppStore& store;
    WindowState& window;
    Theme& theme;
    Sleeper& sleeper;
    Clock& clock;
    // The window's hooks: where its live screens' web views come from.
    const ViewHooks& hooks;
};

} // namespace pelmar
