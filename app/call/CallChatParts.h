#pragma once

#include "app/kit/ChatHeader.h"
#include "app/state/ViewerKeys.h"

namespace pelmar {

class AgentRoster;
class Clock;
class PaneState;
class Theme;
class Viewers;

// What a finished call's view reads: the theme, the clock its date stamp
// words itself by, the roster (the agent's marks), the viewers and the side
// pane whose avatar editor keep Escape, its header's models, and what holds
// its keys back.
struct CallChatParts {
    Theme& theme;
    Clock& clock;
    const AgentRoster& roster;
    Viewers& viewers;
    PaneState& pane;
    ChatHeaderModels header;
    ViewerLocks locks;
};

} // namespace pelmar
