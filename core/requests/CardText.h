#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace pelmar {

class JSON;

// Small text rules the request cards share.
namespace CardText {

// `text` without spaces and tabs at either end; line breaks stay.
QString trimSpaces(QStringView text);

// The address when `text` parses as one and its scheme is exactly "https"
// (letter case included).
std::optional<QUrl> httpsURL(const QString& text);

// The member when it is a non-empty string, trimmed of white space and line
// breaks; none when absent, of another kind or empty after trimming.
std::optional<QString> trimmedText(const JSON& value, QStringView key);

// The same, "" for none.
QString trimmedOr(const JSON& value, QStringView key);

} // namespace CardText

} // namespace pelmar
