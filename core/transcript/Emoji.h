#pragma once

#include <QStringView>

namespace pelmar::Chat {

// Whether the text holds an emoji mark: the keycap U+20E3, the emoji
// variation selector U+FE0F or a regional indicator.
bool hasEmojiMark(QStringView text);
// Whether one user-perceived character shows as an emoji: a scalar with
// Emoji_Presentation, or a sequence of two or more scalars that starts with
// an Emoji scalar and carries an emoji mark ("1️⃣", "❤️"). A digit, or a
// digit with a combining accent, is not an emoji.
bool isEmojiCharacter(QStringView character);
// The trimmed text is exactly one emoji character.
bool isSingleEmoji(QStringView text);
// False when how the text opens already settles that it is not one emoji
// (most texts open with two ASCII characters that are not white space);
// reads no further than that.
bool mayBeSingleEmoji(QStringView text);

} // namespace pelmar::Chat
