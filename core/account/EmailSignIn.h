#pragma once

#include "core/account/TokenPair.h"
#include "core/wire/HTTPAnswer.h"
#include "core/wire/JSON.h"

#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

#include <qcorotask.h>

namespace pelmar {

class HTTPClient;

// What a sign-in exchange gives: the new session's tokens, a refusal, or an
// exchange that did not complete, each failure with a sentence for the
// person. The exchanges never throw.
struct SignInOutcome {
    enum class Kind { Tokens, Refused, Failed };

    Kind kind = Kind::Failed;
    std::optional<TokenPair> tokens;
    QString message;

    static SignInOutcome signedIn(TokenPair pair) { return {Kind::Tokens, std::move(pair), {}}; }
    static SignInOutcome refused(QString message) { return {Kind::Refused, std::nullopt, std::move(message)}; }
    static SignInOutcome failed(QString message) { return {Kind::Failed, std::nullopt, std::move(message)}; }

    bool operator==(const SignInOutcome&) const = default;
};

// Signing in with an e-mail address, by a mailed one-time code or a password,
// straight against the account API's sign-in paths (no session exists yet).
// The request shape and the answer rule here serve the Google and Apple
// exchanges too. Codes, passwords and tokens travel only in request bodies,
// only to an https base or a loopback one, and are never logged.
namespace EmailSignIn {

// The answer to a code request.
struct Sent {
    bool sent = false;
    // Why not, for the person.
    QString message;

    static Sent accepted() { return {true, {}}; }
    static Sent refused(QString message) { return {false, std::move(message)}; }

    bool operator==(const Sent&) const = default;
};

using Outcome = SignInOutcome;

inline const QString codePath = QStringLiteral("/auth/email/code");
inline const QString verifyPath = QStringLiteral("/auth/email/verify");
inline const QString passwordPath = QStringLiteral("/auth/email/password");
// Under the desktop API, where the store sends a new password.
inline const QString changePasswordPath = QStringLiteral("account/password");
inline constexpr int minimumPasswordLength = 8;

const QString& didNotFinish(); // "Sign-in didn't finish. Try again."
const QString& invalidEmail(); // "Enter a valid email address."
const QString& unreachable();  // "Pelmar can't be reached. Check your connection and try again."

// One "@" with something before it, no white space inside, and a domain that
// holds a "." but neither begins nor ends with one (after trimming).
bool isValidEmail(const QString& text);

// Asks the service to mail a code; a 2xx answer is `sent` whatever its body.
QCoro::Task<Sent> sendCode(QString email, QUrl base, QString clientVersion, std::shared_ptr<HTTPClient> http);
// The code is sent without any white space, upper-cased.
QCoro::Task<Outcome> verify(QString email, QString code, QUrl base, QString clientVersion,
                            std::shared_ptr<HTTPClient> http);
// The password is sent exactly as typed.
QCoro::Task<Outcome> signInWithPassword(QString email, QString password, QUrl base, QString clientVersion,
                                        std::shared_ptr<HTTPClient> http);

// The request of every sign-in call: a JSON POST to the base (trailing "/"
// removed) + `path`, with the client version and the language as the only
// further headers. The answer, or none when no answer came (no connection,
// a time-out, an address that may not carry secrets).
QCoro::Task<std::optional<HTTPAnswer>> post(QUrl base, QString path, JSON body, QString clientVersion,
                                            std::shared_ptr<HTTPClient> http);
// The body's non-empty "message", else `fallback`.
QString serverMessage(const QByteArray& body, const QString& fallback);
// The sign-in answer rule: no answer fails as unreachable; 2xx with both
// tokens signs in; otherwise the server's message or `fallback`, refused
// for 403 and failed for anything else.
Outcome readAnswer(const std::optional<HTTPAnswer>& answer, const QString& fallback);
// The e-mail address as it is sent: trimmed, case kept.
QString cleanEmail(const QString& text);
// The code as it is sent: no white space anywhere, upper-cased.
QString cleanCode(const QString& text);

} // namespace EmailSignIn

} // namespace pelmar
