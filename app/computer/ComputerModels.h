#pragma once

namespace pelmar {

class AppContext;
class AppStore;
class Clock;
class Sleeper;
class Theme;
class WindowState;

// What the views of an agent's computer read: the store (its computers and
// agents), the window's open computer and asks, the theme, and the clock and
// sleeper the live screens pace their reconnects by.
struct ComputerModels {
    AppStore& store;
    WindowState& window;
    Theme& theme;
    Sleeper& sleeper;
    Clock& clock;

    // The window's own models.
    static ComputerModels of(AppContext& context);
};

} // namespace pelmar
