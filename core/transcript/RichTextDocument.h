#pragma once

#include <QString>

#include <optional>

namespace pelmar {

class JSON;

namespace Chat {

// The composer's document that a message's rich text holds: the parsed top
// level when it is an object whose "type" is "doc"; none for anything else,
// so readers fall back to the plain text.
std::optional<JSON> richTextDocument(const std::optional<QString>& richText);

} // namespace Chat

} // namespace pelmar
