#include "app/render/private/LinkPieces.h"

namespace pelmar {

namespace {

bool linkStops(QChar c)
{
    return c.isSpace() || c == u'<' || c == u'>' || c == u'"';
}

// The length of the address that starts at `at`, or 0.
qsizetype linkLength(const QString& text, qsizetype at)
{
    const QStringView rest = QStringView(text).mid(at);
    qsizetype prefix = 0;
    if (rest.startsWith(QLatin1String("http://"), Qt::CaseInsensitive))
        prefix = 7;
    else if (rest.startsWith(QLatin1String("https://"), Qt::CaseInsensitive))
        prefix = 8;
    else if (rest.startsWith(QLatin1String("www."), Qt::CaseInsensitive))
        prefix = 4;
    else
        return 0;
    // Inside a word ("xhttp://", "awww.") it is no address.
    if (at > 0 && (text[at - 1].isLetterOrNumber() || text[at - 1] == u'@' || text[at - 1] == u'/'))
        return 0;
    qsizetype end = at + prefix;
    while (end < text.size() && !linkStops(text[end]))
        ++end;
    // Trailing punctuation and unbalanced closing brackets belong to the
    // sentence, not the address.
    for (;;) {
        if (end <= at + prefix)
            break;
        const QChar last = text[end - 1];
        if (QStringView(u".,;:!?'\"").contains(last)) {
            --end;
            continue;
        }
        if (last == u')' || last == u']') {
            const QChar open = last == u')' ? u'(' : u'[';
            const QStringView body = QStringView(text).mid(at, end - at);
            if (body.count(last) > body.count(open)) {
                --end;
                continue;
            }
        }
        break;
    }
    if (end <= at + prefix)
        return 0;
    // "www." needs a name after it.
    if (prefix == 4 && !text[at + 4].isLetterOrNumber())
        return 0;
    return end - at;
}

} // namespace

QList<LinkPiece> linkPieces(const QString& text)
{
    if (!text.contains(QLatin1String("http")) && !text.contains(QLatin1String("www.")))
        return {{text, std::nullopt}};
    QList<LinkPiece> out;
    qsizetype cursor = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text[i];
        if (c != u'h' && c != u'H' && c != u'w' && c != u'W') {
            ++i;
            continue;
        }
        const qsizetype length = linkLength(text, i);
        if (length == 0) {
            ++i;
            continue;
        }
        const QString matched = text.mid(i, length);
        const bool www = matched.startsWith(QLatin1String("www."), Qt::CaseInsensitive);
        const QUrl url(www ? QStringLiteral("http://") + matched : matched, QUrl::StrictMode);
        if (!url.isValid() || url.host().isEmpty()) {
            i += length;
            continue;
        }
        if (cursor < i)
            out.append({text.mid(cursor, i - cursor), std::nullopt});
        out.append({matched, url});
        cursor = i + length;
        i = cursor;
    }
    if (cursor < text.size())
        out.append({text.mid(cursor), std::nullopt});
    if (out.isEmpty())
        out.append({text, std::nullopt});
    return out;
}

} // namespace pelmar
