#pragma once

#include "core/wire/JSON.h"

#include <QString>

#include <optional>

namespace pelmar {

struct Entry;

// The card in which an agent asks to use a stored credential. For now it keeps the message it was read
// from and the entry it came in; its fields are read from there.
struct CredentialRequestCard {
    QString entryId;
    JSON message;

    // None when the message is not an object.
    static std::optional<CredentialRequestCard> fromJSON(const JSON& message, const Entry& entry);

    bool operator==(const CredentialRequestCard&) const = default;
};

size_t qHash(const CredentialRequestCard& card, size_t seed = 0);

} // namespace pelmar
