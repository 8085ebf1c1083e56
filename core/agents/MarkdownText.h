#pragma once

#include <QStringView>

namespace pelmar::MarkdownText {

// Character tests shared by the Markdown line rules and inline maths. The
// rules are about user-perceived characters, but every character they look
// for is ASCII; such a unit is a character of its own unless a combining
// mark or joiner leans on it (or a prepended sign precedes it), and that is
// decided from its neighbours alone, without walking the whole line.

// Tab or a Unicode space separator (not a line break).
bool isWhitespace(char16_t c);

// A line break: LF, VT, FF, CR, NEL, U+2028 or U+2029. These are also the
// line ends the regular expressions of the plain-text rules know.
inline bool isLineBreak(char16_t c)
{
    return (c >= 0x0a && c <= 0x0d) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// Whitespace or a line break.
bool isWhitespaceOrNewline(char16_t c);

// `text` without leading and trailing tabs and space separators.
QStringView trimmed(QStringView text);

// True when the ASCII unit at `offset` forms a character on its own.
bool isLone(QStringView text, qsizetype offset);

// The unit at `offset` is `ch` and is a character on its own.
inline bool charAt(QStringView text, qsizetype offset, char16_t ch)
{
    return offset >= 0 && offset < text.size() && text[offset] == ch && isLone(text, offset);
}

inline bool startsWithChar(QStringView text, char16_t ch)
{
    return charAt(text, 0, ch);
}

inline bool endsWithChar(QStringView text, char16_t ch)
{
    return charAt(text, text.size() - 1, ch);
}

// The number of `ch` characters in a row from `offset`.
qsizetype runOf(QStringView text, qsizetype offset, char16_t ch);

} // namespace pelmar::MarkdownText

namespace pelmar::MarkdownText {

// The character `a` followed by the character `b`, anywhere in `text`.
bool containsPair(QStringView text, char16_t a, char16_t b);

// The character `ch` anywhere in `text`.
bool containsChar(QStringView text, char16_t ch);

// The first code point of the character has a Unicode numeric type.
bool isNumeric(char32_t codePoint);

// The code point that starts at `offset`.
char32_t codePointAt(QStringView text, qsizetype offset);

} // namespace pelmar::MarkdownText
