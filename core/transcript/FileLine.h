#pragma once

#include <QString>

namespace pelmar {

class JSON;

// The size line of an attachment ("1023 B", "1.5 KB", "2.0 MB").
namespace FileLine {

// `locale` is the formatting locale whose decimal separator the line uses.
QString size(qint64 bytes, const QString& locale = QStringLiteral("en_US"));
// The line of a file-read answer's "bytes", or "Couldn't read file".
QString fromJSON(const JSON& answer, const QString& locale = QStringLiteral("en_US"));

} // namespace FileLine

} // namespace pelmar
