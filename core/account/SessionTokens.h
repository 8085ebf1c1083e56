#pragma once

#include "core/wire/JSON.h"

#include <QString>

#include <optional>

namespace pelmar {

// A signed-in session: the access token that authorises account-API calls,
// the refresh token that buys a new pair, and when the access token expires
// (milliseconds since 1970 UTC).
struct SessionTokens {
    QString accessToken;
    QString refreshToken;
    double expiresAtMs = 0;

    bool operator==(const SessionTokens&) const = default;

    // The pair, expiring when the access token says (`Tokens::expiry`).
    static SessionTokens fromPair(const QString& accessToken, const QString& refreshToken, double nowMs);

    // True from the expiry minus the refresh margin on.
    bool needsRefresh(double nowMs) const;

    // The stored record: {"accessToken", "refreshToken", "expiresAtMs"}.
    JSON toJSON() const;
    // The record back; none unless both tokens are strings and the expiry a
    // number.
    static std::optional<SessionTokens> fromJSON(const JSON& value);
};

} // namespace pelmar
