/*
 * Turns raw keys, numbers and moments into the short texts that routine rows and pickers show. The
 * list labels sort their numbers and drop repeats before wording them, and a month or weekday
 * without a name is shown as digits. relativeTime counts minutes for a moment less than an hour
 * away and otherwise compares calendar days in the calendar's time zone, using dayNumber. The
 * picker tables are built on their first call and keep that wording for the rest of the run.
 */
#include "core/routines/RoutineWords.h"

#include "core/common/ChatCalendar.h"
#include "core/common/L10n.h"
#include "core/routines/RoutineStrings.h"

#include <QDate>
#include <QDateTime>
#include <QTimeZone>

#include <algorithm>
#include <cmath>

namespace pelmar::RoutineWords {

using RoutineStrings::keyed;

namespace {

using Choices = QList<std::pair<QString, QString>>;

// std::unique drops only neighbouring repeats, so the sort has to come first: 3, 1, 3 becomes 1,
// 3. The caller's list keeps its order, since the work is done on a copy.
QList<int> distinctAscending(QList<int> values)
{
    std::sort(values.begin(), values.end());
    values.erase(std::unique(values.begin(), values.end()), values.end());
    return values;
}

QString nameOr(const QStringList& names, int index)
{
    return index >= 0 && index < names.size() ? names.at(index) : QString::number(index);
}

// Times from the service arrive unchecked; keep them inside what a date holds.
qint64 dateMs(double ms)
{
    // NaN would come out of std::clamp unchanged and has no defined value as a qint64, so it is
    // turned into 0 first.
    if (std::isnan(ms))
        return 0;
    return qint64(std::clamp(ms, -8.64e15, 8.64e15));
}

} // namespace

const Choices& shapeChoices()
{
    static const Choices choices{
        {QStringLiteral("hourly"), L10n::string("Every hour")},
        {QStringLiteral("daily"), L10n::string("Every day")},
        {QStringLiteral("weekdays"), L10n::string("Weekdays")},
        {QStringLiteral("weekly"), L10n::string("Every week")},
        {QStringLiteral("monthly"), L10n::string("Every month")},
        {QStringLiteral("interval"), L10n::string("Interval")},
        {QStringLiteral("advanced"), L10n::string("Advanced")},
        {QStringLiteral("custom"), L10n::string("Custom")},
    };
    return choices;
}

const Choices& dayModes()
{
    static const Choices modes{
        {QStringLiteral("every-day"), L10n::string("Every day")},
        {QStringLiteral("days-of-week"), L10n::string("Days of the week")},
        {QStringLiteral("days-of-month"), L10n::string("Days of the month")},
    };
    return modes;
}

const Choices& timeModes()
{
    static const Choices modes{
        {QStringLiteral("at-times"), L10n::string("At times")},
        {QStringLiteral("interval"), keyed("timeMode.every", "Every")},
    };
    return modes;
}

QString unitLabel(const QString& unit)
{
    if (unit == u"minutes")
        return keyed("unit.minutes", "minutes");
    if (unit == u"hours")
        return keyed("unit.hours", "hours");
    if (unit == u"days")
        return keyed("unit.days", "days");
    return unit;
}

QString monthsLabel(const std::optional<QList<int>>& months)
{
    if (!months || months->isEmpty())
        return L10n::string("Any month");
    QStringList names;
    // Months count from 1 and the table from 0, so month 3 reads entry 2. A 13 is shown as "13".
    for (int month : distinctAscending(*months))
        names.append(month >= 1 && month <= 12 ? shortMonthNames().at(month - 1) : QString::number(month));
    return names.join(u", ");
}

QString weekdaysLabel(const QList<int>& days)
{
    QStringList names;
    for (int day : distinctAscending(days))
        names.append(nameOr(shortDayNames(), day));
    return names.join(u", ");
}

QString monthDaysLabel(const QList<int>& days)
{
    QStringList names;
    for (int day : distinctAscending(days))
        names.append(ordinal(day));
    return names.join(u", ");
}

QString addTriggerLabel(qsizetype triggerCount)
{
    return triggerCount == 0 ? L10n::string("Add trigger") : L10n::string("Add another");
}

QString runStatus(const QString& status)
{
    if (status == u"running")
        return L10n::string("Running");
    if (status == u"ok")
        return keyed("run.succeeded", "Succeeded");
    return keyed("run.failed", "Failed");
}

qint64 dayNumber(int year, int month, int day)
{
    const QDate date(year, month, day);
    if (!date.isValid())
        return qint64(std::llround(double(QDateTime::currentMSecsSinceEpoch()) / 86'400'000.0));
    // Julian day numbers run on across months and years, so a plain difference is enough:
    // 1970-02-01 gives 31.
    return date.toJulianDay() - QDate(1970, 1, 1).toJulianDay();
}

QString relativeTime(const ChatCalendar& calendar, double moment, double now)
{
    const double ahead = moment - now;
    // Minutes ahead round up, so 90 seconds reads "in 2 min" and the count is never 0.
    if (ahead > 0 && ahead < 3'600'000)
        return L10n::string("in %1 min").arg(qint64(std::ceil(ahead / 60'000)));
    if (ahead > -60'000 && ahead <= 0)
        return L10n::string("just now");
    // Minutes past round down: 90 seconds ago is 1.5 and reads "1 min ago". A full hour is
    // excluded, so the count stays between 1 and 59.
    if (ahead > -3'600'000 && ahead <= -60'000)
        return L10n::string("%1 min ago").arg(qint64(std::floor(ahead / -60'000)));

    // Reached when the moment is at least an hour away, or when a NaN has failed every comparison
    // above. A zone name Qt does not know falls back to UTC.
    QTimeZone zone(calendar.timeZone().toUtf8());
    if (!zone.isValid())
        zone = QTimeZone::utc();
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(dateMs(moment), zone);
    const QDateTime today = QDateTime::fromMSecsSinceEpoch(dateMs(now), zone);
    const QDate date = at.date();
    const QString time = timeText(at.time().hour(), at.time().minute());
    // Counts midnights crossed, not spans of 24 hours: at 1:00 AM, a moment three hours earlier is
    // already "yesterday".
    const qint64 days = dayNumber(date.year(), date.month(), date.day())
                        - dayNumber(today.date().year(), today.date().month(), today.date().day());
    // Sunday is 0 in the name tables, 7 in QDate.
    const QString weekday = nameOr(dayNames(), date.dayOfWeek() % 7);

    if (days == 0)
        return L10n::string("today at %1").arg(time);
    if (days == 1)
        return L10n::string("tomorrow at %1").arg(time);
    if (days == -1)
        return L10n::string("yesterday at %1").arg(time);
    // Six days is the limit in both directions because the seventh falls on today's weekday again,
    // where the name alone would be ambiguous.
    if (days >= 2 && days <= 6)
        return keyed("schedule.dayAt", "%1 at %2").arg(weekday, time);
    if (days >= -6 && days <= -2)
        return L10n::string("last %1 at %2").arg(weekday, time);
    const QString monthDay =
        keyed("schedule.monthDay", "%1 %2").arg(nameOr(shortMonthNames(), date.month() - 1), QString::number(date.day()));
    if (date.year() == today.date().year())
        return keyed("schedule.dayAt", "%1 at %2").arg(monthDay, time);
    return L10n::string("%1, %2 at %3").arg(monthDay, QString::number(date.year()), time);
}

QString relativeTimeCapitalized(const ChatCalendar& calendar, double moment, double now)
{
    // Only the first UTF-16 unit changes, and text[0] needs one to exist, hence the check for
    // empty text.
    QString text = relativeTime(calendar, moment, now);
    if (!text.isEmpty())
        text[0] = text.at(0).toUpper();
    return text;
}

} // namespace pelmar::RoutineWords
