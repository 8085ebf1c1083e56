#pragma once

#include "core/account/TokenPair.h"

#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

#include <qcorotask.h>

namespace pelmar {

class HTTPClient;

// The browser sign-in: the application makes a secret verifier and its
// challenge (the S256 method of RFC 7636), opens the service's login page
// with the challenge and an attempt id, and polls with the id and the
// verifier until the web sign-in has produced a token pair. The challenge
// travels only in the login address, the verifier only in the poll bodies.
namespace SignIn {

enum class Provider { Apple, Google };
inline constexpr Provider allProviders[] = {Provider::Apple, Provider::Google};
QString rawValue(Provider provider);
std::optional<Provider> providerFromRaw(const QString& raw);

// One sign-in attempt.
struct Metadata {
    QString uuid;      // lower-case random UUID
    QString verifier;  // secret: 32 random bytes, base64url without padding
    QString challenge; // `challenge(verifier)`

    bool operator==(const Metadata&) const = default;

    static Metadata fresh();
};

struct Outcome {
    enum class Kind { Tokens, GaveUp, Stopped, Refused };
    Kind kind = Kind::GaveUp;
    std::optional<TokenPair> tokens; // only for `Tokens`

    static Outcome signedIn(TokenPair pair) { return {Kind::Tokens, std::move(pair)}; }
    static Outcome gaveUp() { return {Kind::GaveUp, std::nullopt}; }
    static Outcome stopped() { return {Kind::Stopped, std::nullopt}; }
    static Outcome refused() { return {Kind::Refused, std::nullopt}; }

    bool operator==(const Outcome&) const = default;
};

inline const QString loginPath = QStringLiteral("/loginDeepControl");
inline const QString pollPath = QStringLiteral("/auth/poll");
inline constexpr int pollLimit = 150;

// SHA-256 of the verifier, base64url without padding.
QString challenge(const QString& verifier);

// The login page: base + "/loginDeepControl?challenge=…&uuid=…&mode=signup|login
// &redirectTarget=…" and, with a provider, "&provider=…". None when the base
// is not a usable address.
std::optional<QUrl> loginURL(const QUrl& base, const Metadata& metadata, std::optional<Provider> provider,
                             bool signUp, const QString& redirectTarget);

// The pause after poll `n` (from 0), in seconds: 1.2^n, at most 10.
double pollDelay(int n);

// Polls until the web sign-in gave tokens, the service refused it, three
// polls in a row failed, `goOn` says stop (checked before every request) or
// `limit` polls were made. `pause` waits the given seconds (a pause that
// throws, as a cancelled one does, ends early). Never throws.
QCoro::Task<Outcome> poll(QUrl base, Metadata metadata, QString clientVersion, std::shared_ptr<HTTPClient> http,
                          std::function<QCoro::Task<>(double)> pause, std::function<bool()> goOn, int limit);

} // namespace SignIn

} // namespace pelmar
