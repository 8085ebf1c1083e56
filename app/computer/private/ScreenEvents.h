#pragma once

#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

namespace pelmar {

class LiveScreen;

// The callbacks a live screen's owner gets from the page and the web view
// (log lines, arrow keys, the remote clipboard, pointer presses, Ctrl+V),
// and its way back into the page. Shared between the owner and the live
// screen; it holds the screen weakly, so calls after the screen is gone do
// nothing.
class ScreenEvents {
public:
    QPointer<LiveScreen> view;
    std::function<void(const QString&)> onLog = [](const QString&) {};
    std::function<void(const QString&)> onHostKey = [](const QString&) {};
    std::function<void(const QString&)> onClipboard = [](const QString&) {};
    std::function<void()> onPointerDown = [] {};
    std::function<void(bool shift)> onPasteKey = [](bool) {};

    // Puts `text` on the computer's clipboard, no key pressed.
    void clipboardIn(const QString& text) const;
    // Puts `text` (when given) on the computer's clipboard, then presses
    // Ctrl+V there (with Shift when `shift`).
    void pasteKeys(const std::optional<QString>& text, bool shift) const;
};

// What the preview keeps of its live screen: the view and the last remote
// clipboard text.
struct ScreenLink {
    QPointer<LiveScreen> view;
    QString clipboard;
};

} // namespace pelmar
