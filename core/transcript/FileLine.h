#pragma once

#include <QLocale>
#include <QString>

namespace pelmar {

class JSON;

// The size line of an attachment ("1023 B", "1.5 KB", "2.0 MB").
namespace FileLine {

// The line in the app's formatting locale.
QString size(qint64 bytes);
// The line with the decimal separator of `locale`.
QString size(qint64 bytes, const QLocale& locale);
// The line of a file-read answer's "bytes", or "Couldn't read file".
QString fromJSON(const JSON& answer);

} // namespace FileLine

} // namespace pelmar
