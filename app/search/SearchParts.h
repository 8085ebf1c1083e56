#pragma once

namespace pelmar {

class AppStore;
class Clock;
class SearchState;
class ServiceLink;
class SidebarState;
class Sleeper;
class Theme;
class WindowState;

// The window's models the palette reads: what it lists from, what it opens
// rows into, its clock for stamps and its sleeper for the field's focus.
struct SearchParts {
    AppStore& store;
    ServiceLink& service;
    Theme& theme;
    Clock& clock;
    Sleeper& sleeper;
    SearchState& search;
    WindowState& window;
    SidebarState& sidebar;
};

} // namespace pelmar
