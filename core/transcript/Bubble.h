#pragma once

#include "core/agents/Party.h"
#include "core/transcript/ChannelTag.h"
#include "core/agents/ChatImage.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace pelmar {

// One message bubble of a chat.
struct Bubble {
    // The message's entry id (for a group of pictures, the first entry's).
    QString id;
    // The message as written (Markdown); empty for pictures only.
    QString text;
    bool fromPerson = false;
    // Who wrote it; none for the user's own messages.
    std::optional<Party> author;
    bool showsName = false;
    bool showsAvatar = false;
    QStringList reactions;
    QStringList myReactions;
    bool isStreaming = false;
    std::optional<QString> replyTo;
    // One-line quote of the entry it answers.
    std::optional<QString> quote;
    std::optional<double> timestampMs;
    QList<ChatImage> images;
    std::optional<double> sentOfflineAtMs;
    // The one https link the whole message is.
    std::optional<QUrl> loneLink;
    std::optional<ChannelTag> channel;
    bool introduces = false;

    // Nothing but one to three emoji and no pictures.
    bool isEmojiOnly() const;

    bool operator==(const Bubble&) const = default;
};

size_t qHash(const Bubble& bubble, size_t seed = 0);

} // namespace pelmar
