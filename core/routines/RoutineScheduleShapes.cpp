/*
 * Turns cron values into the shapes the editor offers, and shapes back into schedule text.
 * Shape::parse reads an interval directly or passes the result of Cron::parse to Shape::fromCron,
 * which settles the time of day, then the days, and prefers a simple kind to Advanced. Shape::cron
 * writes the text, with advancedCron for the widest kind, while switched and asAdvanced carry
 * values from one kind to another. The remaining functions give the pickers their choices and edit
 * lists of days and hours.
 */
#include "core/routines/RoutineSchedule.h"

#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <climits>

namespace pelmar::RoutineSchedule {

namespace {

// A std::set iterates in ascending order, which the first() and last() calls in
// TimeOfDay::fromCron rely on.
QList<int> ascendingValues(const std::set<int>& values)
{
    return QList<int>(values.begin(), values.end());
}

QList<int> distinctSorted(QList<int> values)
{
    std::sort(values.begin(), values.end());
    // std::unique drops only equal neighbours, so the sort has to come first.
    values.erase(std::unique(values.begin(), values.end()), values.end());
    return values;
}

qsizetype distinctCount(const QList<int>& values)
{
    return distinctSorted(values).size();
}

QString number(qint64 value)
{
    return QString::number(value);
}

QString unitLetter(const QString& unit)
{
    if (unit == u"hours")
        return QStringLiteral("h");
    if (unit == u"days")
        return QStringLiteral("d");
    // Any other unit word, "minutes" among them, is written as "m".
    return QStringLiteral("m");
}

// The time of day a switch keeps: the shape's own where it has one, else 8:00.
Time baseTime(const std::optional<Shape>& current)
{
    if (!current)
        return {8, 0};
    return std::visit(
        [](const auto& shape) -> Time {
            using T = std::decay_t<decltype(shape)>;
            // An hourly shape has a minute but no hour, so minute 20 gives 8:20.
            if constexpr (std::is_same_v<T, Shape::Hourly>)
                return {8, shape.minute};
            else if constexpr (std::is_same_v<T, Shape::Daily> || std::is_same_v<T, Shape::Weekdays>
                               || std::is_same_v<T, Shape::Weekly> || std::is_same_v<T, Shape::Monthly>)
                return shape.time;
            else if constexpr (std::is_same_v<T, Shape::Advanced>) {
                // Of several hours only the first is kept: 9 and 17 give 9. The empty check guards
                // first(), which needs a non-empty list.
                if (const auto* at = std::get_if<TimeOfDay::AtTimes>(&shape.time.value); at && !at->hours.isEmpty())
                    return {at->hours.first(), at->minute};
                return {8, 0};
            } else
                return {8, 0};
        },
        current->value);
}

// Builds the five fields separately and joins them in cron order. A list that covers its whole
// range is written as "*", so the field reads as unrestricted when the text is parsed again.
QString advancedCron(const Shape::Advanced& shape)
{
    QString minuteField;
    QString hourField;
    if (const auto* at = std::get_if<TimeOfDay::AtTimes>(&shape.time.value)) {
        minuteField = number(at->minute);
        // Counts distinct hours, so repeated entries cannot make a shorter list pass for the whole
        // day.
        hourField = distinctCount(at->hours) < 24 ? cronList(at->hours) : QStringLiteral("*");
    } else {
        const auto& every = std::get<TimeOfDay::Interval>(shape.time.value);
        // Only the full window, 0 to 23, becomes "*"; a narrower one is written as a range such as
        // "9-17".
        const QString range = every.fromHour > 0 || every.toHour < 23
                                  ? number(every.fromHour) + u'-' + number(every.toHour)
                                  : QStringLiteral("*");
        if (every.unit == u"minutes") {
            minuteField = every.amount == 1 ? QStringLiteral("*") : u"*/" + number(every.amount);
            hourField = range;
        } else {
            // Hour intervals fire on the hour: every 2 hours from 9 to 17 gives "0 9-17/2".
            minuteField = QStringLiteral("0");
            if (every.amount == 1)
                hourField = range;
            else if (range == u"*")
                hourField = u"*/" + number(every.amount);
            else
                hourField = range + u'/' + number(every.amount);
        }
    }

    QString dayOfMonthField = QStringLiteral("*");
    QString dayOfWeekField = QStringLiteral("*");
    if (const auto* week = std::get_if<Days::DaysOfWeek>(&shape.days.value)) {
        if (distinctCount(week->days) <= 6)
            dayOfWeekField = cronList(week->days);
    } else if (const auto* month = std::get_if<Days::DaysOfMonth>(&shape.days.value)) {
        if (distinctCount(month->days) <= 30)
            dayOfMonthField = cronList(month->days);
    }

    // No month list and a list of all twelve both give "*".
    const QString monthField =
        shape.months && distinctCount(*shape.months) <= 11 ? cronList(*shape.months) : QStringLiteral("*");
    return QStringList{minuteField, hourField, dayOfMonthField, monthField, dayOfWeekField}.join(u' ');
}

} // namespace

std::optional<int> commonStep(const QList<int>& values)
{
    if (values.size() < 2)
        return std::nullopt;
    // The first gap sets the step and the others must equal it: 0, 15, 30, 45 gives 15, while 0,
    // 15, 40 gives none. A repeated or falling value fails as well.
    const int step = values.at(1) - values.at(0);
    if (step <= 0)
        return std::nullopt;
    for (qsizetype i = 2; i < values.size(); ++i) {
        if (values.at(i) - values.at(i - 1) != step)
            return std::nullopt;
    }
    return step;
}

QString cronList(const QList<int>& values)
{
    QStringList pieces;
    for (int value : distinctSorted(values))
        pieces.append(number(value));
    return pieces.join(u',');
}

// Decides between clock times and a repeating interval. A single minute gives clock times unless
// the hours form an even series; several minutes must themselves form a series that fills the
// hour.
std::optional<TimeOfDay> TimeOfDay::fromCron(const QList<int>& minutes, const QList<int>& hours)
{
    if (minutes.isEmpty() || hours.isEmpty())
        return std::nullopt;
    const int firstMinute = minutes.first();
    const int lastMinute = minutes.last();
    const int firstHour = hours.first();
    const int lastHour = hours.last();

    if (minutes.size() == 1) {
        // An hour interval needs minute 0, because advancedCron writes it that way, and at least
        // three hours with a step of 2 or more. So 9,17 and 9,10,11 stay clock times.
        if (firstMinute == 0 && hours.size() >= 3) {
            if (const std::optional<int> step = commonStep(hours); step && *step >= 2) {
                const int toHour = firstHour == 0 && lastHour + *step > 23 ? 23 : lastHour;
                return TimeOfDay{Interval{QStringLiteral("hours"), *step, firstHour, toHour}};
            }
        }
        return TimeOfDay{AtTimes{firstMinute, hours}};
    }

    const std::optional<int> step = commonStep(minutes);
    if (firstMinute != 0 || !step || lastMinute + *step < 60)
        return std::nullopt;
    const QString unit = QStringLiteral("minutes");
    if (hours.size() == 1)
        return TimeOfDay{Interval{unit, *step, firstHour, lastHour}};
    if (hours.size() == 24)
        return TimeOfDay{Interval{unit, *step, 0, 23}};
    // A window is an unbroken run of hours, so minute steps at hours 9, 11 and 13 have no shape.
    if (commonStep(hours) == 1)
        return TimeOfDay{Interval{unit, *step, firstHour, lastHour}};
    return std::nullopt;
}

std::optional<Shape> Shape::parse(const QString& text)
{
    const QString normalized = normalize(text);
    static const QRegularExpression every(QStringLiteral(R"(^@every\s+(\d+)\s*(s|m|h|d)\z)"),
        QRegularExpression::CaseInsensitiveOption);
    // Tried before cron, whose grammar has no "@every".
    if (const QRegularExpressionMatch match = every.match(normalized); match.hasMatch()) {
        bool ok = false;
        qint64 amount = match.capturedView(1).toLongLong(&ok);
        if (!ok)
            amount = 0;
        const QString letter = match.captured(2).toLower();
        QString unit;
        if (letter == u"m")
            unit = QStringLiteral("minutes");
        else if (letter == u"h")
            unit = QStringLiteral("hours");
        else if (letter == u"d")
            unit = QStringLiteral("days");
        // Seconds have no unit word, so "@every 30s" passes isValid but has no shape. An amount
        // that overflows arrives here as 0 and is refused too.
        if (amount < 1 || unit.isEmpty())
            return std::nullopt;
        return Shape{Interval{amount, unit}};
    }
    const std::optional<Cron> cron = Cron::parse(normalized);
    // A shape has no place for a zone, so writing it back through cron() would lose the zone.
    if (!cron || cron->timeZone)
        return std::nullopt;
    return fromCron(*cron);
}

std::optional<Shape> Shape::fromCron(const Cron& cron)
{
    const QList<int> minutes = ascendingValues(cron.minute);
    const QList<int> hours = ascendingValues(cron.hour);
    // The size check matters beside the flag: "1-31" is marked as restricted but covers every day,
    // so it is treated like "*".
    const bool dayOfMonthPartial = cron.isDayOfMonthRestricted && cron.dayOfMonth.size() < 31;
    const bool dayOfWeekPartial = cron.isDayOfWeekRestricted && cron.dayOfWeek.size() < 7;
    const bool allMonths = cron.month.size() == 12;
    const bool plain = allMonths && !dayOfMonthPartial && !dayOfWeekPartial;

    // Days holds either days of the week or days of the month, so text that narrows both, such as
    // "0 9 1 * 1", has no shape.
    if (dayOfMonthPartial && dayOfWeekPartial)
        return std::nullopt;

    TimeOfDay time;
    // Handled before TimeOfDay::fromCron, which would list all 24 hours as clock times. With days
    // or months narrowed only minute 0 fits, as an interval of one hour; "20 * * * 1" has no
    // shape.
    if (minutes.size() == 1 && hours.size() == 24) {
        if (plain)
            return Shape{Hourly{minutes.first()}};
        if (minutes.first() != 0)
            return std::nullopt;
        time = TimeOfDay{TimeOfDay::Interval{QStringLiteral("hours"), 1, 0, 23}};
    } else {
        std::optional<TimeOfDay> read = TimeOfDay::fromCron(minutes, hours);
        if (!read)
            return std::nullopt;
        time = std::move(*read);
    }

    // Starts as EveryDay and stays so when neither day field is narrowed.
    Days days;
    if (dayOfWeekPartial)
        days = Days{Days::DaysOfWeek{ascendingValues(cron.dayOfWeek)}};
    else if (dayOfMonthPartial)
        days = Days{Days::DaysOfMonth{ascendingValues(cron.dayOfMonth)}};

    // The simple clock kinds need all twelve months and a single hour. "30 9 * * 1-5" becomes
    // Weekdays at 9:30 and "30 9 * * 1" becomes Weekly, while "30 9 * * 1,3" fits neither and
    // becomes Advanced.
    if (const auto* at = std::get_if<TimeOfDay::AtTimes>(&time.value); allMonths && at && at->hours.size() == 1) {
        const Time clock{at->hours.first(), at->minute};
        if (std::holds_alternative<Days::EveryDay>(days.value))
            return Shape{Daily{clock}};
        if (const auto* week = std::get_if<Days::DaysOfWeek>(&days.value)) {
            if (week->days == QList<int>{1, 2, 3, 4, 5})
                return Shape{Weekdays{clock}};
            if (week->days.size() == 1)
                return Shape{Weekly{week->days.first(), clock}};
        }
        if (const auto* month = std::get_if<Days::DaysOfMonth>(&days.value); month && month->days.size() == 1)
            return Shape{Monthly{month->days.first(), clock}};
        return Shape{Advanced{std::nullopt, days, time}};
    }
    // Left unset when all months are covered, since none means every month in Advanced.
    std::optional<QList<int>> months;
    if (!allMonths)
        months = ascendingValues(cron.month);
    return Shape{Advanced{months, days, time}};
}

QString Shape::kind() const
{
    static const std::array<QString, 7> kinds{QStringLiteral("hourly"), QStringLiteral("daily"),
        QStringLiteral("weekdays"), QStringLiteral("weekly"), QStringLiteral("monthly"), QStringLiteral("interval"),
        QStringLiteral("advanced")};
    // The names stand in the order of the variant's alternatives. A kind added or moved there
    // needs the same change here, or index() picks the wrong name.
    return kinds[value.index()];
}

// An Advanced shape may come back from parse as a simpler kind: every day at 8:00 is written as "0
// 8 * * *", which is read as Daily.
QString Shape::cron() const
{
    return std::visit(
        [](const auto& shape) -> QString {
            using T = std::decay_t<decltype(shape)>;
            if constexpr (std::is_same_v<T, Hourly>)
                return number(shape.minute) + u" * * * *";
            else if constexpr (std::is_same_v<T, Daily>)
                return number(shape.time.minute) + u' ' + number(shape.time.hour) + u" * * *";
            else if constexpr (std::is_same_v<T, Weekdays>)
                return number(shape.time.minute) + u' ' + number(shape.time.hour) + u" * * 1-5";
            else if constexpr (std::is_same_v<T, Weekly>)
                return number(shape.time.minute) + u' ' + number(shape.time.hour) + u" * * "
                       + number(shape.dayOfWeek);
            else if constexpr (std::is_same_v<T, Monthly>)
                return number(shape.time.minute) + u' ' + number(shape.time.hour) + u' ' + number(shape.dayOfMonth)
                       + u" * *";
            else if constexpr (std::is_same_v<T, Interval>)
                return u"@every " + number(shape.amount) + unitLetter(shape.unit);
            else
                return advancedCron(shape);
        },
        value);
}

Shape Shape::switched(const QString& kind, const std::optional<Shape>& current)
{
    const Time time = baseTime(current);
    if (kind == u"hourly") {
        // Choosing hourly again keeps the minute; coming from another kind starts at 0, whatever
        // minute its time of day had.
        if (current && std::holds_alternative<Hourly>(current->value))
            return *current;
        return Shape{Hourly{0}};
    }
    if (kind == u"daily")
        return Shape{Daily{time}};
    if (kind == u"weekdays")
        return Shape{Weekdays{time}};
    if (kind == u"weekly") {
        // The day of the week is kept only from a weekly shape; otherwise it is 1, Monday. Monthly
        // below treats its day of the month the same way.
        const auto* weekly = current ? std::get_if<Weekly>(&current->value) : nullptr;
        return Shape{Weekly{weekly ? weekly->dayOfWeek : 1, time}};
    }
    if (kind == u"monthly") {
        const auto* monthly = current ? std::get_if<Monthly>(&current->value) : nullptr;
        return Shape{Monthly{monthly ? monthly->dayOfMonth : 1, time}};
    }
    if (kind == u"interval") {
        if (current && std::holds_alternative<Interval>(current->value))
            return *current;
        return Shape{Interval{30, QStringLiteral("minutes")}};
    }
    // Any key not matched above ends here, "advanced" among them.
    return asAdvanced(current);
}

Shape Shape::asAdvanced(const std::optional<Shape>& current)
{
    const auto at = [](int minute, int hour) { return TimeOfDay{TimeOfDay::AtTimes{minute, {hour}}}; };
    const auto everyDay = [](TimeOfDay time) { return Shape{Advanced{std::nullopt, Days{}, std::move(time)}}; };
    if (!current)
        return everyDay(at(0, 8));
    const Time time = baseTime(current);
    return std::visit(
        [&](const auto& shape) -> Shape {
            using T = std::decay_t<decltype(shape)>;
            if constexpr (std::is_same_v<T, Hourly>) {
                // The advanced hour interval fires only at minute 0, so another minute cannot stay
                // hourly: minute 20 becomes once a day at 8:20.
                if (shape.minute == 0)
                    return everyDay(TimeOfDay{TimeOfDay::Interval{QStringLiteral("hours"), 1, 0, 23}});
                return everyDay(at(shape.minute, 8));
            } else if constexpr (std::is_same_v<T, Daily>)
                return everyDay(at(time.minute, time.hour));
            else if constexpr (std::is_same_v<T, Weekdays>)
                return Shape{Advanced{std::nullopt, Days{Days::DaysOfWeek{{1, 2, 3, 4, 5}}}, at(time.minute, time.hour)}};
            else if constexpr (std::is_same_v<T, Weekly>)
                return Shape{Advanced{std::nullopt, Days{Days::DaysOfWeek{{shape.dayOfWeek}}}, at(time.minute, time.hour)}};
            else if constexpr (std::is_same_v<T, Monthly>)
                return Shape{
                    Advanced{std::nullopt, Days{Days::DaysOfMonth{{shape.dayOfMonth}}}, at(time.minute, time.hour)}};
            else if constexpr (std::is_same_v<T, Interval>) {
                // An advanced time repeats within a day, so an interval in days falls back to 8:00
                // every day. The amount is capped because it is a qint64 here and an int in
                // TimeOfDay::Interval.
                if (shape.unit == u"minutes" || shape.unit == u"hours")
                    return everyDay(TimeOfDay{TimeOfDay::Interval{shape.unit, int(std::min<qint64>(shape.amount, INT_MAX)), 0, 23}});
                return everyDay(at(0, 8));
            } else
                return Shape{shape};
        },
        current->value);
}

const QList<std::pair<QString, QList<int>>>& intervalChoiceTable()
{
    static const QList<std::pair<QString, QList<int>>> table{
        {QStringLiteral("minutes"), {1, 2, 5, 10, 15, 20, 30, 45}},
        {QStringLiteral("hours"), {1, 2, 3, 4, 6, 8, 12}},
        {QStringLiteral("days"), {1, 2, 3, 7, 14, 30}},
    };
    return table;
}

const QHash<QString, int>& defaultAmounts()
{
    static const QHash<QString, int> amounts{
        {QStringLiteral("minutes"), 30}, {QStringLiteral("hours"), 1}, {QStringLiteral("days"), 1}};
    return amounts;
}

const QStringList& intervalUnits()
{
    static const QStringList units{QStringLiteral("minutes"), QStringLiteral("hours"), QStringLiteral("days")};
    return units;
}

const QStringList& everyUnits()
{
    // Without "days", because this interval runs inside the hours of one day.
    static const QStringList units{QStringLiteral("minutes"), QStringLiteral("hours")};
    return units;
}

const QList<int>& weekOrder()
{
    static const QList<int> order{1, 2, 3, 4, 5, 6, 0};
    return order;
}

const QList<Time>& quarterHours()
{
    static const QList<Time> times = [] {
        QList<Time> list;
        // Counts in minutes since midnight: 585 gives 9:45.
        for (int minutes = 0; minutes < 24 * 60; minutes += 15)
            list.append(Time{minutes / 60, minutes % 60});
        return list;
    }();
    return times;
}

QList<qint64> intervalChoices(const QString& unit, qint64 current)
{
    // Puts the current amount in first, so that one outside the table, such as 25 minutes, can
    // still be shown as selected. An unknown unit gives just this amount.
    QList<qint64> choices{current};
    for (const auto& [name, amounts] : intervalChoiceTable()) {
        if (name == unit) {
            for (int amount : amounts)
                choices.append(amount);
        }
    }
    std::sort(choices.begin(), choices.end());
    choices.erase(std::unique(choices.begin(), choices.end()), choices.end());
    return choices;
}

QList<int> minuteChoices(int current)
{
    QList<int> choices{current};
    for (int minute = 0; minute < 60; minute += 5)
        choices.append(minute);
    return distinctSorted(choices);
}

QList<int> minuteOfDayChoices(int current)
{
    // Keeps a time off the quarter hours on offer: 9:20 is 560 and lands between 555 and 570.
    QList<int> choices{current};
    for (int minute = 0; minute < 24 * 60; minute += 15)
        choices.append(minute);
    return distinctSorted(choices);
}

QList<int> toggleDay(const QList<int>& days, int day)
{
    if (days.contains(day)) {
        QList<int> without = days;
        // Removes repeated entries of the day too, so a day switched off is really gone from the
        // list.
        without.removeAll(day);
        return without;
    }
    QList<int> with = days;
    with.append(day);
    std::sort(with.begin(), with.end());
    return with;
}

std::optional<int> nextFreeHour(int hour, const QList<int>& hours)
{
    for (int step = 1; step <= 24; ++step) {
        // In C++ the remainder of a negative number is negative, so 24 is added before the second
        // one: hour -5 with step 1 gives 20. Widening to qint64 keeps the sum from overflowing,
        // and 23 with step 1 wraps to 0.
        const int candidate = int(((qint64(hour) + step) % 24 + 24) % 24);
        if (!hours.contains(candidate))
            return candidate;
    }
    // Step 24 comes back to the starting hour itself, so this is reached only when all 24 hours
    // are taken.
    return std::nullopt;
}

} // namespace pelmar::RoutineSchedule
