#pragma once

#include "core/routines/RoutineSchedule.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

namespace pelmar {

class ChatCalendar;

// The wording of schedules and routine runs in the application's language.
// Clock times and ordinals follow English rules when the application
// speaks English and the locale's own forms otherwise. An expression that
// cannot be put into words is shown as its normalized text.
namespace RoutineWords {

// A line cut at its first space, as trigger and schedule rows show it:
// "Every" and "day at 9:00 AM".
struct LeadAndRest {
    QString lead;
    QString rest;

    bool operator==(const LeadAndRest&) const = default;
};

// The day part of a summary: the phrase at the head of a line ("Weekdays")
// and the one that follows a repeating time (" on weekdays").
struct DayPart {
    QString title;
    std::optional<QString> suffix;

    bool operator==(const DayPart&) const = default;
};

// "Weekdays at 9:00 AM", "Every 2 hours on weekdays, 9:00 AM – 5:00 PM".
QString summary(const QString& text);
// The lead word and the rest of a schedule row: "Every" and "Monday at
// 9:00 AM"; "Cron" and the summary when the text has no simple wording.
LeadAndRest headline(const QString& text);
std::optional<DayPart> daysPhrase(const RoutineSchedule::Cron& cron);
std::optional<RoutineSchedule::Times> timesPhrase(const RoutineSchedule::Cron& cron);

// "9:00 AM" in English (a plain space, whatever the machine's locale),
// else the application's language's own clock.
QString timeText(qint64 hour, qint64 minute);
// The time of day as the application's formatting locale writes it
// ("jmm"; en_US in English, with its locale data's narrow space).
QString localTimeText(qint64 hour, qint64 minute);
// "1st", "22nd" in English; the string table's form otherwise.
QString ordinal(qint64 number);
// "A", "A and B", "A, B, and C".
QString joinAnd(const QStringList& items);

// Sunday first, localized once on first use.
const QStringList& dayNames();
const QStringList& shortDayNames();
// January first.
const QStringList& monthNames();
const QStringList& shortMonthNames();

// Picker tables as (key, label) in display order, localized once.
const QList<std::pair<QString, QString>>& shapeChoices();
const QList<std::pair<QString, QString>>& dayModes();
const QList<std::pair<QString, QString>>& timeModes();

// "minutes", "hours", "days"; any other word unchanged.
QString unitLabel(const QString& unit);
// "Jan, Mar"; "Any month" for none.
QString monthsLabel(const std::optional<QList<int>>& months);
// "Sun, Mon, Sat" (numeric order).
QString weekdaysLabel(const QList<int>& days);
// "1st, 15th".
QString monthDaysLabel(const QList<int>& days);
// "Add trigger" for a routine without one, else "Add another".
QString addTriggerLabel(qsizetype triggerCount);
// "Running", "Succeeded" for "ok", "Failed" for anything else.
QString runStatus(const QString& status);

// A moment seen from now, both in milliseconds since 1970 UTC, on the
// calendar's days: "in 5 min", "just now", "yesterday at 9:00 AM",
// "Dec 30, 2024 at 9:00 AM".
QString relativeTime(const ChatCalendar& calendar, double moment, double now);
// The same with its first character in upper case ("In 5 min").
QString relativeTimeCapitalized(const ChatCalendar& calendar, double moment, double now);
// Whole days from 1970-01-01 to the date (today's when the parts make no
// date).
qint64 dayNumber(int year, int month, int day);

} // namespace RoutineWords

} // namespace pelmar
