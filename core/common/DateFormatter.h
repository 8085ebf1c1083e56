#pragma once

#include <QDateTime>
#include <QString>

#include <memory>

namespace pelmar {

class ChatCalendar;

// A date format made from a template ("jmm", "EEEMMMd") for one locale,
// calendar and time zone: the locale picks the pattern ("jmm" is "HH:mm" in
// en_GB, "h:mm\u202Fa" in en_US). Formatters are costly to make, so they
// come from the process-wide cache of `cachedDateFormatter` and are shared;
// a shared formatter only formats, and may do so from any thread.
class DateFormatter {
public:
    DateFormatter(const QString& dateTemplate, const ChatCalendar& calendar, const QString& locale);
    ~DateFormatter();

    DateFormatter(const DateFormatter&) = delete;
    DateFormatter& operator=(const DateFormatter&) = delete;

    // The pattern the template gave for the locale.
    QString pattern() const;
    QString format(const QDateTime& date) const;

private:
    friend std::shared_ptr<const DateFormatter> cachedPatternFormatter(const QString&, const ChatCalendar&,
                                                                       const QString&);
    enum class Kind { Template, Pattern };
    DateFormatter(const QString& text, const ChatCalendar& calendar, const QString& locale, Kind kind);

    struct Private;
    std::unique_ptr<Private> d;
};

// The shared formatter for a template, locale, calendar and the calendar's
// time zone, made on first request and kept for the life of the process.
std::shared_ptr<const DateFormatter> cachedDateFormatter(const QString& dateTemplate, const ChatCalendar& calendar,
                                                         const QString& locale);

// The same for a fixed pattern ("h:mm a"), whatever the locale would pick;
// the locale still names the day periods and digits.
std::shared_ptr<const DateFormatter> cachedPatternFormatter(const QString& pattern, const ChatCalendar& calendar,
                                                            const QString& locale);

} // namespace pelmar
