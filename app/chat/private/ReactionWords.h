#pragma once

#include "core/transcript/Bubble.h"

#include <QString>

class QWidget;

namespace pelmar {

// What a screen reader is told when the user reacts to a message: which
// emoji, by its character and its catalogue name, and which message, by
// the start of its words. A reaction the user already gave is taken back
// by the same pick, and said so.
namespace ReactionWords {

// "thumbs up" for 👍: the catalogue's name of the emoji, also when the
// catalogue spells it with or without the emoji variation selector; empty
// when the catalogue doesn't know it.
QString nameOf(const QString& emoji);

// "Reacted 👍 thumbs up to “Both reminders are sent”", or "Removed your
// 👍 thumbs up reaction from …" when `bubble` already holds the user's
// reaction with that emoji.
QString words(const Bubble& bubble, const QString& emoji);

// Says `words` for the window `from` belongs to.
void announce(QWidget* from, const Bubble& bubble, const QString& emoji);

} // namespace ReactionWords

} // namespace pelmar
