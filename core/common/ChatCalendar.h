#pragma once

#include <QDateTime>
#include <QString>

#include <memory>

namespace pelmar {

// A calendar with its time zone: which civil day an instant falls on, and
// the calendar's year of it. Every "same day" rule of the chat goes through
// one, so a chat's stamps and a list's labels follow the same days.
class ChatCalendar {
public:
    // `identifier` is a calendar type such as "gregorian"; `timeZone` an
    // IANA zone id. An unknown zone falls back to UTC.
    ChatCalendar(const QString& identifier, const QString& timeZone);

    // The system's calendar in the system's time zone.
    static const ChatCalendar& current();

    const QString& identifier() const { return m_identifier; }
    const QString& timeZone() const { return m_timeZone; }

    // A running number of the local civil day that `ms` (milliseconds since
    // 1970 UTC) falls on: two instants share a day exactly when their numbers
    // are equal, and the difference counts whole days.
    qint64 dayNumber(double ms) const;
    qint64 dayNumber(const QDateTime& date) const { return dayNumber(double(date.toMSecsSinceEpoch())); }

    // The zone's offset from UTC at an instant, and the instants around it,
    // strictly between two of the zone's transitions, that share it: a walk
    // over a chat's times asks the zone once per span instead of once per
    // time.
    struct OffsetSpan {
        double after = 0;
        double before = 0;
        double offsetMs = 0;
        bool contains(double ms) const { return ms > after && ms < before; }
        // `dayNumber` of an instant the span contains.
        qint64 dayNumber(double ms) const;
    };
    // An empty span (that contains nothing) for an instant that is not
    // finite or a zone without a list of transitions.
    OffsetSpan offsetSpan(double ms) const;
    // The calendar's year of the instant.
    int year(const QDateTime& date) const;

private:
    struct Zone;
    QString m_identifier;
    QString m_timeZone;
    std::shared_ptr<const Zone> m_zone;
};

} // namespace pelmar
