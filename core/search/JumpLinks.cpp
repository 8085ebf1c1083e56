// Links of one chat: the addresses its messages write or share, normalised
// and listed once, and their short forms.

#include "core/search/Jump.h"

#include "core/wire/JSONRead.h"

#include <QRegularExpression>
#include <QUrl>

namespace pelmar::Jump {

// Shows host and path only: scheme, port, query and fragment are dropped, so a path of /docs?x=1
// keeps just /docs. Text that does not parse, or has no host, comes back unchanged.
QString linkDisplay(const QString& link)
{
    const QUrl url(link);
    if (!url.isValid() || url.host().isEmpty())
        return link;
    QString path = url.path(QUrl::FullyEncoded);
    // A bare root slash is dropped, so a site's front page shows as its host alone.
    if (path == u"/")
        path.clear();
    return url.host(QUrl::FullyEncoded) + path;
}

namespace {

// Group 1 is the target, which ends at whitespace or a closing parenthesis; a title after it is
// matched but not captured.
const QRegularExpression& imageLinkPattern()
{
    static const QRegularExpression pattern(QStringLiteral(R"(!\[[^\]]*\]\(\s*([^)\s]+)(?:\s+[^)]*)?\))"),
                                            QRegularExpression::UseUnicodePropertiesOption);
    return pattern;
}

// Without the leading bang this also matches the bracketed part of an image, so images must be
// blanked before it runs.
const QRegularExpression& linkPattern()
{
    static const QRegularExpression pattern(QStringLiteral(R"(\[[^\]]*\]\(\s*([^)\s]+)(?:\s+[^)]*)?\))"),
                                            QRegularExpression::UseUnicodePropertiesOption);
    return pattern;
}

// The set answers membership and the list keeps first-seen order, so both must grow together. A
// none is ignored.
void take(const std::optional<QString>& link, QSet<QString>& seen, QStringList& found)
{
    if (link && !seen.contains(*link)) {
        seen.insert(*link);
        found.append(*link);
    }
}

} // namespace

// The result is the spelling links are compared by. None means the trimmed text does not start
// with an http or https scheme, has no host or fails strict parsing.
std::optional<QString> normalizeLink(const QString& text)
{
    const QString trimmed = text.trimmed();
    const QString lower = trimmed.left(8).toLower();
    qsizetype schemeLength = 0;
    if (lower.startsWith(u"https://"))
        schemeLength = 8;
    else if (lower.startsWith(u"http://"))
        schemeLength = 7;
    else
        return std::nullopt;
    // Whitespace before the first slash, question mark or hash rejects the text, so a sentence
    // that merely opens with a bare host is no link.
    qsizetype end = schemeLength;
    while (end < trimmed.size() && trimmed[end] != u'/' && trimmed[end] != u'?' && trimmed[end] != u'#')
        ++end;
    for (qsizetype i = schemeLength; i < end; ++i) {
        if (trimmed[i].isSpace())
            return std::nullopt;
    }
    // Strict parsing refuses raw spaces, so those after the host are encoded first.
    QString spaced = trimmed;
    spaced.replace(u' ', QStringLiteral("%20"));
    QUrl url(spaced, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return std::nullopt;
    url.setScheme(url.scheme().toLower());
    url.setHost(url.host().toLower());
    // An address with and without its root slash then gives one string and is listed once.
    if (url.path().isEmpty())
        url.setPath(QStringLiteral("/"));
    const QString result = url.toString(QUrl::FullyEncoded);
    if (result.isEmpty())
        return std::nullopt;
    return result;
}

void collectLinks(const std::optional<QString>& text, QSet<QString>& seen, QStringList& found)
{
    if (!text || text->isEmpty())
        return;
    // A cheap test that spares plain messages both patterns.
    if (text->contains(u"](")) {
        QString blanked = *text;
        blanked.replace(imageLinkPattern(), QStringLiteral(" "));
        for (auto it = linkPattern().globalMatch(blanked); it.hasNext();)
            take(normalizeLink(it.next().captured(1)), seen, found);
    }
    // The whole text counts too, which catches a message that is just an address.
    take(normalizeLink(*text), seen, found);
}

// One set spans all entries, so a link keeps the place of its first appearance.
QStringList links(const QList<Entry>& entries)
{
    QSet<QString> seen;
    QStringList found;
    for (const Entry& entry : entries) {
        // Entries whose raw value is no object are skipped here, which lets the code below
        // dereference the pointer.
        if (!entry.raw.objectPtr())
            continue;
        if (entry.is(EntryKind::Message)) {
            collectLinks(JSONRead::optString(entry.raw, u"content"), seen, found);
        } else if (entry.is(EntryKind::SendMessage)) {
            if (entry.raw.objectPtr()->isEmpty())
                continue;
            const JSON* message = JSONRead::object(entry.raw, u"message");
            if (!message || message->objectPtr()->isEmpty())
                continue;
            const QString* type = JSONRead::string(*message, u"type");
            if (!type)
                continue;
            if (*type == u"text") {
                collectLinks(JSONRead::optString(*message, u"content"), seen, found);
            } else if (*type == u"attachment") {
                if (const QString* url = JSONRead::string(*message, u"url"); url && !url->isEmpty())
                    take(normalizeLink(*url), seen, found);
            }
        }
    }
    return found;
}

} // namespace pelmar::Jump
