#pragma once

#include "core/agents/Party.h"
#include "core/base/RareOptional.h"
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
    // Who wrote it; none for the user's own messages.
    std::optional<Party> author;
    QStringList myReactions;
    // The members below that few bubbles have are kept off the bubble,
    // one pointer each.
    RareOptional<QString> replyTo;
    // One-line quote of the entry it answers.
    RareOptional<QString> quote;
    std::optional<double> timestampMs;
    std::optional<double> sentOfflineAtMs;
    // The one https link the whole message is.
    RareOptional<QUrl> loneLink;
    RareOptional<ChannelTag> channel;
    // The last members are what a view's first guess at the bubble's height
    // reads: opening a chat guesses every row, and these sit beside the
    // row's kind, which a row keeps just past its largest value (this one),
    // so the guess reads two cache lines of a row rather than all four.
    // The message as written (Markdown); empty for pictures only.
    QString text;
    // The flags sit together: a layout keeps thousands of bubbles, and each
    // flag between wider members would take a word of its own.
    bool fromPerson = false;
    bool showsName = false;
    bool showsAvatar = false;
    bool isStreaming = false;
    bool introduces = false;
    QStringList reactions;
    QList<ChatImage> images;

    // Nothing but one to three emoji and no pictures.
    bool isEmojiOnly() const;

    bool operator==(const Bubble&) const = default;
};

size_t qHash(const Bubble& bubble, size_t seed = 0);

} // namespace pelmar
