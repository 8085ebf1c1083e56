#pragma once

#include "core/backend/AttachmentRef.h"
#include "core/backend/SendOptions.h"
#include "core/wire/JSON.h"

#include <QList>
#include <QString>

#include <optional>

namespace pelmar {

// The backend that talks to the real service.
class LiveBackend {
public:
    // The parameters of a message to send, as the gateway's "sendPrompt" and
    // the desktop API's "chats/send" both take them. Without a nonce one is
    // drawn: "ios-" and a lower-case UUID.
    static JSON promptParams(const QString& agentId, const QString& prompt, const QList<AttachmentRef>& attachments,
                             const SendOptions& options, const std::optional<QString>& clientNonce);

    // "ios-" and a new lower-case UUID: the service's form of a client nonce.
    static QString newNonce();
};

} // namespace pelmar
