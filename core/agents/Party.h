#pragma once

#include "core/wire/JSON.h"

#include <QString>

#include <optional>

namespace pelmar {

// A participant named inside an entry: an author, or the agent a message
// came from or went to.
struct Party {
    QString id;
    QString name;

    // A party when `value` is an object with a non-empty string "id"; the
    // name is "name" when that is a non-empty string, else empty.
    static std::optional<Party> fromJSON(const JSON& value);

    bool operator==(const Party&) const = default;
};

size_t qHash(const Party& party, size_t seed = 0);

} // namespace pelmar
