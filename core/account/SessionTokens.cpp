/*
 * Builds a session from a token pair, tells when it is due for renewal and converts it to and from
 * its stored record. The expiry is worked out once, in `fromPair`; the record carries the number,
 * so a restored session does not read it from the token again.
 */
#include "core/account/SessionTokens.h"

#include "core/account/Tokens.h"
#include "core/wire/JSONRead.h"

namespace pelmar {

SessionTokens SessionTokens::fromPair(const QString& accessToken, const QString& refreshToken, double nowMs)
{
    return SessionTokens{accessToken, refreshToken, Tokens::expiry(accessToken, nowMs)};
}

bool SessionTokens::needsRefresh(double nowMs) const
{
    return nowMs >= expiresAtMs - Tokens::refreshMargin;
}

JSON SessionTokens::toJSON() const
{
    return JSON::object({{QStringLiteral("accessToken"), accessToken},
                         {QStringLiteral("refreshToken"), refreshToken},
                         {QStringLiteral("expiresAtMs"), expiresAtMs}});
}

std::optional<SessionTokens> SessionTokens::fromJSON(const JSON& value)
{
    const QString* access = JSONRead::string(value, u"accessToken");
    const QString* refresh = JSONRead::string(value, u"refreshToken");
    const std::optional<double> expires = JSONRead::number(value, u"expiresAtMs");
    // One bad field refuses the whole record, so no half-filled session comes back.
    if (!access || !refresh || !expires)
        return std::nullopt;
    return SessionTokens{*access, *refresh, *expires};
}

} // namespace pelmar
