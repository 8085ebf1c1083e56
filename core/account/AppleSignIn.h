#pragma once

#include "core/account/EmailSignIn.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

#include <qcorotask.h>

namespace pelmar {

class AppleAuthorizer;
class HTTPClient;

// Sign in with Apple against the account API: the nonce of one Apple
// authorization, and the exchange of Apple's identity token for the
// session's tokens.
namespace AppleSignIn {

// The digest goes to Apple's authorization, which echoes it inside the
// identity token; `raw` goes to the exchange, so the service can check the
// token's nonce against the digest of `raw`.
struct Nonce {
    QString raw;    // 43 base64url characters
    QString hashed; // SHA-256 of `raw`, 64 lower-case hex digits

    bool operator==(const Nonce&) const = default;

    // 32 bytes from the system's secure source.
    static Nonce make();
    static Nonce fromBytes(const QByteArray& bytes);
};

using Outcome = SignInOutcome;

inline const QString path = QStringLiteral("/auth/apple");

const QString& didNotFinish(); // "Sign in with Apple didn't finish. Try again."
const QString& unreachable();  // the same text as EmailSignIn::unreachable
// "Sign in with Apple isn't available on this computer."
const QString& unavailable();

// The authorization code and the names go along only when given and not
// empty, unchanged.
QCoro::Task<Outcome> exchange(QString identityToken, QString nonce, std::optional<QString> authorizationCode,
                              std::optional<QString> givenName, std::optional<QString> familyName, QUrl base,
                              QString clientVersion, std::shared_ptr<HTTPClient> http);

// The whole flow: a fresh nonce, the system's authorization with its
// digest, then the exchange with the raw nonce. Where the system has no
// Sign in with Apple, it fails with `unavailable`.
QCoro::Task<Outcome> signIn(std::shared_ptr<AppleAuthorizer> authorizer, QUrl base, QString clientVersion,
                            std::shared_ptr<HTTPClient> http);

} // namespace AppleSignIn

} // namespace pelmar
