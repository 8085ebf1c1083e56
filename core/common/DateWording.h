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

// The locale every time of day is worded in, so that all of them keep one
// clock, the one the person's locale keeps ("j" in a date template picks 12
// or 24 hours by it): their own locale while the application speaks
// English, else the application's language in their region.
QString clockLocale();

// A count of seconds as a clock: under an hour with `underHour` (a printf
// format taking minutes and seconds, such as "%d:%02d"), from an hour on as
// hours, minutes and seconds ("1:02:05"). Counts are zero or more.
QString formatDuration(qint64 seconds, const char* underHour);
QString formatClockDuration(qint64 seconds);

} // namespace pelmar
