#pragma once

#include "app/chat/private/Tapback.h"
#include "app/render/MessageActions.h"
#include "core/transcript/Bubble.h"

#include <QPointer>
#include <QRect>
#include <QWidget>

#include <functional>
#include <optional>

class QAction;
class QMenu;

namespace pelmar {

class ChatControl;
class Theme;

// The native menus of a message and of an exchange or call line, and what
// their commands do. A menu is shown modally: `ChatControl.menuFor` holds
// the message id from just before it opens until it has closed, which
// keeps the message's hover bar up meanwhile.
namespace MessageMenu {

// Shows a built menu with its top left at a screen point and returns the
// chosen action (none when dismissed), through the runner of the window
// the menu belongs to (its parent's).
QAction* run(QMenu& menu, QPoint global);

// Builds the items in order (each action's data is its command).
void fill(QMenu& menu, const QList<MessageActions::MenuItem>& items, const QColor& ink);
// The command of a chosen action; none for no action.
std::optional<MessageActions::Command> commandOf(const QAction* action);

// What a message menu acts on.
struct Target {
    // What the menus read (the theme, the store a reply or a thread opens
    // in) and what the reactions bar they open reads.
    TapbackParts parts;
    ChatControl& control;
    Bubble bubble;
    QString agentId;
    // The bubble's spot (anchors the reactions bar); may be none.
    QPointer<QWidget> spot;
    // The window the menu and the bar belong to.
    QPointer<QWidget> window;
    // The bubble's rectangle in `spot`; empty for the whole of it.
    QRect spotRect = {};
};
// Runs a command: opens the reactions bar (on the next turn, once the menu
// has closed), starts a reply, opens a thread on the message and gives
// the composer the keyboard, or copies the message's text.
void perform(const Target& target, MessageActions::Command command);
// Puts plain text, and nothing else, on the clipboard.
void copyText(const QString& text);

// The rectangle of a widget in its window's coordinates; an empty one when
// it is gone or not shown in a window.
QRect windowRect(const QWidget* widget, const QRect& part = {});

// The hover bar's "More message actions" menu under its button (`button`
// in window coordinates; empty: at the pointer).
void showMore(const Target& target, bool inThread, const QRect& button);
// The right-click menu of a message at a screen point.
void showRightClick(const Target& target, bool inThread, QPoint global);
// A menu with the single item "Copy" for a line's text: under `anchor`
// (window coordinates, left-aligned), or at `global` when the anchor is
// none or empty (the pointer when that is none too). `menuFor` holds `id`
// meanwhile.
void showCopyMenu(Theme& theme, const QString& text, const QString& id, ChatControl& control, QWidget* window,
                  std::optional<QPoint> global, std::optional<QRect> anchor);

} // namespace MessageMenu

} // namespace pelmar
