#include "core/account/Tokens.h"

#include "core/base/Bytes.h"
#include "core/wire/JSONRead.h"

#include <cmath>

namespace pelmar {

namespace Tokens {

namespace {

bool isPrefixCharacter(QChar c)
{
    return (c >= u'a' && c <= u'z') || c == u'_';
}

// The token's claims; none when it has no readable payload.
std::optional<JSON> claims(const QString& token, const QString& marker)
{
    const QString bare = withoutTypePrefix(token, marker);
    const QList<QStringView> pieces = QStringView(bare).split(u'.');
    if (pieces.size() < 2)
        return std::nullopt;
    const std::optional<QByteArray> bytes = base64URLBytes(pieces.at(1).toString());
    if (!bytes)
        return std::nullopt;
    return JSON::tryParse(*bytes);
}

} // namespace

QString withoutTypePrefix(const QString& token, const QString& marker)
{
    qsizetype run = 0;
    while (run < token.size() && isPrefixCharacter(token.at(run)))
        ++run;
    // The longest end of a prefix inside the run: "_" + marker + "_".
    const QString closing = u'_' + marker + u'_';
    const qsizetype at = QStringView(token).left(run).lastIndexOf(closing);
    if (at < 0)
        return token;
    return token.mid(at + closing.size());
}

std::optional<QString> subject(const QString& accessToken, const QString& marker)
{
    const std::optional<JSON> payload = claims(accessToken, marker);
    return payload ? JSONRead::text(*payload, u"sub") : std::nullopt;
}

double expiry(const QString& accessToken, double nowMs, const QString& marker)
{
    if (const std::optional<JSON> payload = claims(accessToken, marker)) {
        const std::optional<double> exp = JSONRead::number(*payload, u"exp");
        if (exp && std::isfinite(*exp))
            return *exp * 1000;
    }
    return nowMs + 3600000;
}

RefreshOutcome refreshOutcome(std::optional<int> status, const std::optional<JSON>& body, double nowMs)
{
    if (!status)
        return RefreshOutcome::kept();
    if (*status > 499 || *status == 429)
        return RefreshOutcome::kept();
    if (*status < 200 || *status > 299 || !body || !body->objectPtr())
        return RefreshOutcome::ended();
    if (body->objectPtr()->isEmpty() || JSONRead::flag(*body, u"shouldLogout"))
        return RefreshOutcome::ended();
    // An empty token would be sent as an empty credential on every call (or
    // spent on a refresh that cannot work): such an answer ends the session.
    const std::optional<QString> access = JSONRead::text(*body, u"access_token");
    const std::optional<QString> refresh = JSONRead::text(*body, u"refresh_token");
    if (access && refresh)
        return RefreshOutcome::refreshed(SessionTokens::fromPair(*access, *refresh, nowMs));
    return RefreshOutcome::ended();
}

} // namespace Tokens

} // namespace pelmar
