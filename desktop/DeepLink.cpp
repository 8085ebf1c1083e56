/*
 * Turns the raw text of a link into a route or refuses it, and writes a route back as a
 * custom-scheme link. The parser first judges the whole text (length, characters, escapes, path),
 * then finds the form, splits the link, decodes the query items and compares the path with the
 * known routes. The order matters: the percent decoder tolerates broken escapes, so they must be
 * refused before it runs. No state is kept between calls.
 */
#include "desktop/DeepLink.h"

#include "core/onboarding/StarterPack.h"

#include <QByteArray>
#include <QSet>

#ifndef PELMAR_WEB_HOST
#define PELMAR_WEB_HOST "app.pelmar.ai"
#endif

namespace pelmar {

namespace {

bool deepLinkIsHex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The pieces of an absolute link, split by the generic syntax; none when
// it has no authority.
struct DeepLinkParts {
    QString scheme;
    QString authority;
    QString path;
    std::optional<QString> query;
};

std::optional<DeepLinkParts> deepLinkSplit(const QString& link)
{
    const qsizetype colon = link.indexOf(u':');
    if (colon <= 0 || !link.mid(colon + 1).startsWith(u"//"))
        return std::nullopt;
    DeepLinkParts parts;
    parts.scheme = link.left(colon);
    const QString rest = link.mid(colon + 3);
    const qsizetype question = rest.indexOf(u'?');
    const QString beforeQuery = question < 0 ? rest : rest.left(question);
    if (question >= 0)
        parts.query = rest.mid(question + 1);
    const qsizetype slash = beforeQuery.indexOf(u'/');
    parts.authority = slash < 0 ? beforeQuery : beforeQuery.left(slash);
    parts.path = slash < 0 ? QString() : beforeQuery.mid(slash);
    return parts;
}

QString deepLinkDecode(const QString& text)
{
    return QString::fromUtf8(QByteArray::fromPercentEncoding(text.toUtf8()));
}

// Items split at "&" and at the first "=", decoded; pieces with neither a
// name nor a value (a lone "&", a bare "?") are left out.
QList<DeepLink::QueryItem> deepLinkItems(const std::optional<QString>& query)
{
    QList<DeepLink::QueryItem> items;
    if (!query)
        return items;
    // Splitting comes before decoding, so an escaped "%26" or "%3D" stays part of a name or value
    // and does not act as a separator.
    for (const QString& piece : query->split(u'&')) {
        const qsizetype equals = piece.indexOf(u'=');
        DeepLink::QueryItem item;
        if (equals < 0) {
            item.first = deepLinkDecode(piece);
        } else {
            item.first = deepLinkDecode(piece.left(equals));
            item.second = deepLinkDecode(piece.mid(equals + 1));
        }
        // "id" has a name but no value, and "=" has an empty value that is still present; both are
        // kept, so the route checks can refuse them.
        if (item.first.isEmpty() && !item.second)
            continue;
        items.append(item);
    }
    return items;
}

std::optional<QString> deepLinkSoleId(const QList<DeepLink::QueryItem>& items)
{
    // Exactly one item, so a repeated id or an extra parameter refuses the link. An empty value
    // passes here and is left to the caller's id check.
    if (items.size() != 1 || items.front().first != u"id" || !items.front().second)
        return std::nullopt;
    return items.front().second;
}

} // namespace

QString DeepLink::webHost()
{
    return QStringLiteral(PELMAR_WEB_HOST).toLower();
}

bool DeepLink::hasForbiddenCharacter(const QString& text)
{
    for (const QChar unit : text) {
        if (unit.unicode() < 33 || unit.unicode() > 126)
            return true;
    }
    return false;
}

bool DeepLink::escapesAreValid(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    for (qsizetype i = 0; i < bytes.size();) {
        if (bytes.at(i) != '%') {
            ++i;
            continue;
        }
        // Both digits must lie inside the text: "%4" at the end fails. A valid escape is skipped
        // whole, so "%2541" is read as "%25" followed by plain "41".
        if (i + 2 >= bytes.size() || !deepLinkIsHex(bytes.at(i + 1)) || !deepLinkIsHex(bytes.at(i + 2)))
            return false;
        i += 3;
    }
    return true;
}

bool DeepLink::pathIsSafe(const QString& text)
{
    const qsizetype question = text.indexOf(u'?');
    const QString path = question < 0 ? text : text.left(question);
    if (path.contains(u'%'))
        return false;
    const QStringList pieces = path.split(u'/');
    // Starts at 1 because the piece before the first slash is not between slashes; given a whole
    // link, that piece is the scheme with its colon.
    for (qsizetype i = 1; i < pieces.size(); ++i) {
        if (pieces.at(i) == u"." || pieces.at(i) == u"..")
            return false;
    }
    return true;
}

bool DeepLink::isDigitId(const QString& text)
{
    if (text.isEmpty() || text.size() > 19)
        return false;
    for (const QChar unit : text) {
        // Compared with ASCII digits directly, since a decoded value can hold other scripts'
        // digits even though the raw link is plain ASCII.
        if (unit < u'0' || unit > u'9')
            return false;
    }
    return true;
}

bool DeepLink::queryMatches(const QList<QueryItem>& items, const QMap<QString, QStringList>& allowed)
{
    QSet<QString> met;
    for (const QueryItem& item : items) {
        const auto values = allowed.constFind(item.first);
        if (values == allowed.constEnd() || met.contains(item.first) || !item.second ||
            !values->contains(*item.second))
            return false;
        met.insert(item.first);
    }
    // Each key met is an allowed one and is counted once, so equal sizes mean that none is
    // missing. With "topic" allowed, an empty query gives 0 against 1 and fails.
    return met.size() == allowed.size();
}

std::optional<DeepLink> DeepLink::parse(const QString& link, const QStringList& schemes)
{
    // Measured in UTF-8 bytes, not in characters.
    if (link.isEmpty() || link.toUtf8().size() > maxLength)
        return std::nullopt;
    if (hasForbiddenCharacter(link) || link.contains(u'#') || link.contains(u'\\'))
        return std::nullopt;
    if (!escapesAreValid(link) || !pathIsSafe(link))
        return std::nullopt;

    const QString lower = link.toLower();
    std::optional<QString> scheme;
    for (const QString& accepted : schemes) {
        // The colon is part of the comparison, so "pelmarx:" is not taken for "pelmar:".
        if (lower.startsWith(accepted.toLower() + u':')) {
            scheme = accepted.toLower();
            break;
        }
    }
    Source source = Source::scheme;
    if (!scheme) {
        if (!lower.startsWith(u"https:"))
            return std::nullopt;
        source = Source::https;
    }

    const std::optional<DeepLinkParts> parts = deepLinkSplit(link);
    if (!parts || parts->authority.isEmpty())
        return std::nullopt;
    // No user, no password and no port (443 included).
    if (parts->authority.contains(u'@') || parts->authority.contains(u':'))
        return std::nullopt;
    const QList<QueryItem> items = deepLinkItems(parts->query);

    QString routePath;
    if (source == Source::https) {
        // Scheme and host are compared without regard to case. The custom form below takes its
        // authority exactly as written, so "APP" is refused there.
        if (parts->scheme.toLower() != u"https" || parts->authority.toLower() != webHost())
            return std::nullopt;
        // The added slash keeps a longer name such as "/tarn/linked" from matching.
        if (!parts->path.startsWith(webPath() + u'/'))
            return std::nullopt;
        // Cuts the prefix but keeps the slash after it: "/tarn/link/v1/open" becomes "/v1/open",
        // so both forms share the comparisons below. These are exact, so a trailing slash matches
        // no route.
        routePath = parts->path.mid(webPath().size());
    } else {
        if (parts->scheme.toLower() != *scheme || parts->authority != appHost())
            return std::nullopt;
        routePath = parts->path;
    }

    if (routePath == u"/v1/plugin/add") {
        const std::optional<QString> id = deepLinkSoleId(items);
        if (!id || !isDigitId(*id))
            return std::nullopt;
        return DeepLink{Route::pluginAdd(*id), source};
    }
    if (routePath == u"/v1/pack/add") {
        const std::optional<QString> id = deepLinkSoleId(items);
        if (!id || !StarterPack::isValidId(*id))
            return std::nullopt;
        return DeepLink{Route::packAdd(*id), source};
    }
    if (routePath == u"/v1/open") {
        // A bare "?" leaves no items and is still accepted.
        if (!items.isEmpty())
            return std::nullopt;
        return DeepLink{Route::open(), source};
    }
    if (routePath == u"/v1/info") {
        static const QMap<QString, QStringList> allowed{{QStringLiteral("topic"), {QStringLiteral("deep-links")}}};
        if (!queryMatches(items, allowed))
            return std::nullopt;
        // The check above admits a single topic value, so it can be written out here.
        return DeepLink{Route::info(QStringLiteral("deep-links")), source};
    }
    return std::nullopt;
}

QString DeepLink::link(const QString& scheme, const Route& route)
{
    const QString base = scheme + u"://" + appHost();
    switch (route.kind) {
    case Route::Kind::info:
        return base + u"/v1/info?topic=" + route.value;
    case Route::Kind::pluginAdd:
        return base + u"/v1/plugin/add?id=" + route.value;
    case Route::Kind::packAdd:
        return base + u"/v1/pack/add?id=" + route.value;
    case Route::Kind::open:
        return base + u"/v1/open";
    }
    return base;
}

} // namespace pelmar
