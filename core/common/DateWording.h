#pragma once

#include <QDateTime>
#include <QString>

namespace pelmar {

class ChatCalendar;

// The short label of a date seen from `now`: the time for today (and for
// dates ahead), "Yesterday", the weekday within the week, else the month and
// day (with a two-digit year outside the current year).
QString recentTimeLabel(const QDateTime& date, const QDateTime& now, const ChatCalendar& calendar,
                        const QString& locale);

// The person's locale, that stamps and times of day are worded in with its
// own clock ("j" in a date template picks 12 or 24 hours by it): the
// machine's locale while the application speaks English (en_GB: "23:35"),
// else the application's language in the person's region.
QString clockLocale();

// The application's formatting locale: en_US while it speaks English,
// whatever the machine's locale, else its language in the person's region.
// The few places that keep English's fixed "h:mm a" clock (schedules, the
// time zone menu) word the rest of their times in it.
QString formattingLocale();

// A count of seconds as a clock: under an hour with `underHour` (a printf
// format taking minutes and seconds, such as "%d:%02d"), from an hour on as
// hours, minutes and seconds ("1:02:05"). Counts are zero or more.
QString formatDuration(qint64 seconds, const char* underHour);
QString formatClockDuration(qint64 seconds);

} // namespace pelmar
