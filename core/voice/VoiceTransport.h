#pragma once

#include "core/voice/VoiceEvent.h"

#include <QString>

#include <functional>
#include <optional>

#include <qcorotask.h>

namespace pelmar {

// One live audio conversation with the voice agent service. Only `start`
// reports failure; the other operations do nothing without a conversation.
// Implementations may run on any thread.
class VoiceTransport {
public:
    // Receives the conversation's events for the rest of it, from any
    // thread.
    using EventHandler = std::function<void(const VoiceEvent&)>;

    virtual ~VoiceTransport();

    // Opens the conversation with the call token, the voice agent's
    // instructions, its first spoken line, an optional voice (none: the
    // agent's own at the service) and the language it speaks; returns once
    // it is open. A refused microphone fails with an error whose text holds
    // the word "microphone". The token goes nowhere but to the service.
    virtual QCoro::Task<> start(QString token, QString instructions, QString firstMessage,
                                std::optional<QString> voiceId, QString language, EventHandler onEvent) = 0;
    virtual QCoro::Task<> setMuted(bool muted) = 0;
    // The update reaches the voice agent as context, then the message is put
    // to it as the person's turn, so it speaks about the update.
    virtual QCoro::Task<> sendUpdate(QString update, QString message) = 0;
    // Answers the tool call with that id.
    virtual QCoro::Task<> sendToolResult(QString toolCallId, QString result) = 0;
    // Ends the conversation; safe when none runs.
    virtual QCoro::Task<> end() = 0;
};

} // namespace pelmar
