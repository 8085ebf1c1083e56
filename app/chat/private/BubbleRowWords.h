#pragma once

// What the message row's files share: its words, translated in one
// context, and the text a bubble shows.

#include "core/transcript/Bubble.h"

#include <QCoreApplication>
#include <QString>

namespace pelmar {

inline QString bubbleRowTr(const char* text)
{
    return QCoreApplication::translate("BubbleRow", text);
}

inline QString bubbleRowTrimmed(const Bubble& bubble)
{
    return bubble.text.trimmed();
}

} // namespace pelmar
