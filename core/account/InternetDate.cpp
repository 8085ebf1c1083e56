/*
 * Reads a date-time in three stages: a pattern fixes its shape, Qt checks that the date and time
 * exist, and the zone and fraction are worked out separately before being combined into
 * milliseconds.
 */
#include "core/account/InternetDate.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <QTime>
#include <QTimeZone>

#include <cmath>

namespace pelmar::InternetDate {

std::optional<double> parseMs(QStringView text)
{
    static const QRegularExpression form(
        QStringLiteral(R"(^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2}):(\d{2})(\.\d+)?(Z|[+-]\d{2}:?\d{2})\z)"));
    const QRegularExpressionMatch match = form.match(text.toString());
    if (!match.hasMatch())
        return std::nullopt;
    const auto number = [&](int group) { return match.capturedView(group).toInt(); };
    const QDate date(number(1), number(2), number(3));
    const QTime time(number(4), number(5), number(6));
    // The pattern only counts digits, so 2025-02-30 or a seconds value of 60 gets this far and is
    // rejected here.
    if (!date.isValid() || !time.isValid())
        return std::nullopt;

    int offsetSeconds = 0;
    const QStringView zone = match.capturedView(8);
    if (zone != u"Z") {
        const QString digits = zone.mid(1).toString().remove(u':');
        const int hours = digits.left(2).toInt();
        const int minutes = digits.mid(2).toInt();
        if (hours > 23 || minutes > 59)
            return std::nullopt;
        // "+01:00" gives 3600 and "-0530" gives -19800; the colon was removed so both spellings
        // split alike.
        offsetSeconds = (hours * 3600 + minutes * 60) * (zone.front() == u'-' ? -1 : 1);
    }
    const QDateTime whole(date, time, QTimeZone(offsetSeconds));
    double fraction = 0;
    // The captured fraction starts with its dot, so ".1236" becomes 0.1236 and adds 123.6 ms,
    // rounded to 124 below.
    if (match.hasCaptured(7))
        fraction = match.captured(7).prepend(u'0').toDouble();
    return std::round(double(whole.toMSecsSinceEpoch()) + fraction * 1000);
}

} // namespace pelmar::InternetDate
