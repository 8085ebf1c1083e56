/*
 * Turns dates and counts of seconds into short display text. A label is chosen by the distance in
 * day numbers, and all but the word for yesterday goes through a cached formatter for the caller's
 * calendar and locale. The two locale functions differ only in what they give while the
 * application speaks English.
 */
#include "core/common/DateWording.h"

#include "core/common/ChatCalendar.h"
#include "core/common/DateFormatter.h"
#include "core/common/L10n.h"

namespace pelmar {

QString recentTimeLabel(const QDateTime& date, const QDateTime& now, const ChatCalendar& calendar,
                        const QString& locale)
{
    const qint64 days = calendar.dayNumber(now) - calendar.dayNumber(date);
    QString dateTemplate;
    // Weekday names stop at six days back, because seven days back would carry today's own name.
    if (days <= 0)
        dateTemplate = QStringLiteral("jmm");
    else if (days == 1)
        return L10n::string("Yesterday");
    else if (days <= 6)
        dateTemplate = QStringLiteral("EEEE");
    else if (calendar.year(date) == calendar.year(now))
        dateTemplate = QStringLiteral("Md");
    else
        dateTemplate = QStringLiteral("Mdyy");
    return cachedDateFormatter(dateTemplate, calendar, locale)->format(date);
}

QString clockLocale()
{
    return L10n::locale(QLocale()).name();
}

QString formattingLocale()
{
    return L10n::locale(QLocale(QLocale::English, QLocale::UnitedStates)).name();
}

QString formatDuration(qint64 seconds, const char* underHour)
{
    const qint64 minutes = (seconds % 3600) / 60;
    const qint64 rest = seconds % 60;
    // 3599 still takes `underHour` with 59 and 59, while 3600 switches to "1:00:00".
    if (seconds < 3600)
        return QString::asprintf(underHour, int(minutes), int(rest));
    return QString::asprintf("%lld:%02d:%02d", seconds / 3600, int(minutes), int(rest));
}

QString formatClockDuration(qint64 seconds)
{
    return formatDuration(seconds, "%d:%02d");
}

} // namespace pelmar
