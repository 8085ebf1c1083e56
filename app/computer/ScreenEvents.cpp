#include "app/computer/private/ScreenEvents.h"

#include "app/computer/private/LiveScreen.h"

namespace pelmar {

void ScreenEvents::clipboardIn(const QString& text) const
{
    if (view)
        view->runScript(QStringLiteral("window.pelmarClipboardIn && window.pelmarClipboardIn(")
                        + LiveScreen::textArgument(text) + u')');
}

void ScreenEvents::pasteKeys(const std::optional<QString>& text, bool shift) const
{
    if (view)
        view->runScript(QStringLiteral("window.pelmarPasteKeys && window.pelmarPasteKeys(")
                        + (text ? LiveScreen::textArgument(*text) : QStringLiteral("null")) + u','
                        + (shift ? QStringLiteral("true") : QStringLiteral("false")) + u')');
}

} // namespace pelmar
