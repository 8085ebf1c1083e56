#pragma once

#include <QString>

#include <optional>

namespace pelmar {

// How a message is sent besides its text and attachments.
struct SendOptions {
    // The transcript entry the message replies to.
    std::optional<QString> replyTo;
    // Send the reply as a fork of the replied-to entry; only with `replyTo`.
    bool isFork = false;
    // The composer's rich-text form of the message, serialised.
    std::optional<QString> richText;
    // When the user finished composing, in milliseconds since 1970.
    std::optional<double> composedAtMs;

    bool operator==(const SendOptions&) const = default;
};

} // namespace pelmar
