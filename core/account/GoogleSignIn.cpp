/*
 * Runs the client's side of the sign-in, with one Attempt tying the steps together. Its challenge
 * and state go out in the page's address, the state is checked when the redirect comes back, and
 * the verifier leaves only in the exchange. The steps must therefore share the same Attempt: a
 * fresh one would fail the state check or not match the challenge Google was given. Failures
 * before the exchange come back as an empty optional or a failed Callback, not as an exception
 * from the request.
 */
#include "core/account/GoogleSignIn.h"

#include "core/account/PelmarConfig.h"
#include "core/account/SecureRandom.h"
#include "core/base/Bytes.h"
#include "core/common/AppLanguage.h"
#include "core/common/L10n.h"
#include "core/wire/HTTPClient.h"
#include "core/wire/JSONRead.h"
#include "core/wire/TransportPolicy.h"

#include <QUrlQuery>

namespace pelmar::GoogleSignIn {

namespace {

// When a name is repeated the first item wins; a missing name stays distinct from an empty value.
std::optional<QString> queryValue(const QList<std::pair<QString, QString>>& items, const QString& name)
{
    for (const auto& [key, value] : items) {
        if (key == name)
            return value;
    }
    return std::nullopt;
}

} // namespace

const QString& didNotFinish()
{
    // Looked up once, on the first call, so the returned reference stays valid and later calls
    // give the same text.
    static const QString text = L10n::string("Google sign-in didn't finish. Try again.");
    return text;
}

std::optional<Config> Config::fromJSON(const JSON& value)
{
    const std::optional<QString> clientId = JSONRead::text(value, u"clientId");
    const std::optional<QString> redirectUri = JSONRead::text(value, u"redirectUri");
    const std::optional<QString> authorizeUrl = JSONRead::text(value, u"authorizeUrl");
    if (!clientId || !redirectUri || !authorizeUrl || !QUrl(*authorizeUrl, QUrl::StrictMode).isValid())
        return std::nullopt;
    // Only the scope has a fallback; the other three have no usable default, so lacking one of
    // them rejects the whole config.
    return Config{*clientId, *redirectUri, *authorizeUrl, JSONRead::text(value, u"scope").value_or(defaultScope)};
}

std::optional<QString> Config::callbackScheme() const
{
    const QUrl url(redirectUri, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty())
        return std::nullopt;
    return url.scheme();
}

Attempt Attempt::fromBytes(const QByteArray& verifierBytes, const QByteArray& stateBytes)
{
    const QString verifier = base64URLString(verifierBytes);
    // The digest is taken over the verifier's text, not over the raw bytes, because that text is
    // what the exchange sends and what the challenge is checked against.
    return Attempt{verifier, base64URLString(sha256Digest(verifier.toUtf8())), base64URLString(stateBytes)};
}

Attempt Attempt::make()
{
    return fromBytes(SecureRandom::bytes(32), SecureRandom::bytes(16));
}

// The arguments are taken by value so that they live in the coroutine's frame while it is
// suspended; references could dangle by the time the answer arrives.
QCoro::Task<std::optional<Config>> loadConfig(QUrl base, std::shared_ptr<HTTPClient> http)
{
    try {
        HTTPRequest request(PelmarConfig::address(base, configPath), QByteArrayLiteral("GET"), 8);
        request.setHeader(PelmarConfig::languageHeader, AppLanguage::currentCode());
        auto send = http->send(request);
        const HTTPAnswer answer = co_await std::move(send);
        if (!answer.isSuccess())
            co_return std::nullopt;
        const JSON body = answer.json();
        if (const JSON* google = body.find(u"google"))
            co_return Config::fromJSON(*google);
    } catch (...) {
        // No answer, or a body that is not JSON: no config.
    }
    co_return std::nullopt;
}

std::optional<QUrl> authorizeURL(const Config& config, const Attempt& attempt)
{
    // The page goes to the browser: only an address it may open (https, or
    // http on this machine), never file, javascript or the like.
    QUrl url(config.authorizeUrl, QUrl::StrictMode);
    if (!url.isValid() || !TransportPolicy::mayOpenInBrowser(url))
        return std::nullopt;
    const std::pair<const char*, QString> items[] = {
        {"client_id", config.clientId},
        {"redirect_uri", config.redirectUri},
        {"response_type", QStringLiteral("code")},
        {"scope", config.scope},
        {"code_challenge", attempt.challenge},
        {"code_challenge_method", QStringLiteral("S256")},
        {"state", attempt.state},
        {"prompt", QStringLiteral("select_account")},
    };
    QByteArray query;
    for (const auto& [name, value] : items) {
        if (!query.isEmpty())
            query += '&';
        // Every character outside the unreserved set is encoded, so a value
        // can never add an item of its own.
        query += name + QByteArrayLiteral("=") + QUrl::toPercentEncoding(value);
    }
    // Percent-encoding leaves only ASCII, so Latin-1 loses nothing; the default scope, for
    // example, travels as openid%20email%20profile. Setting the query replaces whatever the
    // configured address had.
    url.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

Callback readCallback(const QUrl& redirect, const Attempt& attempt)
{
    if (!redirect.isValid() || !redirect.hasQuery())
        return Callback::failed();
    const QList<std::pair<QString, QString>> items = QUrlQuery(redirect).queryItems(QUrl::FullyDecoded);
    // Checked before the state, so a refusal that carries no state still counts as cancelled.
    // Another error value has no case of its own and ends as failed unless a matching state and a
    // code are present.
    if (queryValue(items, QStringLiteral("error")) == u"access_denied")
        return Callback::cancelled();
    // A missing state is an empty optional, which never equals a string, so it fails here as a
    // wrong one does.
    if (queryValue(items, QStringLiteral("state")) != attempt.state)
        return Callback::failed();
    if (std::optional<QString> code = queryValue(items, QStringLiteral("code")); code && !code->isEmpty())
        return Callback::withCode(*code);
    return Callback::failed();
}

QCoro::Task<SignInOutcome> exchange(QString code, Attempt attempt, QUrl base, QString clientVersion,
                                    std::shared_ptr<HTTPClient> http)
{
    // The verifier proves that this is the client that opened the page: hashing it must give the
    // challenge sent there.
    const JSON body = JSON::object({{QStringLiteral("code"), code}, {QStringLiteral("codeVerifier"), attempt.verifier}});
    auto task = EmailSignIn::post(base, exchangePath, body, clientVersion, http);
    const std::optional<HTTPAnswer> answer = co_await std::move(task);
    co_return EmailSignIn::readAnswer(answer, didNotFinish());
}

} // namespace pelmar::GoogleSignIn
