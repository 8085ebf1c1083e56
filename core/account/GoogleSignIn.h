#pragma once

#include "core/account/EmailSignIn.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

#include <qcorotask.h>

namespace pelmar {

class HTTPClient;

// Google sign-in: the authorization-code flow with PKCE (S256). The account
// API hands out the Google settings; the client opens Google's page with a
// fresh verifier and state, reads the redirect, and trades the code and the
// verifier for the session's tokens.
namespace GoogleSignIn {

struct Config {
    QString clientId;
    QString redirectUri;
    QString authorizeUrl;
    QString scope;

    bool operator==(const Config&) const = default;

    // The config answer's "google" object: non-empty "clientId",
    // "redirectUri" and "authorizeUrl" (a valid address); the scope
    // defaults to "openid email profile".
    static std::optional<Config> fromJSON(const JSON& value);
    // The redirect's scheme; none when it is no address.
    std::optional<QString> callbackScheme() const;
};

// One run of the flow; the caller keeps it from the page to the exchange.
struct Attempt {
    QString verifier;  // secret
    QString challenge; // base64url SHA-256 of the verifier
    QString state;     // must come back unchanged

    bool operator==(const Attempt&) const = default;

    // 32 verifier bytes and 16 state bytes from the system's secure source.
    static Attempt make();
    static Attempt fromBytes(const QByteArray& verifierBytes, const QByteArray& stateBytes);
};

// What the redirect says.
struct Callback {
    enum class Kind { Code, Cancelled, Failed };
    Kind kind = Kind::Failed;
    QString code;

    static Callback withCode(QString code) { return {Kind::Code, std::move(code)}; }
    static Callback cancelled() { return {Kind::Cancelled, {}}; }
    static Callback failed() { return {Kind::Failed, {}}; }

    bool operator==(const Callback&) const = default;
};

inline const QString configPath = QStringLiteral("/auth/google/config");
inline const QString exchangePath = QStringLiteral("/auth/google");
inline const QString defaultScope = QStringLiteral("openid email profile");

const QString& didNotFinish(); // "Google sign-in didn't finish. Try again."

// The Google settings; none when the request fails, answers outside 2xx or
// holds no readable "google" object. Waits at most 8 s without progress.
QCoro::Task<std::optional<Config>> loadConfig(QUrl base, std::shared_ptr<HTTPClient> http);
// Google's page with exactly these query items, in order: client_id,
// redirect_uri, response_type, scope, code_challenge,
// code_challenge_method, state, prompt. A query of `authorizeUrl` is dropped.
// None for an address the browser may not be handed (not https).
std::optional<QUrl> authorizeURL(const Config& config, const Attempt& attempt);
// "access_denied" cancels whatever else the redirect carries; then the state
// must match exactly, then a non-empty code is needed.
Callback readCallback(const QUrl& redirect, const Attempt& attempt);
// Trades the code and the verifier (the redirect address is not sent).
QCoro::Task<SignInOutcome> exchange(QString code, Attempt attempt, QUrl base, QString clientVersion,
                                    std::shared_ptr<HTTPClient> http);

} // namespace GoogleSignIn

} // namespace pelmar
