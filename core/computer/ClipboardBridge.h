#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace pelmar {

// What was last copied between the remote desktop and this computer, so
// text is not bounced back and forth.
struct ClipboardBridge {
    std::optional<QString> sentToBox;
    std::optional<QString> sentToDesktop;
    std::optional<QDateTime> lastGesture;

    // The text copied on the remote desktop that should go onto the local
    // clipboard, or none. `viewActive` says whether the live screen has
    // focus or the user has taken control: an agent copying on its own
    // computer never writes the local clipboard behind the user's back.
    std::optional<QString> fromBox(const QString& text, bool viewActive);
    void noteSentToBox(const QString& text) { sentToBox = text; }
    // Whether a paste gesture at `at` may go through (gestures closer than
    // a fifth of a second are one).
    bool allowGesture(const QDateTime& at);

    bool operator==(const ClipboardBridge&) const = default;
};

} // namespace pelmar
