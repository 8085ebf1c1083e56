/*
 * Checks the words and numbers shown for times, durations, file sizes and routine events. Nearly
 * every date case passes in its own "now", calendar and locale, so the results do not hang on the
 * machine's clock or zone. The calendar decides which day an instant falls on, the distance in
 * days picks a template, and a formatter turns the template into the locale's text. One test
 * changes the process-wide default QLocale and has to put it back.
 */
#include "core/common/ChatCalendar.h"
#include "core/common/DateFormatter.h"
#include "core/common/DateWording.h"
#include "core/transcript/EntryFacts.h"
#include "core/transcript/FileLine.h"
#include "core/transcript/RowWording.h"
#include "core/wire/JSON.h"
#include "core/account/LanguageGuard.h"

#include <QLocale>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <limits>

namespace WordingTests {

using namespace pelmar;

namespace {

const ChatCalendar& berlin()
{
    static const ChatCalendar calendar(QStringLiteral("gregorian"), QStringLiteral("Europe/Berlin"));
    return calendar;
}

QDateTime at(const char* local)
{
    // Local Berlin wall-clock time, as the calendar sees it.
    QDateTime t = QDateTime::fromString(QString::fromLatin1(local), Qt::ISODate);
    // Swaps the zone but keeps the date and time as written; a conversion with toTimeZone would
    // shift the clock reading instead.
    t.setTimeZone(QTimeZone("Europe/Berlin"));
    return t;
}

} // namespace

TEST(DateWording, RecentLabelPicksTheTemplateByDayDistance)
{
    // One minute past midnight, so that elapsed time and day distance disagree: 23:59 is only two
    // minutes ago and still reads "Yesterday".
    const QDateTime now = at("2026-03-18T00:01:00");
    const QString en = QStringLiteral("en_US");
    EXPECT_EQ(recentTimeLabel(at("2026-03-17T23:59:00"), now, berlin(), en), "Yesterday");
    EXPECT_EQ(recentTimeLabel(at("2026-03-18T00:00:30"), now, berlin(), en), "12:00\u202fAM");
    EXPECT_EQ(recentTimeLabel(at("2026-03-19T09:05:00"), now, berlin(), en), "9:05\u202fAM"); // ahead: the time
    EXPECT_EQ(recentTimeLabel(at("2026-03-12T10:00:00"), now, berlin(), en), "Thursday");  // six days back
    EXPECT_EQ(recentTimeLabel(at("2026-03-11T10:00:00"), now, berlin(), en), "3/11");      // seven days back
    // Seven days or more back gives a numeric date, and the year is added only when it differs
    // from that of now.
    EXPECT_EQ(recentTimeLabel(at("2025-03-11T10:00:00"), now, berlin(), en), "3/11/25");
    // Across New Year within the week the weekday wins.
    EXPECT_EQ(recentTimeLabel(at("2025-12-29T10:00:00"), at("2026-01-02T10:00:00"), berlin(), en), "Monday");
}

TEST(DateWording, DaysFollowTheCalendarsZoneNotUTC)
{
    const ChatCalendar tokyo(QStringLiteral("gregorian"), QStringLiteral("Asia/Tokyo"));
    // 23:30 UTC is already the next morning in Tokyo.
    const QDateTime a = QDateTime::fromString("2026-03-17T23:30:00Z", Qt::ISODate);
    // In Tokyo, nine hours ahead, these are 08:30 and 09:30 on 18 March. In UTC midnight lies
    // between them, so the day numbers differ by one.
    const QDateTime b = QDateTime::fromString("2026-03-18T00:30:00Z", Qt::ISODate);
    EXPECT_EQ(tokyo.dayNumber(a), tokyo.dayNumber(b));
    const ChatCalendar utc(QStringLiteral("gregorian"), QStringLiteral("UTC"));
    EXPECT_EQ(utc.dayNumber(a) + 1, utc.dayNumber(b));
}

// A walk's day numbers come from the offset of the span between two of
// the zone's transitions: they must agree with asking the zone each time,
// on both sides of a change, at the change itself, and in zones that shift
// by half an hour or not at all.
TEST(DateWording, AWalksDaysAgreeWithTheZoneAcrossItsChanges)
{
    const QDateTime from = QDateTime::fromString("2026-03-27T00:00:00Z", Qt::ISODate);
    // The instants at which European clocks change in 2026, both at 01:00 UTC.
    const QList<QDateTime> changes{QDateTime::fromString("2026-03-29T01:00:00Z", Qt::ISODate),
                                   QDateTime::fromString("2026-10-25T01:00:00Z", Qt::ISODate)};
    for (const char* zone : {"Europe/Berlin", "America/Los_Angeles", "Australia/Lord_Howe", "Asia/Kolkata", "UTC"}) {
        SCOPED_TRACE(zone);
        const ChatCalendar calendar(QStringLiteral("gregorian"), QString::fromLatin1(zone));
        // One cache serves the whole walk through a zone, so whatever it keeps from one time is
        // still there for the next, including after a jump backwards.
        Chat::DayCache days(calendar);
        QList<double> times;
        // Every seven minutes for four days over the spring change, then
        // over the autumn one, and a jump back before both.
        for (const QDateTime& start : {from, from.addDays(210), from.addDays(-400)})
            for (qint64 minute = 0; minute < 4 * 24 * 60; minute += 7)
                times.append(double(start.toMSecsSinceEpoch() + minute * 60'000));
        for (const QDateTime& change : changes)
            for (qint64 ms : {-1, 0, 1})
                times.append(double(change.toMSecsSinceEpoch() + ms));
        for (double ms : times)
            ASSERT_EQ(days.day(ms), calendar.dayNumber(ms)) << qint64(ms);
    }
}

TEST(DateWording, FormatterCacheSharesByAllFourParts)
{
    // The comparisons are between the returned handles, not their output: equal parts must give
    // the very same formatter. Each unequal case changes one part only, in turn the locale, the
    // template, the time zone and the calendar.
    const auto a = cachedDateFormatter("jmm", berlin(), "en_US");
    EXPECT_EQ(a, cachedDateFormatter("jmm", berlin(), "en_US"));
    EXPECT_NE(a, cachedDateFormatter("jmm", berlin(), "de_DE"));
    EXPECT_NE(a, cachedDateFormatter("Md", berlin(), "en_US"));
    EXPECT_NE(a, cachedDateFormatter("jmm", ChatCalendar("gregorian", "Asia/Tokyo"), "en_US"));
    EXPECT_NE(a, cachedDateFormatter("jmm", ChatCalendar("japanese", "Europe/Berlin"), "en_US"));
    EXPECT_EQ(cachedDateFormatter("jmm", berlin(), "de_DE")->format(at("2026-03-18T14:07:00")), "14:07");
}

TEST(DateWording, EachTemplateGetsItsOwnLocalesAndCalendarsPattern)
{
    // Formatters of one locale share what they are made from: every
    // template, locale and calendar must still find its own pattern,
    // whichever was made first.
    const ChatCalendar japanese("japanese", "Europe/Berlin");
    // The formatters are constructed directly here, without cachedDateFormatter. The two yMMMd
    // rows share template and locale and differ in calendar; the Japanese one comes first and has
    // the era letter G, which must not carry over to the Gregorian one.
    const struct {
        const char* dateTemplate;
        const ChatCalendar calendar;
        const char* locale;
        const char* pattern;
    } cases[] = {
        {"jmm", berlin(), "en_US", "h:mm\u202fa"},
        {"MMMd", berlin(), "en_US", "MMM d"},
        {"jmm", berlin(), "de_DE", "HH:mm"},
        {"MMMd", berlin(), "de_DE", "d. MMM"},
        {"yMMMd", japanese, "en_US", "MMM d, y G"},
        {"yMMMd", berlin(), "en_US", "MMM d, y"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DateFormatter(c.dateTemplate, c.calendar, c.locale).pattern(), QString::fromUtf8(c.pattern))
            << c.dateTemplate << " " << c.locale;
    }
}

// Stamps and times of day keep the person's own clock while the window
// speaks English: en_GB's 24 hours, en_US's 12 with its locale data's
// narrow space, and the C locale's 24 hours.
TEST(DateWording, TimesOfDayKeepThePersonsClock)
{
    const test::LanguageGuard english;
    // A default-constructed QLocale is a copy of the current default, kept so that the end of the
    // test can restore it.
    const QLocale before;
    const QDateTime now = at("2026-01-05T23:50:00");
    const struct {
        QLocale machine;
        const char* time;
    } cases[] = {
        {QLocale(QLocale::English, QLocale::UnitedKingdom), "23:35"},
        {QLocale(QLocale::English, QLocale::UnitedStates), "11:35\u202fPM"},
        {QLocale::c(), "23:35"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.machine.name().toStdString());
        // This changes the default for the whole process, and clockLocale() has to be asked after
        // it to see the new machine locale. The checks in the loop are expectations, not
        // assertions: an early return would skip the restore below and leave later tests with the
        // wrong locale.
        QLocale::setDefault(c.machine);
        const QString locale = clockLocale();
        const QString time = QString::fromUtf8(c.time);
        EXPECT_EQ(recentTimeLabel(at("2026-01-05T23:35:00"), now, berlin(), locale), time);
        EXPECT_EQ(Chat::timeOfDay(at("2026-01-05T23:35:00"), berlin(), locale), time);
        EXPECT_EQ(Chat::dayStamp(at("2026-01-05T23:35:00"), now, berlin(), locale), "Today " + time);
        EXPECT_EQ(Chat::dayStamp(at("2026-01-04T23:35:00"), now, berlin(), locale), "Yesterday " + time);
        // The application's formatting locale stays en_US.
        EXPECT_EQ(formattingLocale(), "en_US");
    }
    QLocale::setDefault(before);
}

TEST(DateWording, Durations)
{
    // The format covers minutes and seconds only. From 3600 seconds on an hours part is put in
    // front and the minutes take two digits, so 3725 is 1 hour, 2 minutes and 5 seconds,
    // "1:02:05".
    EXPECT_EQ(formatDuration(59, "%d:%02d"), "0:59");
    EXPECT_EQ(formatDuration(75, "%d:%02d"), "1:15");
    EXPECT_EQ(formatDuration(75, "%02d:%02d"), "01:15");
    EXPECT_EQ(formatDuration(3600, "%d:%02d"), "1:00:00");
    EXPECT_EQ(formatClockDuration(3725), "1:02:05");
    EXPECT_EQ(Chat::voiceCallLine(65, false), "Voice chat \u00b7 01:05");
    EXPECT_EQ(Chat::voiceCallLine(3725, false), "Voice chat \u00b7 1:02:05");
    // A negative length shows as zero. In the next case the flag replaces the duration with "now",
    // whatever the seconds are.
    EXPECT_EQ(Chat::voiceCallLine(-4, false), "Voice chat \u00b7 00:00");
    EXPECT_EQ(Chat::voiceCallLine(65, true), "Voice chat \u00b7 now");
}

TEST(DateWording, FileSizes)
{
    // The unit is chosen from the byte count before rounding, so 1048575 reads "1024 KB" and not
    // "1.0 MB". The decimal is dropped from ten units on: 10239 bytes is just under ten and rounds
    // to "10.0 KB", while 10240 gives "10 KB". Negative counts stay in bytes.
    const std::pair<qint64, const char*> cases[] = {
        {0, "0 B"},           {1023, "1023 B"},     {-5, "-5 B"},          {1024, "1.0 KB"},
        {10239, "10.0 KB"},   {10240, "10 KB"},     {1048575, "1024 KB"},  {1048576, "1.0 MB"},
        {5 * 1048576 + 104857, "5.1 MB"},
    };
    for (const auto& [bytes, line] : cases)
        EXPECT_EQ(FileLine::size(bytes), QString::fromUtf8(line)) << bytes;
    EXPECT_EQ(FileLine::size(1536, QLocale(QStringLiteral("de_DE"))), "1,5 KB");
    // A fractional byte count is accepted. A missing count, a number given as a string, one beyond
    // the 64-bit range such as 1e19, and a value that is not an object all give the error line.
    EXPECT_EQ(FileLine::fromJSON(JSON::object({{"bytes", 1536.4}})), "1.5 KB");
    for (const JSON& bad : {JSON::object({}), JSON::object({{"bytes", "1536"}}), JSON::object({{"bytes", 1e19}}),
                            JSON(12)})
        EXPECT_EQ(FileLine::fromJSON(bad), "Couldn't read file");
}

TEST(DateWording, RowWords)
{
    // Only a count of exactly 1 is singular, so 0 takes the plural. An unknown action falls back
    // to "Changed", and matching is case-sensitive, which is why "Created" with a capital counts
    // as unknown.
    EXPECT_EQ(Chat::routinesTitle("disabled", 1), "Disabled routine");
    EXPECT_EQ(Chat::routinesTitle("disabled", 0), "Disabled routines");
    EXPECT_EQ(Chat::routinesTitle("moved", 2), "Changed routines");
    EXPECT_EQ(Chat::routinesTitle("Created", 1), "Changed routine");
    EXPECT_EQ(Chat::routinesVerb("enabled"), "Enabled");
    EXPECT_EQ(Chat::routinesVerb("x"), "Changed");

    const QDateTime now = at("2026-01-05T12:00:00");
    const QString en = QStringLiteral("en_US");
    // Unlike the recent label, a day stamp always has the time. Two days back gives the weekday
    // and date, and a date in another year gives the year in place of the weekday.
    EXPECT_EQ(Chat::dayStamp(at("2026-01-05T00:00:00"), now, berlin(), en), "Today 12:00\u202fAM");
    EXPECT_EQ(Chat::dayStamp(at("2026-01-04T23:59:00"), now, berlin(), en), "Yesterday 11:59\u202fPM");
    EXPECT_EQ(Chat::dayStamp(at("2026-01-03T08:15:00"), now, berlin(), en), "Sat, Jan 3 8:15\u202fAM");
    EXPECT_EQ(Chat::dayStamp(at("2025-12-20T08:15:00"), now, berlin(), en), "Dec 20, 2025 8:15\u202fAM");

    // Zero, negative, infinite and NaN times give no stamp rather than a date near the epoch or a
    // failed conversion, and so does a missing time.
    for (double bad : {0.0, -1.0, std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()})
        EXPECT_FALSE(Chat::stampTime(bad, now, berlin(), en)) << bad;
    EXPECT_FALSE(Chat::stampTime(std::nullopt, now, berlin(), en));
    EXPECT_EQ(Chat::stampTime(double(at("2026-01-04T09:00:00").toMSecsSinceEpoch()), now, berlin(), en),
              "Yesterday");
}

} // namespace WordingTests
