#pragma once

namespace pelmar {

class AppStore;
class Clock;
class Sleeper;
class Theme;

// What a settings page that follows the store over time reads: the store,
// the look, the clock it words times by and the sleeper its ticks wait on.
struct SettingsPageParts {
    AppStore& store;
    Theme& theme;
    Clock& clock;
    Sleeper& sleeper;
};

} // namespace pelmar
