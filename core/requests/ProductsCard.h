#pragma once

#include "core/wire/JSON.h"

#include <QString>

#include <optional>

namespace pelmar {

struct Entry;

// The product list card of an agent's message. For now it keeps the message it was read
// from and the entry it came in; its fields are read from there.
struct ProductsCard {
    QString entryId;
    JSON message;

    // None when the message is not an object.
    static std::optional<ProductsCard> fromJSON(const JSON& message, const Entry& entry);

    bool operator==(const ProductsCard&) const = default;
};

size_t qHash(const ProductsCard& card, size_t seed = 0);

} // namespace pelmar
