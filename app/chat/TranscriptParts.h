#pragma once

#include "app/render/RowServices.h"

namespace pelmar {

class AgentRoster;
class AppStore;
class ChatBook;
class Clock;
class Sleeper;
class Theme;
class Viewers;
struct KeyHooks;
struct OverlayFlags;
struct ViewHooks;

// The parts of a transcript and of the views it makes, each the models its
// view reads; the composition root fills them (shell/ChatParts.h).

// What a peek reads: the theme (its sizes, Reduce Motion), the clock and
// sleeper its spring-back runs on, and what covers the chat (a viewer, the
// overlays the flags count) so it stays out of the way.
struct PeekParts {
    Theme& theme;
    Clock& clock;
    Sleeper& sleeper;
    Viewers& viewers;
    const OverlayFlags& flags;
};

// What the activity line reads: the theme, the clock its steps are timed
// by, the sleeper its holds and fades wait on, and the roster (a group's
// members, for the mark).
struct ActivitySlotParts {
    Theme& theme;
    Clock& clock;
    Sleeper& sleeper;
    const AgentRoster& roster;
};

// What the reactions bar reads: the theme, the clock (a press that closes
// it guards the reopening), the chats a pick reacts through (and "More
// emoji" hands its popover) and the window's hooks ("More emoji" opens the
// popover through them).
struct TapbackParts {
    Theme& theme;
    Clock& clock;
    ChatBook& chats;
    const ViewHooks& hooks;
};

// What a transcript reads: the store its chat's news comes from, what its
// rows read (the theme, the clock and the window among them, which it reads
// too), the parts of its activity line, time peek and message menus, and
// the keyboard's hooks it answers the copy of its selection through.
struct TranscriptParts {
    AppStore& store;
    RowServices rows;
    ActivitySlotParts activity;
    PeekParts peek;
    TapbackParts menus;
    KeyHooks& keys;
};

} // namespace pelmar
