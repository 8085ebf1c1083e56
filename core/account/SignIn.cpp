/*
 * Carries out the application's side of the browser sign-in. The same `Metadata` must go to
 * `loginURL` and `poll`, because its uuid names the attempt and its challenge is derived from its
 * verifier. `poll` sorts every answer into an end, a reason to keep waiting or a failure to count.
 */
#include "core/account/SignIn.h"

#include "core/account/PelmarConfig.h"
#include "core/account/SecureRandom.h"
#include "core/base/Bytes.h"
#include "core/common/AppLanguage.h"
#include "core/wire/HTTPClient.h"
#include "core/wire/JSONRead.h"

#include <cmath>

namespace pelmar::SignIn {

QString rawValue(Provider provider)
{
    return provider == Provider::Apple ? QStringLiteral("apple") : QStringLiteral("google");
}

std::optional<Provider> providerFromRaw(const QString& raw)
{
    // Comparing through `rawValue` keeps both directions in step. Case matters: "Apple" gives
    // none.
    for (Provider provider : allProviders) {
        if (rawValue(provider) == raw)
            return provider;
    }
    return std::nullopt;
}

QString challenge(const QString& verifier)
{
    // The hash covers the verifier's text, not the random bytes it encodes, as S256 requires.
    return base64URLString(sha256Digest(verifier.toUtf8()));
}

Metadata Metadata::fresh()
{
    // 32 bytes make 43 base64url characters, the shortest verifier RFC 7636 allows.
    const QString verifier = base64URLString(SecureRandom::bytes(32));
    return Metadata{SecureRandom::uuid(), verifier, SignIn::challenge(verifier)};
}

std::optional<QUrl> loginURL(const QUrl& base, const Metadata& metadata, std::optional<Provider> provider,
                             bool signUp, const QString& redirectTarget)
{
    // Nothing is escaped here. The uuid and challenge hold only characters fit for a query;
    // `redirectTarget` must arrive in such a form.
    QString path = loginPath + QStringLiteral("?challenge=") + metadata.challenge + QStringLiteral("&uuid=") +
                   metadata.uuid + QStringLiteral("&mode=") +
                   (signUp ? QStringLiteral("signup") : QStringLiteral("login")) + QStringLiteral("&redirectTarget=") +
                   redirectTarget;
    if (provider)
        path += QStringLiteral("&provider=") + rawValue(*provider);
    return PelmarConfig::join(base, path);
}

double pollDelay(int n)
{
    // The waits start at 1 second; n = 12 gives about 8.9, and from n = 13 (about 10.7) the cap
    // holds.
    return std::min(std::pow(1.2, n), 10.0);
}

namespace {

bool isPolicyRefusal(const QByteArray& body)
{
    const std::optional<JSON> json = JSON::tryParse(body);
    return json && JSONRead::hasText(*json, u"error", u"sign_in_policy_violation");
}

std::optional<TokenPair> pairIn(const QByteArray& body)
{
    const std::optional<JSON> json = JSON::tryParse(body);
    return json ? TokenPair::fromJSON(*json) : std::nullopt;
}

} // namespace

// The parameters are taken by value so that the coroutine owns them across its suspensions, when a
// caller's originals may be gone.
QCoro::Task<Outcome> poll(QUrl base, Metadata metadata, QString clientVersion, std::shared_ptr<HTTPClient> http,
                          std::function<QCoro::Task<>(double)> pause, std::function<bool()> goOn, int limit)
{
    // The loop ends on `n == limit` after counting up from 0, which a zero or negative limit would
    // miss.
    if (limit <= 0)
        co_return Outcome::gaveUp();
    int failures = 0;
    for (int n = 0;;) {
        if (!goOn())
            co_return Outcome::stopped();

        bool failed = false;
        try {
            // `address` throws for an unusable base; inside this `try` that counts as a failed
            // poll instead of leaving the coroutine.
            HTTPRequest request = jsonPostRequest(
                PelmarConfig::address(base, pollPath),
                JSON::object({{QStringLiteral("uuid"), metadata.uuid}, {QStringLiteral("verifier"), metadata.verifier}}),
                PelmarConfig::signInHeaders(clientVersion, AppLanguage::currentCode()));
            request.secretBody = true;
            auto send = http->send(request);
            const HTTPAnswer answer = co_await std::move(send);
            if (answer.status == 403) {
                // Only a 403 that names the policy violation is final; any other counts as a
                // failure.
                if (isPolicyRefusal(answer.body))
                    co_return Outcome::refused();
                failed = true;
            } else if (answer.status == 404) {
                failures = 0; // the web sign-in is still open
            } else if (answer.isSuccess()) {
                if (std::optional<TokenPair> pair = pairIn(answer.body))
                    co_return Outcome::signedIn(*pair);
                // A success without a readable pair ends the polling at once instead of being
                // tried again.
                co_return Outcome::gaveUp();
            } else {
                failed = true;
            }
        } catch (...) {
            failed = true;
        }
        // Two failures, a 404 and another failure leave the count at 1, as the 404 cleared it. The
        // third in a row returns without a further pause.
        if (failed && ++failures >= 3)
            co_return Outcome::gaveUp();

        try {
            auto wait = pause(pollDelay(n));
            co_await std::move(wait);
        } catch (...) {
            // A cancelled pause ends early; the go-on test decides what next.
        }
        // `n` now equals the polls made, failed ones included.
        if (++n == limit)
            co_return Outcome::gaveUp();
    }
}

} // namespace pelmar::SignIn
