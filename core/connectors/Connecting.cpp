/*
 * Prepares the address of a connect attempt, reads failure from its return link and words its
 * result. An address from the service passes through startURL, which sets the way back, and then
 * through the browser check in browserURL. The remaining functions turn an outcome into localized
 * text or a yes or no, and nothing is stored between calls.
 */
#include "core/connectors/Connecting.h"

#include "core/common/L10n.h"
#include "core/wire/TransportPolicy.h"

#include <QStringList>
#include <QUrlQuery>

namespace pelmar::Connecting {

namespace {

const QString startPathEnd = QStringLiteral("/desktop/apps/start");
const QString backName = QStringLiteral("back");

// The name of one raw query piece ("back=old" gives "back"), decoded.
QString pieceName(const QString& piece)
{
    // Decoding matters for the comparison: "%62ack=old" is also named "back" and has to go. A
    // piece without "=" is all name.
    const qsizetype equals = piece.indexOf(u'=');
    return QUrl::fromPercentEncoding((equals < 0 ? piece : piece.left(equals)).toUtf8());
}

} // namespace

// With `back` as "x y", the query "a=1&back=old&b=2" becomes "a=1&b=2&back=x%20y".
QUrl startURL(const QUrl& url, const std::optional<QString>& back)
{
    if (!url.path(QUrl::FullyDecoded).endsWith(startPathEnd) || !url.isValid())
        return url;
    // The other items keep their own encoding and order: only the pieces
    // named "back" go, and the new one is appended.
    QStringList pieces;
    if (url.hasQuery()) {
        const QString query = url.query(QUrl::FullyEncoded);
        // Splitting an empty query would give one empty piece, and the result would start with a
        // stray "&".
        if (!query.isEmpty())
            pieces = query.split(u'&');
    }
    pieces.removeIf([](const QString& piece) { return pieceName(piece) == backName; });
    QString item = backName;
    // Encoding the value keeps an "&" or "#" inside it from ending the item early.
    if (back)
        item += u'=' + QString::fromLatin1(QUrl::toPercentEncoding(*back));
    pieces.append(item);
    QUrl rebuilt = url;
    rebuilt.setQuery(pieces.join(u'&'), QUrl::TolerantMode);
    return rebuilt.isValid() ? rebuilt : url;
}

std::optional<QUrl> browserURL(const ConnectStart& start, const std::optional<QString>& back)
{
    const QUrl url = startURL(start.url, back);
    // startURL hands an invalid address back unchanged, so validity is checked here.
    if (!url.isValid() || !TransportPolicy::mayOpenInBrowser(url))
        return std::nullopt;
    return url;
}

bool didFail(const std::optional<QUrl>& url)
{
    if (!url || !url->isValid() || !url->hasQuery())
        return false;
    const auto items = QUrlQuery(*url).queryItems(QUrl::FullyDecoded);
    // Every item is looked at, so a failure counts even beside another "status" with a different
    // value. The name must match exactly; only the value ignores capitals.
    for (const auto& [name, value] : items) {
        if (name != u"status")
            continue;
        const QString word = value.toLower();
        if (word == u"failed" || word == u"error")
            return true;
    }
    return false;
}

ConnectNotice connectedNotice(const QString& name, qint64 skillCount, const std::optional<QString>& syncError)
{
    // The connection itself succeeded, but the notice counts as an error, and the skill count is
    // left out.
    if (syncError)
        return {true, L10n::string("Connected %1, but its skills didn't sync: %2").arg(name, *syncError)};
    if (skillCount == 1)
        return {false, L10n::string("Connected %1 and 1 skill").arg(name)};
    // Zero and negative counts both drop the skills from the sentence.
    if (skillCount < 1)
        return {false, L10n::string("Connected %1").arg(name)};
    return {false, L10n::string("Connected %1 and %2 skills").arg(name, QString::number(skillCount))};
}

ConnectNotice notConnectedText(const QString& name)
{
    return {false, L10n::string("%1 wasn't connected").arg(name)};
}

ConnectNotice finishingText(const QString& name)
{
    return {false, L10n::string("Finishing %1's sign-in…").arg(name)};
}

QString failureText(const QString& name, const std::optional<QString>& reason)
{
    // An empty reason counts as none, so the text never ends in a bare colon.
    if (reason && !reason->isEmpty())
        return L10n::string("%1 didn't connect: %2").arg(name, *reason);
    return L10n::string("%1 didn't connect. Try again.").arg(name);
}

bool undoesAddedPlugin(SignInEnd end, const ConnectStart& start)
{
    return end == SignInEnd::cancelled && start.addedPlugin.has_value();
}

} // namespace pelmar::Connecting
