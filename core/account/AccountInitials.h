#pragma once

#include <QString>

namespace pelmar {

// The one or two letters of the account's badge when it has no picture.
// Names come from sign-in providers and people, with bracketed notes, many
// scripts, emoji and punctuation; "?" only when nothing usable is left.
namespace AccountInitials {

// The first character of the first word and of the last word (middle words
// ignored), upper-cased, after bracketed notes are removed; the raw name's
// words when the notes were all there was; else its first character that is
// not punctuation, a blank or a mark; else "?". Characters are
// user-perceived: an emoji or an accented letter counts once.
QString initials(const QString& name);

} // namespace AccountInitials

} // namespace pelmar
