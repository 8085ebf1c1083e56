/*
 * Reads the short texts of the cards: trimmedText turns a text that trims to nothing into none,
 * and trimmedOr builds on it for callers to whom absent and blank are the same.
 */
#include "core/requests/CardText.h"

#include "core/wire/JSONRead.h"

namespace pelmar::CardText {

QString trimSpaces(QStringView text)
{
    // The text "\t hi\n " gives start 2 and end 5, so "hi\n"; with blanks alone, start reaches end
    // and the slice is empty.
    qsizetype start = 0;
    qsizetype end = text.size();
    auto isSpace = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (start < end && isSpace(text[start]))
        ++start;
    while (end > start && isSpace(text[end - 1]))
        --end;
    return text.sliced(start, end - start).toString();
}

std::optional<QUrl> httpsURL(const QString& text)
{
    // QUrl lower-cases the scheme it reads, so the exact spelling is checked
    // on the text itself.
    if (!text.startsWith(u"https:"))
        return std::nullopt;
    // StrictMode makes a malformed address invalid, where QUrl's default mode would try to correct
    // it.
    QUrl url(text, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

std::optional<QString> trimmedText(const JSON& value, QStringView key)
{
    auto text = JSONRead::trimmed(value, key);
    if (!text || text->isEmpty())
        return std::nullopt;
    return text;
}

QString trimmedOr(const JSON& value, QStringView key)
{
    return trimmedText(value, key).value_or(QString());
}

} // namespace pelmar::CardText
