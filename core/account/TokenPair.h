#pragma once

#include "core/wire/JSON.h"

#include <QString>

#include <optional>

namespace pelmar {

// The access and refresh token that a sign-in hands out.
struct TokenPair {
    QString accessToken;
    QString refreshToken;

    bool operator==(const TokenPair&) const = default;

    // From a sign-in answer: an object whose "accessToken" and "refreshToken"
    // are both non-empty strings; anything else gives none.
    static std::optional<TokenPair> fromJSON(const JSON& value);
    // {"accessToken": …, "refreshToken": …}
    JSON toJSON() const;
};

} // namespace pelmar
