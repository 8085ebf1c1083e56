#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <set>
#include <variant>

namespace pelmar {

// The schedule of a routine as the client reads and edits it. The service
// runs the schedule; the client parses the expression to word it, to offer
// it as an editing shape and to tell whether typed text is acceptable.
//
// An expression is either five cron fields (optionally after "CRON_TZ=" or
// "TZ=" and a zone, the fields also as one "@" macro), or an interval,
// "@every" with a whole number and a unit letter. Values are numbers only:
// month and day names are not part of the grammar.
namespace RoutineSchedule {

// A parsed five-field expression. Sets are never empty. The two flags look
// at the text: "1-31" in the third field restricts the day of the month
// although it covers every day.
struct Cron {
    std::set<int> minute;     // 0-59
    std::set<int> hour;       // 0-23
    std::set<int> dayOfMonth; // 1-31
    std::set<int> month;      // 1-12
    std::set<int> dayOfWeek;  // 0 (Sunday) - 6; a 7 in the text is stored as 0
    bool isDayOfMonthRestricted = false;
    bool isDayOfWeekRestricted = false;
    // The zone of the prefix, exactly as written.
    std::optional<QString> timeZone;

    bool operator==(const Cron&) const = default;

    // None when the text is not an acceptable cron expression; the text is
    // normalized first.
    static std::optional<Cron> parse(const QString& text);
    // The values one field stands for within [lowest, highest], or none.
    static std::optional<std::set<int>> parseField(QStringView field, int lowest, int highest);
};

// "@every 15m": an amount of at least 1 and a lower-case unit letter
// ("s", "m", "h" or "d").
struct Every {
    qint64 amount = 0;
    QString unit;

    bool operator==(const Every&) const = default;
};

// The "@" macros and the five fields each stands for, keyed lower-case.
const QHash<QString, QString>& cronMacros();

// Trimmed at both ends, every inner run of white space (line breaks
// included) as one space.
QString normalize(const QString& text);
// Reads normalized text as an interval.
std::optional<Every> parseEvery(const QString& text);
// Whether the text, once normalized, is an interval or a cron expression.
bool isValid(const QString& text);

struct Time {
    int hour = 0;
    int minute = 0;

    bool operator==(const Time&) const = default;
};

// The days of an advanced shape.
struct Days {
    struct DaysOfWeek {
        QList<int> days; // 0 = Sunday … 6 = Saturday
        bool operator==(const DaysOfWeek&) const = default;
    };
    struct DaysOfMonth {
        QList<int> days; // 1-31
        bool operator==(const DaysOfMonth&) const = default;
    };
    struct EveryDay {
        bool operator==(const EveryDay&) const = default;
    };

    std::variant<DaysOfWeek, DaysOfMonth, EveryDay> value = EveryDay{};

    bool operator==(const Days&) const = default;
};

// The times of day of an advanced shape.
struct TimeOfDay {
    // At `minute` of each listed hour.
    struct AtTimes {
        int minute;
        QList<int> hours;
        bool operator==(const AtTimes&) const = default;
    };
    // Every `amount` units ("minutes" or "hours") from `fromHour` to
    // `toHour`, both included.
    struct Interval {
        QString unit;
        int amount;
        int fromHour;
        int toHour;
        bool operator==(const Interval&) const = default;
    };

    std::variant<AtTimes, Interval> value;

    bool operator==(const TimeOfDay&) const = default;

    // From ascending minutes and hours; none when no shape fits.
    static std::optional<TimeOfDay> fromCron(const QList<int>& minutes, const QList<int>& hours);
};

// A schedule as the editor shows it: one of seven kinds with the few values
// that kind needs. (The nested values carry no member initialisers, so that
// the variants can value-initialise them: a default value is all zeros.)
struct Shape {
    struct Hourly {
        int minute;
        bool operator==(const Hourly&) const = default;
    };
    struct Daily {
        Time time;
        bool operator==(const Daily&) const = default;
    };
    struct Weekdays {
        Time time;
        bool operator==(const Weekdays&) const = default;
    };
    struct Weekly {
        int dayOfWeek;
        Time time;
        bool operator==(const Weekly&) const = default;
    };
    struct Monthly {
        int dayOfMonth;
        Time time;
        bool operator==(const Monthly&) const = default;
    };
    // "@every" N and a unit word: "minutes", "hours" or "days".
    struct Interval {
        qint64 amount;
        QString unit;
        bool operator==(const Interval&) const = default;
    };
    struct Advanced {
        std::optional<QList<int>> months; // none: every month
        Days days;
        TimeOfDay time;
        bool operator==(const Advanced&) const = default;
    };

    std::variant<Hourly, Daily, Weekdays, Weekly, Monthly, Interval, Advanced> value;

    bool operator==(const Shape&) const = default;

    // The kind key the pickers select by: "hourly", "daily", "weekdays",
    // "weekly", "monthly", "interval" or "advanced".
    QString kind() const;
    // The schedule text; numbers are written as held, unchecked.
    QString cron() const;

    // None for text without a shape (which the editor then offers as text),
    // and for any expression with a time zone.
    static std::optional<Shape> parse(const QString& text);
    static std::optional<Shape> fromCron(const Cron& cron);
    // A shape of the kind, keeping the current time of day where it can.
    static Shape switched(const QString& kind, const std::optional<Shape>& current);
    static Shape asAdvanced(const std::optional<Shape>& current);
};

// The time part of a summary: a repeating phrase with the window of the
// day it runs in, or the clock times it fires at.
struct Times {
    struct Interval {
        QString base;                  // "Every 15 minutes"
        std::optional<QString> window; // "9:00 AM – 5:45 PM"
        bool operator==(const Interval&) const = default;
    };
    struct At {
        QStringList times;
        bool operator==(const At&) const = default;
    };

    std::variant<Interval, At> value;

    bool operator==(const Times&) const = default;
};

// The common difference of a list of at least two values climbing by the
// same step; none otherwise.
std::optional<int> commonStep(const QList<int>& values);
// The distinct values ascending, joined by "," ("9,17").
QString cronList(const QList<int>& values);

// Interval amounts offered for a unit ("minutes", "hours", "days").
const QList<std::pair<QString, QList<int>>>& intervalChoiceTable();
// The amount a unit starts with: "minutes" 30, "hours" 1, "days" 1.
const QHash<QString, int>& defaultAmounts();
// Units of the interval shape, and of the interval time of an advanced one.
const QStringList& intervalUnits();
const QStringList& everyUnits();
// Monday first, Sunday last.
const QList<int>& weekOrder();
// 0:00, 0:15, … 23:45.
const QList<Time>& quarterHours();

// The table's amounts for the unit with `current`, distinct, ascending.
QList<qint64> intervalChoices(const QString& unit, qint64 current);
// 0, 5, … 55 with `current`, distinct, ascending.
QList<int> minuteChoices(int current);
// The 96 quarter hours of the day (in minutes) with `current`.
QList<int> minuteOfDayChoices(int current);
// Without the day when present (the others in their order), else with it
// added and the list ascending.
QList<int> toggleDay(const QList<int>& days, int day);
// The first of hour+1 … hour+24 (modulo 24) not in `hours`.
std::optional<int> nextFreeHour(int hour, const QList<int>& hours);

} // namespace RoutineSchedule

} // namespace pelmar
