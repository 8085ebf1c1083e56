#include "core/computer/ClipboardBridge.h"

#include "core/computer/ComputerScreen.h"

namespace pelmar {

std::optional<QString> ClipboardBridge::fromBox(const QString& text, bool viewActive)
{
    if (!viewActive || text.isEmpty())
        return std::nullopt;
    // The remote desktop echoes what was sent to it; and what is already on
    // the local clipboard need not go there again.
    if (text == sentToBox || text == sentToDesktop)
        return std::nullopt;
    sentToDesktop = text;
    return text;
}

bool ClipboardBridge::allowGesture(const QDateTime& at)
{
    if (lastGesture && lastGesture->msecsTo(at) < qint64(ComputerScreen::gestureGapSeconds * 1000))
        return false;
    lastGesture = at;
    return true;
}

} // namespace pelmar
