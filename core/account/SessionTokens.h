#pragma once

#include <QString>

namespace pelmar {

// A signed-in session: the access token that authorises account-API calls,
// the refresh token that buys a new pair, and when the access token expires
// (milliseconds since 1970 UTC).
struct SessionTokens {
    QString accessToken;
    QString refreshToken;
    double expiresAtMs = 0;

    bool operator==(const SessionTokens&) const = default;
};

} // namespace pelmar
