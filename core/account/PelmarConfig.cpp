/*
 * Picks the account API's base address and joins it with request paths, letting plain http through
 * only for loopback hosts. `chooseBase` checks just that a text parses; whether the address may
 * carry secrets is tested later, in each `join` or `address` call. Those two share `joinFailure`
 * and differ in how they report it: an empty optional against a thrown `TransportError`.
 */
#include "core/account/PelmarConfig.h"

#include "core/common/L10n.h"
#include "core/wire/TransportError.h"
#include "core/wire/TransportPolicy.h"

namespace pelmar::PelmarConfig {

QUrl defaultBase()
{
    static const QUrl base(QStringLiteral(PELMAR_DEFAULT_API_BASE));
    return base;
}

QString trimTrailingSlashes(const QString& text)
{
    // Counts back from the end, so slashes inside the text stay and a text of slashes only becomes
    // empty.
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1) == u'/')
        --end;
    return text.left(end);
}

HTTPHeaders signInHeaders(const QString& clientVersion, const QString& languageCode)
{
    return {{clientVersionHeader, clientVersion}, {languageHeader, languageCode}};
}

bool isUsableBase(const QUrl& base)
{
    if (!base.isValid() || base.host().isEmpty())
        return false;
    // `QUrl` gives the scheme in lower case, so "HTTPS" passes the comparison too.
    const QString scheme = base.scheme();
    if (scheme == QLatin1String("https"))
        return true;
    return scheme == QLatin1String("http") && TransportPolicy::isLoopbackHost(base.host());
}

namespace {

// Why a join failed, or none when it gives an address.
std::optional<TransportError> joinFailure(const QUrl& base, const QString& path, QUrl& result)
{
    // `isUsableBase` repeats this test; making it first gives a malformed base `BadAddress`, while
    // a well-formed ftp one gets `InsecureAddress`.
    if (!base.isValid() || base.host().isEmpty())
        return TransportError(TransportError::Kind::BadAddress,
                              L10n::string("The account service's address is not a valid web address."));
    if (!isUsableBase(base))
        return TransportError(TransportError::Kind::InsecureAddress,
                              L10n::string("The account service's address is not a secure one."));
    // Without the trim, a base ending in "/" and the path "/auth/poll" would meet in a double
    // slash.
    result = QUrl(trimTrailingSlashes(base.toString(QUrl::FullyEncoded)) + path);
    if (!result.isValid())
        return TransportError(TransportError::Kind::BadAddress,
                              L10n::string("The account service's address is not a valid web address."));
    return std::nullopt;
}

} // namespace

std::optional<QUrl> join(const QUrl& base, const QString& path)
{
    QUrl result;
    if (joinFailure(base, path, result))
        return std::nullopt;
    return result;
}

QUrl address(const QUrl& base, const QString& path)
{
    QUrl result;
    if (std::optional<TransportError> failure = joinFailure(base, path, result))
        throw *failure;
    return result;
}

BaseChoice chooseBase(const QStringList& arguments, const std::optional<QString>& environmentValue)
{
    const QLatin1String flag("--api=");
    std::optional<QString> text = environmentValue;
    for (const QString& argument : arguments) {
        // The first match wins over later ones and over the environment, even with nothing after
        // the "=".
        if (argument.startsWith(flag)) {
            text = argument.mid(flag.size());
            break;
        }
    }
    if (!text)
        return {defaultBase(), std::nullopt};
    const QUrl asked(*text, QUrl::StrictMode);
    if (text->isEmpty() || !asked.isValid())
        return {defaultBase(), *text};
    return {asked, std::nullopt};
}

QString BaseChoice::notice() const
{
    if (!refused)
        return {};
    // Both values go in with one `arg` call, so a "%2" inside the refused text is not replaced.
    return QStringLiteral("pelmar: \"%1\" is not a web address; using the account service at %2")
        .arg(*refused, base.toString());
}

QString clientVersion(const QString& version, const QString& build)
{
    return QStringLiteral("linux-") + version + u'+' + build;
}

QString clientVersion()
{
    return clientVersion(QStringLiteral(PELMAR_VERSION), QStringLiteral(PELMAR_BUILD_NUMBER));
}

} // namespace pelmar::PelmarConfig
