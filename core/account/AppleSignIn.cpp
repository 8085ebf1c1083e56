/*
 * Turns one system authorization into a sign-in outcome. signIn makes a nonce, hands its digest to
 * the authorizer and, on success, passes the raw half with the returned identity token to
 * exchange. That posts them through EmailSignIn and reads the answer by the same rule as the
 * e-mail sign-ins. Both halves must come from one Nonce, or the service's comparison cannot match.
 */
#include "core/account/AppleSignIn.h"

#include "core/account/AppleAuthorizer.h"
#include "core/account/SecureRandom.h"
#include "core/base/Bytes.h"
#include "core/common/L10n.h"

namespace pelmar::AppleSignIn {

const QString& didNotFinish()
{
    static const QString text = L10n::string("Sign in with Apple didn't finish. Try again.");
    return text;
}

const QString& unreachable()
{
    return EmailSignIn::unreachable();
}

const QString& unavailable()
{
    static const QString text = L10n::string("Sign in with Apple isn't available on this computer.");
    return text;
}

Nonce Nonce::fromBytes(const QByteArray& bytes)
{
    // The digest covers the base64url text, not the bytes behind it, because that text is what the
    // exchange sends.
    const QString raw = base64URLString(bytes);
    return Nonce{raw, QString::fromLatin1(sha256Digest(raw.toUtf8()).toHex())};
}

Nonce Nonce::make()
{
    return fromBytes(SecureRandom::bytes(32));
}

QCoro::Task<Outcome> exchange(QString identityToken, QString nonce, std::optional<QString> authorizationCode,
                              std::optional<QString> givenName, std::optional<QString> familyName, QUrl base,
                              QString clientVersion, std::shared_ptr<HTTPClient> http)
{
    JSON body = JSON::object({{QStringLiteral("identityToken"), identityToken}, {QStringLiteral("nonce"), nonce}});
    const std::pair<QString, const std::optional<QString>*> extras[] = {
        {QStringLiteral("authorizationCode"), &authorizationCode},
        {QStringLiteral("givenName"), &givenName},
        {QStringLiteral("familyName"), &familyName},
    };
    for (const auto& [key, value] : extras) {
        // Absent and empty are treated alike: the key is left out of the body instead of being
        // sent with an empty value.
        if (*value && !(*value)->isEmpty())
            body = body.setting(key, **value);
    }
    auto task = EmailSignIn::post(base, path, body, clientVersion, http);
    const std::optional<HTTPAnswer> answer = co_await std::move(task);
    co_return EmailSignIn::readAnswer(answer, didNotFinish());
}

QCoro::Task<Outcome> signIn(std::shared_ptr<AppleAuthorizer> authorizer, QUrl base, QString clientVersion,
                            std::shared_ptr<HTTPClient> http)
{
    const Nonce nonce = Nonce::make();
    auto authorize = authorizer->authorize(nonce.hashed);
    const AppleAuthorizer::Result result = co_await std::move(authorize);
    if (const auto* failure = std::get_if<AppleAuthorizer::Failure>(&result)) {
        // Every failure but Unsupported gets the text that invites another try.
        co_return Outcome::failed(*failure == AppleAuthorizer::Failure::Unsupported ? unavailable() : didNotFinish());
    }
    // std::get throws when the variant holds a failure, so the check above has to come first.
    const auto& authorization = std::get<AppleAuthorizer::Authorization>(result);
    auto task = exchange(authorization.identityToken, nonce.raw, authorization.authorizationCode,
                         authorization.givenName, authorization.familyName, base, clientVersion, http);
    co_return co_await std::move(task);
}

} // namespace pelmar::AppleSignIn
