#pragma once

#include <QString>

namespace pelmar {

// The names the store sends when it creates agents and group chats, and the
// service's words at its limit on the number of agents.
namespace NewChat {

// Part of the service's error text when the account holds the most agents it
// may have; matched as it stands, never translated.
inline constexpr char16_t limitMarker[] = u"50 is the maximum";

// The most UTF-16 code units a name is sent with.
inline constexpr qsizetype maxNameUnits = 72;

// Words split at any white space or line break and joined by single spaces,
// then cut to at most 72 UTF-16 code units at a character boundary: a cut
// never leaves half a character (half an emoji, a letter without its
// accent) at the end.
QString cleanName(const QString& text);

} // namespace NewChat

} // namespace pelmar
