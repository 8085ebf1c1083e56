#pragma once

#include "core/requests/CredentialRequestCard.h"
#include "core/requests/OnePasswordConnectCard.h"
#include "core/transcript/UserFormCard.h"

#include <QString>

#include <optional>
#include <variant>

namespace pelmar {

// A card in which an agent asks the user for something before it goes on.
struct RequestCard {
    // Approval of an action the agent wants to take.
    struct Approval {
        QString requestId;
        QString summary;
        QString reason;
        std::optional<QString> command;
        QString status;
        std::optional<QString> surface;
        std::optional<QString> proposedRule;
        bool operator==(const Approval&) const = default;
    };
    // A secret the agent needs.
    struct Secret {
        QString label;
        QString description;
        bool provided = false;
        bool dismissed = false;
        bool operator==(const Secret&) const = default;
    };
    // A step the user is to take on the agent's cloud computer.
    struct Computer {
        QString requestId;
        QString instruction;
        std::optional<QString> resolution;
        bool operator==(const Computer&) const = default;
    };

    std::variant<Approval, Secret, Computer, UserFormCard, CredentialRequestCard, OnePasswordConnectCard> value;

    bool operator==(const RequestCard&) const = default;
};

size_t qHash(const RequestCard& card, size_t seed = 0);

} // namespace pelmar
