#pragma once

#include "core/wire/JSON.h"

#include <QString>

#include <optional>

namespace pelmar {

struct Entry;

// The card that asks to connect the user's 1Password account. For now it keeps the message it was read
// from and the entry it came in; its fields are read from there.
struct OnePasswordConnectCard {
    QString entryId;
    JSON message;

    // Always gives a card.
    static OnePasswordConnectCard fromJSON(const JSON& message, const Entry& entry);

    bool operator==(const OnePasswordConnectCard&) const = default;
};

size_t qHash(const OnePasswordConnectCard& card, size_t seed = 0);

} // namespace pelmar
