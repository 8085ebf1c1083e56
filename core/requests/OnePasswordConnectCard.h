#pragma once

#include <QString>

#include <optional>

namespace pelmar {

class JSON;
struct Entry;

// The card in which an agent asks the user to connect a 1Password account.
struct OnePasswordConnectCard {
    enum class State { Open, Connected, Dismissed };

    std::optional<QString> reason;
    State state = State::Open;
    std::optional<QString> account; // the connected account, as the service names it

    // Always a card, whatever the message holds.
    static OnePasswordConnectCard fromJSON(const JSON& message, const Entry& entry);

    // "Connected", "Dismissed"; none while open.
    std::optional<QString> stateLabel() const;

    bool operator==(const OnePasswordConnectCard&) const = default;
};

size_t qHash(const OnePasswordConnectCard& card, size_t seed = 0);

} // namespace pelmar
