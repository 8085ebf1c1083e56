/*
 * Words a byte count as B, KB or MB for a locale, and turns a JSON answer into that text or into
 * an error line when it holds no whole `bytes`.
 */
#include "core/transcript/FileLine.h"

#include "core/wire/JSONRead.h"
#include "core/common/L10n.h"

#include <QLocale>

#include <cmath>

namespace pelmar::FileLine {

namespace {

QString decimal(double value, int decimals, const QLocale& locale)
{
    const double scale = std::pow(10.0, decimals);
    // Rounding first settles ties before printing: 1280 bytes are 1.25 KB, which becomes 1.3.
    const double rounded = std::round(value * scale) / scale; // halves away from zero
    QString text = QString::asprintf("%.*f", decimals, rounded);
    const QString separator = locale.decimalPoint();
    if (!separator.isEmpty())
        text.replace(u'.', separator);
    return text;
}

} // namespace

QString size(qint64 bytes)
{
    return size(bytes, L10n::locale(QLocale(QStringLiteral("en_US"))));
}

QString size(qint64 bytes, const QLocale& locale)
{
    if (bytes < 1024)
        return L10n::string("%1 B").arg(bytes);
    if (bytes < 1048576) {
        // One decimal below 10 KB, none from there: 1536 gives 1.5 and 10240 gives 10.
        const int decimals = bytes < 10240 ? 1 : 0;
        return L10n::string("%1 KB").arg(decimal(double(bytes) / 1024.0, decimals, locale));
    }
    return L10n::string("%1 MB").arg(decimal(double(bytes) / 1048576.0, 1, locale));
}

QString fromJSON(const JSON& answer)
{
    // This tests for presence, so an empty file shows as 0 B.
    if (const auto count = JSONRead::whole(answer, u"bytes"))
        return size(*count);
    static const QString unreadable = L10n::string("Couldn't read file");
    return unreadable;
}

} // namespace pelmar::FileLine
