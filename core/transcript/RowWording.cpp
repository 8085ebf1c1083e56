/*
 * Words routine changes, call lengths and message times for chat rows, through the localized
 * string table. The caller passes `now`, the calendar and the locale, so relative days follow its
 * clock and not one read here.
 */
#include "core/transcript/RowWording.h"

#include "core/common/ChatCalendar.h"
#include "core/common/DateFormatter.h"
#include "core/common/DateWording.h"
#include "core/common/L10n.h"

#include <cmath>

namespace pelmar::Chat {

QString routinesTitle(const QString& action, qint64 count)
{
    // Only exactly 1 is singular; a count of 0 takes the plural.
    const bool one = count == 1;
    if (action == u"created")
        return one ? L10n::string("Created routine") : L10n::string("Created routines");
    if (action == u"updated")
        return one ? L10n::string("Updated routine") : L10n::string("Updated routines");
    if (action == u"enabled")
        return one ? L10n::string("Enabled routine") : L10n::string("Enabled routines");
    if (action == u"disabled")
        return one ? L10n::string("Disabled routine") : L10n::string("Disabled routines");
    if (action == u"deleted")
        return one ? L10n::string("Deleted routine") : L10n::string("Deleted routines");
    // An action matched by none of the tests still gets a heading.
    return one ? L10n::string("Changed routine") : L10n::string("Changed routines");
}

QString routinesVerb(const QString& action)
{
    if (action == u"created")
        return L10n::string("Created");
    if (action == u"updated")
        return L10n::string("Updated");
    if (action == u"enabled")
        return L10n::string("Enabled");
    if (action == u"disabled")
        return L10n::string("Disabled");
    if (action == u"deleted")
        return L10n::string("Deleted");
    return L10n::string("Changed");
}

QString dayStamp(const QDateTime& date, const QDateTime& now, const ChatCalendar& calendar, const QString& locale)
{
    const QString time = timeOfDay(date, calendar, locale);
    // Calendar days are compared, not elapsed hours: 23:59 seen two minutes later, at 00:01, is
    // already yesterday.
    const qint64 day = calendar.dayNumber(date);
    const qint64 today = calendar.dayNumber(now);
    if (day == today)
        return L10n::string("Today %1").arg(time);
    if (day == today - 1)
        return L10n::string("Yesterday %1").arg(time);
    // Reached by older days and by days after today. The weekday shows within the current year;
    // otherwise the year takes its place.
    const QString dateTemplate =
        calendar.year(date) == calendar.year(now) ? QStringLiteral("EEEMMMd") : QStringLiteral("MMMdyyyy");
    return cachedDateFormatter(dateTemplate, calendar, locale)->format(date) + u' ' + time;
}

QString voiceCallLine(qint64 seconds, bool live)
{
    // A live call ignores `seconds`.
    if (live)
        return L10n::string("Voice chat · now");
    // A negative length counts as 0; 65 seconds gives "01:05".
    return L10n::string("Voice chat · %1").arg(callDuration(std::max<qint64>(seconds, 0)));
}

QString callDuration(qint64 seconds)
{
    return formatDuration(seconds, "%02d:%02d");
}

QString timeOfDay(const QDateTime& date, const ChatCalendar& calendar, const QString& locale)
{
    // The "j" lets the locale choose between a 12-hour and a 24-hour clock.
    return cachedDateFormatter(QStringLiteral("jmm"), calendar, locale)->format(date);
}

std::optional<QString> stampTime(std::optional<double> ms, const QDateTime& now, const ChatCalendar& calendar,
                                 const QString& locale)
{
    // The presence test comes first because the others dereference `ms`.
    if (!ms || !std::isfinite(*ms) || *ms <= 0)
        return std::nullopt;
    // The cap applies while the value is still a double, as converting one beyond the range of
    // qint64 is undefined. The fraction is then cut: 1500.9 becomes 1500.
    return recentTimeLabel(QDateTime::fromMSecsSinceEpoch(qint64(std::min(*ms, 8.64e15)), Qt::UTC), now, calendar, locale);
}

QString stampTime(const QDateTime& date, const QDateTime& now, const ChatCalendar& calendar, const QString& locale)
{
    return recentTimeLabel(date, now, calendar, locale);
}

} // namespace pelmar::Chat
