#pragma once

#include "core/wire/JSON.h"

#include <QString>

#include <optional>

namespace pelmar {

struct Entry;

// The checkout card of an agent's purchase message. For now it keeps the message it was read
// from and the entry it came in; its fields are read from there.
struct PurchaseCard {
    QString entryId;
    JSON message;

    // None when the message is not an object.
    static std::optional<PurchaseCard> fromJSON(const JSON& message, const Entry& entry);

    bool operator==(const PurchaseCard&) const = default;
};

size_t qHash(const PurchaseCard& card, size_t seed = 0);

} // namespace pelmar
