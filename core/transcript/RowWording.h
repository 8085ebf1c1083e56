#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace pelmar {

class ChatCalendar;

// Short worded lines of chat rows, so every client words them alike.
namespace Chat {

// The heading of a routines row: "Created routine", "Disabled routines"…
QString routinesTitle(const QString& action, qint64 count);
// The short verb of a routines row: "Created", "Updated"…
QString routinesVerb(const QString& action);
// The text of a day stamp seen from `now`.
QString dayStamp(const QDateTime& date, const QDateTime& now, const ChatCalendar& calendar, const QString& locale);
// "Voice chat · 01:05", or "Voice chat · now" while the call is live.
QString voiceCallLine(qint64 seconds, bool live);
QString callDuration(qint64 seconds);
QString timeOfDay(const QDateTime& date, const ChatCalendar& calendar, const QString& locale);
// The list label of a message time; none for a missing, non-finite or
// non-positive time.
std::optional<QString> stampTime(std::optional<double> ms, const QDateTime& now, const ChatCalendar& calendar,
                                 const QString& locale);
QString stampTime(const QDateTime& date, const QDateTime& now, const ChatCalendar& calendar, const QString& locale);

} // namespace Chat

} // namespace pelmar
