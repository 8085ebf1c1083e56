#pragma once

#include <QHashFunctions>
#include <QString>
#include <QStringList>

#include <variant>

namespace pelmar {

// The small set of schedules a routine record can name in plain words:
// every hour at a minute, every day, weekdays, one day of the week, one day
// of the month, every N minutes, every N hours, and anything else kept as
// its text. Numbers are carried as read, unchecked.
struct Schedule {
    struct Hourly {
        qint64 minute;
        bool operator==(const Hourly&) const = default;
    };
    struct Daily {
        qint64 hour;
        qint64 minute;
        bool operator==(const Daily&) const = default;
    };
    struct Weekdays {
        qint64 hour;
        qint64 minute;
        bool operator==(const Weekdays&) const = default;
    };
    struct Weekly {
        qint64 weekday; // 0 = Sunday
        qint64 hour;
        qint64 minute;
        bool operator==(const Weekly&) const = default;
    };
    struct Monthly {
        qint64 day;
        qint64 hour;
        qint64 minute;
        bool operator==(const Monthly&) const = default;
    };
    struct EveryMinutes {
        qint64 count;
        bool operator==(const EveryMinutes&) const = default;
    };
    struct EveryHours {
        qint64 count;
        bool operator==(const EveryHours&) const = default;
    };
    // Any other text, exactly as it came (possibly empty).
    struct Custom {
        QString text;
        bool operator==(const Custom&) const = default;
    };

    std::variant<Hourly, Daily, Weekdays, Weekly, Monthly, EveryMinutes, EveryHours, Custom> value;

    bool operator==(const Schedule&) const = default;

    // Never fails: text it does not recognise becomes `Custom`.
    static Schedule parse(const QString& text);
    // Five-field cron text; counts below 1 are written as 1.
    QString cron() const;
    // "Every day at 9:30 AM", "Custom (…)", "No schedule".
    QString wording() const;

    static QString timeText(qint64 hour, qint64 minute);
    static QString dayText(qint64 day);
    static const QStringList& weekdayNames();
};

size_t qHash(const Schedule& schedule, size_t seed = 0);

} // namespace pelmar
