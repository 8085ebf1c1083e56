#pragma once

#include "core/account/PelmarConfig.h"
#include "core/account/SessionTokens.h"
#include "core/wire/JSON.h"

#include <QString>

#include <optional>

namespace pelmar {

// The pure rules of a session's tokens: what an access token says about its
// subject and expiry, and what a refresh answer means.
namespace Tokens {

// Tokens are refreshed once the time has reached their expiry minus this.
inline constexpr double refreshMargin = 300000;
inline const QString refreshPath = QStringLiteral("/oauth/token");

// What one refresh answer means: new tokens, the end of the session (drop
// the tokens), or nothing learned (keep the current ones).
struct RefreshOutcome {
    enum class Kind { Refreshed, Ended, Kept };
    Kind kind = Kind::Kept;
    std::optional<SessionTokens> tokens; // only when refreshed

    static RefreshOutcome refreshed(SessionTokens tokens) { return {Kind::Refreshed, std::move(tokens)}; }
    static RefreshOutcome ended() { return {Kind::Ended, std::nullopt}; }
    static RefreshOutcome kept() { return {Kind::Kept, std::nullopt}; }

    bool operator==(const RefreshOutcome&) const = default;
};

// `token` without its type prefix: the longest leading run of lowercase
// letters and underscores that ends with "_" + `marker` + "_". A token
// without one comes back whole.
QString withoutTypePrefix(const QString& token, const QString& marker = PelmarConfig::tokenPrefixMarker);

// The access token's "sub" claim when it is a non-empty string. Claims are
// read, never verified.
std::optional<QString> subject(const QString& accessToken,
                               const QString& marker = PelmarConfig::tokenPrefixMarker);

// The access token's "exp" claim in milliseconds; one hour after `nowMs`
// when the token carries no finite number there.
double expiry(const QString& accessToken, double nowMs, const QString& marker = PelmarConfig::tokenPrefixMarker);

// The meaning of a refresh answer: `status` is none when the request failed
// without an answer, `body` none when it is not JSON.
RefreshOutcome refreshOutcome(std::optional<int> status, const std::optional<JSON>& body, double nowMs);

} // namespace Tokens

} // namespace pelmar
