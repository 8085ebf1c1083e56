#pragma once

#include "core/wire/HTTPHeaders.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace pelmar {

// Fixed values shared by every request to the account API: the built-in
// base address, how a base and a path are joined, the application's URL
// scheme and the headers through which the client names itself.
namespace PelmarConfig {

// The built-in https address of the account API (a build setting).
QUrl defaultBase();

inline const QString urlScheme = QStringLiteral("pelmar");
inline const QString clientVersionHeader = QStringLiteral("x-pelmar-client-version");
inline const QString languageHeader = QStringLiteral("accept-language");

// The two lowercase letters that close an access token's type prefix
// ("pelmar_at_…").
inline const QString tokenPrefixMarker = QStringLiteral("at");

// `text` with every trailing "/" removed (none, one or several); used on base
// addresses before a path is appended.
QString trimTrailingSlashes(const QString& text);

// The headers of unauthenticated sign-in requests: exactly the client
// version and the language.
HTTPHeaders signInHeaders(const QString& clientVersion, const QString& languageCode);

// Whether `base` may carry the session's secrets: an https address, or http
// to this machine's loopback address. Tokens, verifiers and passwords travel
// in request bodies, which the transport does not guard, so every request
// to a base that fails this is refused before it is sent.
bool isUsableBase(const QUrl& base);

// The base's text without trailing slashes followed by `path` (which begins
// with "/" and may carry a query, inserted as given); none when the base is
// not usable or the result is not a valid address.
std::optional<QUrl> join(const QUrl& base, const QString& path);

// `join`, throwing `TransportError` (a bad or insecure address) where it has
// none, so that the one request fails and nothing is sent.
QUrl address(const QUrl& base, const QString& path);

// The base chosen at launch. The text comes from the first argument that
// begins with "--api=" (what follows it, maybe nothing), else from the
// environment's PELMAR_API when it is set. A text that doesn't parse as an
// address (an empty one doesn't) gives `defaultBase`, also when an "--api="
// text is refused while PELMAR_API holds a good one; no text gives it too.
// An address that parses but is not usable (http to another computer, say)
// is kept as given: every request made with it then fails, and the
// application goes on running.
struct BaseChoice {
    QUrl base;
    // The text asked for when it was refused (then `base` is the default).
    std::optional<QString> refused;
    // What to tell on the command line when the address used isn't the one
    // asked for; empty otherwise.
    QString notice() const;
};
BaseChoice chooseBase(const QStringList& arguments, const std::optional<QString>& environmentValue);

// The client version every request carries: "linux-" + version + "+" + build.
QString clientVersion(const QString& version, const QString& build);
// The version of this build.
QString clientVersion();

} // namespace PelmarConfig

} // namespace pelmar
