#pragma once

#include "core/agents/Entry.h"

#include <QString>

#include <optional>
#include <variant>

namespace pelmar {

namespace Chat {

// What one transcript entry shows when it is quoted or titles a thread.
struct ReplyPreview {
    struct Text {
        QString text;
        bool operator==(const Text&) const = default;
    };
    struct Image {
        QString url;
        bool operator==(const Image&) const = default;
    };
    struct File {
        QString url;
        std::optional<QString> name;
        bool operator==(const File&) const = default;
    };
    struct Link {
        QString url;
        bool operator==(const Link&) const = default;
    };
    struct Missing {
        bool operator==(const Missing&) const = default;
    };

    std::variant<Text, Image, File, Link, Missing> value;

    bool operator==(const ReplyPreview&) const = default;
};

ReplyPreview replyPreview(const Entry* entry);
// An agent card in one line, by its message type.
QString cardLine(const JSON& message);
// The quote of an entry: its words, "Photo", a file title or a host.
QString replyLine(const Entry* entry, qsizetype limit);
QString threadTitle(const Entry* entry);
// Words joined by single spaces, cut to `limit` characters with "…".
QString clipLine(const QString& text, qsizetype limit);
QString fileName(const QString& address);
bool isImageName(const QString& name);
// The composer's placeholder while replying to `entry`.
QString replyPlaceholder(const Entry* entry);

} // namespace Chat

} // namespace pelmar
