#pragma once

namespace pelmar {

class Clock;
class Sleeper;
class Theme;
class WindowState;
struct OverlayFlags;

// What nearly every view reads: the look, the time and its waits, the
// window's state and the flags of what lies over it. The composition root
// fills it once (shell/ViewParts.h); a view takes it beside the models of
// its own, never the whole context.
struct ViewBasics {
    Theme& theme;
    Clock& clock;
    Sleeper& sleeper;
    WindowState& window;
    OverlayFlags& flags;
};

} // namespace pelmar
