/*
 * Reads the query of two kinds of address: the authorization page's, from which `authorizeState`
 * takes the state, and the return link's, which `readCallback` turns into an answer. Both go
 * through `queryItems` and `queryValue`, so an empty parameter counts as a missing one in either.
 */
#include "core/connectors/AppReturnSignIn.h"

#include <QUrlQuery>

namespace pelmar::AppReturnSignIn {

std::optional<QString> queryValue(const QString& name, const QueryItems& items)
{
    for (const auto& [itemName, value] : items) {
        if (itemName != name)
            continue;
        if (value.isEmpty())
            return std::nullopt;
        return value;
    }
    return std::nullopt;
}

QueryItems queryItems(const QUrl& url)
{
    if (!url.isValid() || !url.hasQuery())
        return {};
    return QUrlQuery(url).queryItems(QUrl::FullyDecoded);
}

std::optional<QString> authorizeState(const QUrl& url)
{
    const QueryItems items = queryItems(url);
    const auto redirect = queryValue(QStringLiteral("redirect_uri"), items);
    if (!redirect)
        return std::nullopt;
    // QUrl lower-cases the scheme, so "as written" is read from the text.
    if (!redirect->startsWith(u"https:"))
        return std::nullopt;
    // Strict mode makes a malformed address invalid, where the default tolerant mode would try to
    // correct it.
    const QUrl parsed(*redirect, QUrl::StrictMode);
    if (!parsed.isValid() || parsed.path(QUrl::FullyDecoded) != callbackPath)
        return std::nullopt;
    return queryValue(QStringLiteral("state"), items);
}

std::optional<LoopbackSignIn::Answer> readCallback(const std::optional<QUrl>& url)
{
    if (!url || !url->isValid() || url->host() != host)
        return std::nullopt;
    const QueryItems items = queryItems(*url);
    const auto state = queryValue(QStringLiteral("state"), items);
    if (!state)
        return std::nullopt;
    auto description = queryValue(QStringLiteral("error_description"), items);
    // QUrlQuery leaves "+" as it is, so "access+denied" becomes "access denied" only here; the
    // state and the code keep theirs, since changing them would alter the value.
    if (description)
        description->replace(u'+', u' ');
    return LoopbackSignIn::Answer{*state, queryValue(QStringLiteral("code"), items),
                                  queryValue(QStringLiteral("error"), items), description};
}

} // namespace pelmar::AppReturnSignIn
