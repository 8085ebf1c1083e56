/*
 * Puts a routine's schedule text into words in the app's language. `summary` tries a plain
 * interval first, then a cron expression, whose days and times are phrased separately and joined;
 * if either part has no wording, the normalized text itself is returned. `headline` prefers the
 * wording of a recognised shape, falls back to `summary`, and splits the result into its first
 * word and the rest. The phrase builders answer none rather than describe a schedule only roughly,
 * and their callers depend on that to fall back.
 */
#include "core/routines/RoutineWords.h"

#include "core/common/AppLanguage.h"
#include "core/common/ChatCalendar.h"
#include "core/common/DateFormatter.h"
#include "core/common/DateWording.h"
#include "core/common/L10n.h"
#include "core/routines/RoutineStrings.h"

#include <QDateTime>
#include <QLocale>
#include <QTimeZone>

#include <algorithm>
#include <cmath>

namespace pelmar::RoutineWords {

using RoutineSchedule::Cron;
using RoutineSchedule::Times;
using RoutineStrings::keyed;

namespace {

bool speaksEnglish()
{
    return AppLanguage::isEnglish(AppLanguage::currentCode());
}

QStringList localized(std::initializer_list<const char*> english)
{
    QStringList names;
    for (const char* text : english)
        names.append(L10n::string(text));
    return names;
}

// ":05".
QString minuteMark(qint64 minute)
{
    return QString::asprintf(":%02lld", minute);
}

// A `std::set` iterates in ascending order, so callers can take `first()` and `last()` as the
// smallest and largest value.
QList<int> ascendingSet(const std::set<int>& values)
{
    return QList<int>(values.begin(), values.end());
}

QString window(const QString& from, const QString& to)
{
    return from + u" – " + to;
}

// The name at `index`, or the number itself outside the table.
QString nameAt(const QStringList& names, qint64 index)
{
    return index >= 0 && index < names.size() ? names.at(index) : QString::number(index);
}

} // namespace

// Sunday comes first so that a cron weekday, 0 to 6, is the index. The table is filled on the
// first call and kept for the life of the process.
const QStringList& dayNames()
{
    static const QStringList names =
        localized({"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"});
    return names;
}

const QStringList& shortDayNames()
{
    static const QStringList names = localized({"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"});
    return names;
}

// Counted from 0, while cron months run from 1, so callers subtract one.
const QStringList& monthNames()
{
    static const QStringList names = localized({"January", "February", "March", "April", "May", "June", "July",
        "August", "September", "October", "November", "December"});
    return names;
}

const QStringList& shortMonthNames()
{
    static const QStringList names =
        localized({"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"});
    return names;
}

QString timeText(qint64 hour, qint64 minute)
{
    if (!speaksEnglish())
        return localTimeText(hour, minute);
    // Hour 0 reads "12:00 AM", 12 reads "12:00 PM" and 13 reads "1:00 PM".
    const qint64 clockHour = hour % 12 == 0 ? 12 : hour % 12;
    return QString::asprintf("%lld:%02lld %s", clockHour, minute, hour < 12 ? "AM" : "PM");
}

// Formats a moment on the first day of the epoch: 13:05 becomes second 47100. Both the calendar
// and the moment are in UTC, so no zone offset or clock change can shift the hour. The sum is done
// in doubles because huge hours would overflow an integer product.
QString localTimeText(qint64 hour, qint64 minute)
{
    static const ChatCalendar gregorianUTC(QStringLiteral("gregorian"), QStringLiteral("UTC"));
    // Hours and minutes arrive unchecked; keep the moment inside the range
    // a date can hold.
    const double seconds = std::clamp(double(hour) * 3600.0 + double(minute) * 60.0, -8.64e12, 8.64e12);
    return cachedDateFormatter(QStringLiteral("jmm"), gregorianUTC, formattingLocale())
        ->format(QDateTime::fromSecsSinceEpoch(qint64(seconds), QTimeZone::utc()));
}

QString ordinal(qint64 number)
{
    // Other languages supply their own pattern; without an entry the bare number is shown.
    if (!speaksEnglish())
        return keyed("day.ordinal", "%1").arg(number);
    // 11, 12 and 13 take "th" in spite of their last digit, also within larger numbers: 21 gives
    // "21st", but 112 gives "112th".
    const qint64 lastTwo = number % 100;
    const char* suffix = "th";
    if (lastTwo != 11 && lastTwo != 12 && lastTwo != 13) {
        switch (number % 10) {
        case 1:
            suffix = "st";
            break;
        case 2:
            suffix = "nd";
            break;
        case 3:
            suffix = "rd";
            break;
        default:
            break;
        }
    }
    return QString::number(number) + QLatin1StringView(suffix);
}

QString joinAnd(const QStringList& items)
{
    if (items.isEmpty())
        return {};
    if (items.size() == 1)
        return items.first();
    // Two items have their own pattern because they take no comma: "A and B", against "A, B, and
    // C". Passing both texts to one `arg` call keeps a "%1" inside an item from being replaced.
    if (items.size() == 2)
        return L10n::string("%1 and %2").arg(items.at(0), items.at(1));
    return L10n::string("%1, and %2").arg(items.mid(0, items.size() - 1).join(u", "), items.last());
}

// Gives the days in two forms: a title that can open a line, as in "Weekdays at 9:00 AM", and a
// suffix that follows an interval, as in "Every hour on weekdays". The suffix carries its own
// leading space or comma, so it is appended as it is.
std::optional<DayPart> daysPhrase(const Cron& cron)
{
    // A field that is restricted but lists all 31 days, or all 7 weekdays, limits nothing and is
    // treated as open.
    const bool dayOfMonthPartial = cron.isDayOfMonthRestricted && cron.dayOfMonth.size() <= 30;
    const bool dayOfWeekPartial = cron.isDayOfWeekRestricted && cron.dayOfWeek.size() < 7;
    const bool everyMonth = cron.month.size() == 12;

    if (dayOfMonthPartial && dayOfWeekPartial)
        return std::nullopt;
    if (dayOfMonthPartial) {
        const QList<int> days = ascendingSet(cron.dayOfMonth);
        // Days 1 and 15 in all months give "On the 1st and 15th of every month"; four or more days
        // get no phrase.
        if (everyMonth && days.size() <= 3) {
            QStringList ordinals;
            for (int day : days)
                ordinals.append(ordinal(day));
            const QString list = joinAnd(ordinals);
            return DayPart{L10n::string("On the %1 of every month").arg(list),
                keyed("schedule.onMonthDays", " on the %1 of every month").arg(list)};
        }
        // A single date in a single month, such as day 25 of month 12, reads "Every December 25".
        if (cron.month.size() == 1 && days.size() == 1) {
            const QString monthDay = keyed("schedule.monthDay", "%1 %2")
                                         .arg(nameAt(monthNames(), *cron.month.begin() - 1), QString::number(days.first()));
            return DayPart{L10n::string("Every %1").arg(monthDay), keyed("schedule.onDate", " on %1").arg(monthDay)};
        }
        return std::nullopt;
    }
    if (dayOfWeekPartial) {
        if (!everyMonth)
            return std::nullopt;
        const QList<int> days = ascendingSet(cron.dayOfWeek);
        if (days == QList<int>{1, 2, 3, 4, 5})
            return DayPart{L10n::string("Weekdays"), keyed("schedule.onWeekdays", " on weekdays")};
        // Tested before the short list below, which would otherwise read "Every Sunday and
        // Saturday".
        if (days == QList<int>{0, 6})
            return DayPart{L10n::string("Weekends"), keyed("schedule.onWeekends", " on weekends")};
        if (days.size() <= 3) {
            QStringList names;
            for (int day : days)
                names.append(nameAt(dayNames(), day));
            const QString list = joinAnd(names);
            return DayPart{L10n::string("Every %1").arg(list), keyed("schedule.onDays", " on %1").arg(list)};
        }
        // Four or more days need to be consecutive: 1 to 4 read "Mon–Thu", while 0, 2, 3 and 5 get
        // no phrase.
        if (RoutineSchedule::commonStep(days) == 1) {
            const QString run = nameAt(shortDayNames(), days.first()) + u'–' + nameAt(shortDayNames(), days.last());
            return DayPart{run, u", " + run};
        }
        return std::nullopt;
    }
    // No suffix here, since an interval such as "Every hour" already implies every day.
    if (everyMonth)
        return DayPart{L10n::string("Every day"), std::nullopt};
    return std::nullopt;
}

// Answers either a list of clock times or a repeating interval with an optional window. A window
// runs from the first firing of the day to the last, both included.
std::optional<Times> timesPhrase(const Cron& cron)
{
    const QList<int> minutes = ascendingSet(cron.minute);
    const QList<int> hours = ascendingSet(cron.hour);
    if (minutes.isEmpty() || hours.isEmpty())
        return std::nullopt;
    const int firstMinute = minutes.first();
    const int lastMinute = minutes.last();
    const int firstHour = hours.first();
    const int lastHour = hours.last();
    const auto clockTimes = [&](const QList<int>& hourList, const QList<int>& minuteList) {
        QStringList times;
        // Hours outside and minutes inside keep the times in chronological order.
        for (int hour : hourList)
            for (int minute : minuteList)
                times.append(timeText(hour, minute));
        return Times{Times::At{times}};
    };
    const auto repeating = [](const QString& base, std::optional<QString> span = std::nullopt) {
        return Times{Times::Interval{base, std::move(span)}};
    };

    if (minutes.size() == 1) {
        // Minute 0 reads "Every hour", minute 15 "Every hour at :15".
        if (hours.size() == 24) {
            return repeating(firstMinute == 0 ? L10n::string("Every hour")
                                              : L10n::string("Every hour at %1").arg(minuteMark(firstMinute)));
        }
        if (hours.size() == 1)
            return clockTimes(hours, minutes);
        if (const std::optional<int> step = RoutineSchedule::commonStep(hours)) {
            const QString base = *step == 1 ? L10n::string("Every hour") : L10n::string("Every %1 hours").arg(*step);
            // The hours start at midnight and one more step would leave the day, so no window is
            // needed: 0, 6, 12 and 18 have step 6, and 18 + 6 is past 23, giving "Every 6 hours".
            if (firstHour == 0 && lastHour + *step > 23) {
                if (firstMinute == 0)
                    return repeating(base);
                return repeating(*step == 1 ? L10n::string("Every hour at %1").arg(minuteMark(firstMinute))
                                            : L10n::string("Every %1 hours at %2")
                                                  .arg(QString::number(*step), minuteMark(firstMinute)));
            }
            // Two or three spaced hours are clearer as a list: 9, 13 and 17 read "9:00 AM, 1:00
            // PM, and 5:00 PM".
            if (*step != 1 && hours.size() < 4)
                return clockTimes(hours, minutes);
            // The base leaves out the minute because the window shows it: hours 9 to 17 at minute
            // 30 give "Every hour" with "9:30 AM – 5:30 PM".
            return repeating(base, window(timeText(firstHour, firstMinute), timeText(lastHour, firstMinute)));
        }
        if (hours.size() <= 3)
            return clockTimes(hours, minutes);
        return std::nullopt;
    }

    // With several minutes, an even step counts only if it starts at 0 and fills the hour: 0, 15,
    // 30 and 45 have step 15, and 45 + 15 reaches 60. Minutes 0, 15 and 30 stop short and are
    // listed as marks instead.
    QString base;
    if (const std::optional<int> step = RoutineSchedule::commonStep(minutes);
        firstMinute == 0 && step && lastMinute + *step >= 60) {
        base = *step == 1 ? L10n::string("Every minute") : L10n::string("Every %1 minutes").arg(*step);
    } else {
        if (minutes.size() > 3)
            return std::nullopt;
        if (hours.size() == 1)
            return clockTimes(hours, minutes);
        QStringList marks;
        for (int minute : minutes)
            marks.append(minuteMark(minute));
        base = L10n::string("Every hour at %1").arg(joinAnd(marks));
    }
    if (hours.size() == 24)
        return repeating(base);
    // The window needs hours without gaps. Every 15 minutes in hours 9 to 16 ends at the last
    // minute of the last hour: "9:00 AM – 4:45 PM".
    if (hours.size() == 1 || RoutineSchedule::commonStep(hours) == 1)
        return repeating(base, window(timeText(firstHour, firstMinute), timeText(lastHour, lastMinute)));
    return std::nullopt;
}

QString summary(const QString& text)
{
    const QString normalized = RoutineSchedule::normalize(text);
    if (const std::optional<RoutineSchedule::Every> every = RoutineSchedule::parseEvery(normalized)) {
        const qint64 n = every->amount;
        if (every->unit == u"s")
            return n == 1 ? L10n::string("Every second") : L10n::string("Every %1 seconds").arg(n);
        if (every->unit == u"m")
            return n == 1 ? L10n::string("Every minute") : L10n::string("Every %1 minutes").arg(n);
        if (every->unit == u"h")
            return n == 1 ? L10n::string("Every hour") : L10n::string("Every %1 hours").arg(n);
        // Units other than s, m and h are worded as days.
        return n == 1 ? L10n::string("Every day") : L10n::string("Every %1 days").arg(n);
    }
    const std::optional<Cron> cron = Cron::parse(normalized);
    if (!cron)
        return normalized;
    const std::optional<DayPart> days = daysPhrase(*cron);
    const std::optional<Times> times = timesPhrase(*cron);
    if (!days || !times)
        return normalized;

    QString line;
    // Clock times follow the day title, while an interval comes before the days and the window:
    // "Every hour on weekdays, 9:00 AM – 5:00 PM".
    if (const auto* at = std::get_if<Times::At>(&times->value)) {
        line = keyed("schedule.daysAt", "%1 at %2").arg(days->title, joinAnd(at->times));
    } else {
        const auto& repeating = std::get<Times::Interval>(times->value);
        line = repeating.base;
        if (days->suffix)
            line += *days->suffix;
        if (repeating.window)
            line += u", " + *repeating.window;
    }
    if (cron->timeZone)
        line += u" (" + *cron->timeZone + u')';
    return line;
}

namespace {

// Splits at the first space only: "Every day at 9:00 AM" becomes "Every" and "day at 9:00 AM". A
// phrase without a space is all lead.
LeadAndRest cut(const QString& phrase)
{
    const qsizetype space = phrase.indexOf(u' ');
    if (space < 0)
        return {phrase, {}};
    return {phrase.left(space), phrase.mid(space + 1)};
}

// A shape without a branch of its own lands in the last one and gives none, which sends `headline`
// on to `summary`. A new alternative would therefore compile without any wording.
std::optional<QString> shapePhrase(const RoutineSchedule::Shape& shape)
{
    using RoutineSchedule::Shape;
    return std::visit(
        [](const auto& value) -> std::optional<QString> {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, Shape::Hourly>) {
                if (value.minute == 0)
                    return L10n::string("Every hour");
                return L10n::string("Every hour at %1").arg(minuteMark(value.minute));
            } else if constexpr (std::is_same_v<T, Shape::Daily>)
                return L10n::string("Every day at %1").arg(timeText(value.time.hour, value.time.minute));
            else if constexpr (std::is_same_v<T, Shape::Weekdays>)
                return L10n::string("On weekdays at %1").arg(timeText(value.time.hour, value.time.minute));
            else if constexpr (std::is_same_v<T, Shape::Weekly>)
                return L10n::string("Every %1 at %2")
                    .arg(nameAt(dayNames(), value.dayOfWeek), timeText(value.time.hour, value.time.minute));
            else if constexpr (std::is_same_v<T, Shape::Monthly>)
                return L10n::string("Monthly on the %1 at %2")
                    .arg(ordinal(value.dayOfMonth), timeText(value.time.hour, value.time.minute));
            else
                return std::nullopt;
        },
        shape.value);
}

} // namespace

LeadAndRest headline(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return {QStringLiteral("Cron"), QStringLiteral("…")};
    if (const std::optional<RoutineSchedule::Shape> shape = RoutineSchedule::Shape::parse(trimmed)) {
        if (const std::optional<QString> phrase = shapePhrase(*shape))
            return cut(*phrase);
    }
    const QString line = summary(text);
    // `summary` hands the text back when it cannot word it, so a line equal to the input is shown
    // whole after "Cron" instead of being cut at its first space.
    if (line.contains(u' ') && line != trimmed)
        return cut(line);
    return {QStringLiteral("Cron"), line};
}

} // namespace pelmar::RoutineWords
