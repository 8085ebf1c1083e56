#pragma once

#include <QImage>
#include <QList>
#include <QRect>
#include <QRectF>
#include <QString>

#include <functional>
#include <optional>

class QUrl;
class QWidget;

namespace pelmar {

class AgentPictureSource;
class AgentRoster;
class ChatBook;
class ChatControl;
class PlayerModule;
class ScreenModule;
class Theme;
struct Agent;
struct Bubble;
struct Party;
struct RowPointer;

// How a downloaded file is saved and a temporary copy opened. Unset, each
// does the plain thing: the save dialog (empty: cancelled), the failure
// alert, nothing, and the desktop's application.
struct FileSaveHooks {
    std::function<QString(QWidget* window, const QString& suggested)> choose;
    std::function<void(QWidget* window)> failed;
    std::function<void(const QString& path)> saved;
    std::function<void(const QString& path)> openCopy;
};

// An agent's picture cut to a circle of a pixel diameter; none when there
// is none to show.
using MentionPicture = std::function<std::optional<QImage>(const AgentPictureSource& source, int diameter)>;

// What a window's views ask of views they may not include. The composition
// root, which knows both sides, sets each hook once for the window; an
// unset hook does nothing, or leaves the view's own plain answer.
struct ViewHooks {
    // Starts a call with the agent, or raises the call's banner while one
    // is on.
    std::function<void(const Agent& agent)> callAgent;
    // Places the message-actions bar when the pointer enters or leaves a
    // message (`bubbleRect` in the viewport's pixels; no bubble: gone). The
    // row keeps the chat's `hovered` either way.
    std::function<void(const RowPointer& at, const std::optional<Bubble>& bubble, const QRectF& bubbleRect,
                       bool inThread)>
        hoverBar;
    // The exchange row's menu of its peers, in place of the plain one
    // (the roster their marks come from, the chat's control, the dark look,
    // the widget clicked).
    std::function<void(const QList<Party>& peers, const AgentRoster& roster, ChatControl& control, bool dark,
                       QWidget* over)>
        exchangeMenu;
    // What the tapback bar's "More emoji" opens: the emoji popover at the
    // same anchor, in the bar's theme, reacting through its chats; unset,
    // the click only closes the bar.
    std::function<void(Theme& theme, ChatBook& chats, ChatControl& control, const Bubble& bubble,
                       const QString& agentId, QWidget* window, const QRect& anchor)>
        moreEmoji;
    FileSaveHooks fileSave;
    // Where the window's film players come from; unset, the multimedia
    // module (loaded once for the process).
    std::function<PlayerModule*()> filmPlayers;
    // The pictures in the pills of mentioned agents; unset, grey circles.
    MentionPicture mentionPicture;
    // Opens an https link of the connectors window; unset, the desktop's
    // browser.
    std::function<void(const QUrl& url)> connectorLinks;
    // What makes the window's live computer screens' web views; unset, the
    // web module (loaded once for the process).
    std::function<ScreenModule*()> liveScreens;
};

} // namespace pelmar
