#pragma once

#include "core/voice/CallLine.h"
#include "core/wire/JSON.h"

#include <QList>
#include <QString>

#include <optional>
#include <variant>

namespace pelmar {

// What a voice transport reports during a conversation.
struct VoiceEvent {
    // The conversation is up, with the voice service's id of it when it gave
    // one.
    struct Connected {
        std::optional<QString> conversationId;
        bool operator==(const Connected&) const = default;
    };
    // The agent started (true) or stopped (false) speaking.
    struct AgentSpeaking {
        bool speaking = false;
        bool operator==(const AgentSpeaking&) const = default;
    };
    // The voice-activity score of the person's microphone, 0 to 1.
    struct Activity {
        double level = 0;
        bool operator==(const Activity&) const = default;
    };
    // One finished transcript line.
    struct Line {
        bool fromPerson = false;
        QString text;
        bool operator==(const Line&) const = default;
    };
    // The whole transcript as the service now holds it.
    struct Transcript {
        QList<CallLine> lines;
        bool operator==(const Transcript&) const = default;
    };
    // The voice agent calls a tool; the answer goes back under the same id.
    struct Tool {
        QString name;
        QString id;
        JSON parameters;
        bool operator==(const Tool&) const = default;
    };
    // The conversation reports an error with this message.
    struct Failed {
        QString message;
        bool operator==(const Failed&) const = default;
    };
    // The conversation is over.
    struct Ended {
        bool operator==(const Ended&) const = default;
    };

    using Value = std::variant<Connected, AgentSpeaking, Activity, Line, Transcript, Tool, Failed, Ended>;
    Value value;

    template <typename T>
    const T* as() const
    {
        return std::get_if<T>(&value);
    }

    bool operator==(const VoiceEvent&) const = default;
};

} // namespace pelmar
