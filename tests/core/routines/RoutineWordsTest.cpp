#include "core/common/AppLanguage.h"
#include "core/common/ChatCalendar.h"
#include "core/routines/RoutineWords.h"
#include "core/routines/Schedule.h"

#include <QDateTime>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <limits>

namespace RoutineWordsTests {

using namespace pelmar;
namespace Words = pelmar::RoutineWords;

namespace {

// Runs the test in one application language, putting the earlier choice back.
class InLanguage : public ::testing::Test {
protected:
    void speak(const char* code) { AppLanguage::setOverride(QString::fromUtf8(code)); }
    void SetUp() override
    {
        m_saved = AppLanguage::override();
        speak("en");
    }
    void TearDown() override { AppLanguage::setOverride(m_saved); }

private:
    std::optional<QString> m_saved;
};

using ScheduleWords = InLanguage;
using RunWords = InLanguage;
using SimpleSchedule = InLanguage;

QString u8(const char* text)
{
    return QString::fromUtf8(text);
}

} // namespace

TEST_F(ScheduleWords, Summaries)
{
    const struct {
        const char* text;
        const char* words;
    } cases[] = {
        {"0 9 * * 1-5", "Weekdays at 9:00 AM"},
        {"30 8 * * *", "Every day at 8:30 AM"},
        {"0 0 * * *", "Every day at 12:00 AM"},
        {"0 12 * * *", "Every day at 12:00 PM"},
        {"0 9,17 * * *", "Every day at 9:00 AM and 5:00 PM"},
        {"0 9,13,17 * * *", "Every day at 9:00 AM, 1:00 PM, and 5:00 PM"},
        {"0 9,10,12,17 * * *", "0 9,10,12,17 * * *"},
        {"0 * * * *", "Every hour"},
        {"5 * * * *", "Every hour at :05"},
        {"0 */2 * * *", "Every 2 hours"},
        {"30 */3 * * *", "Every 3 hours at :30"},
        {"0 9-17 * * 1-5", "Every hour on weekdays, 9:00 AM – 5:00 PM"},
        {"0 9-17/4 * * *", "Every day at 9:00 AM, 1:00 PM, and 5:00 PM"},
        {"0 8-20/2 * * *", "Every 2 hours, 8:00 AM – 8:00 PM"},
        {"*/15 9-17 * * *", "Every 15 minutes, 9:00 AM – 5:45 PM"},
        {"*/30 * * * 0,6", "Every 30 minutes on weekends"},
        {"* * * * *", "Every minute"},
        {"15,45 * * * *", "Every hour at :15 and :45"},
        {"15,45 9 * * *", "Every day at 9:15 AM and 9:45 AM"},
        {"0 9 1,15 * *", "On the 1st and 15th of every month at 9:00 AM"},
        {"*/30 * 1 * *", "Every 30 minutes on the 1st of every month"},
        {"0 9 1,8,15,22 * *", "0 9 1,8,15,22 * *"},
        {"0 9 15 3 *", "Every March 15 at 9:00 AM"},
        {"0 * 15 3 *", "Every hour on March 15"},
        {"0 9 * 3 *", "0 9 * 3 *"},
        {"0 9 * * 1,3", "Every Monday and Wednesday at 9:00 AM"},
        {"0 9 * * 1-4", "Mon–Thu at 9:00 AM"},
        {"0 * * * 1-4", "Every hour, Mon–Thu"},
        {"0 9 * * 1,2,4,5", "0 9 * * 1,2,4,5"},
        {"CRON_TZ=UTC 0 9 * * *", "Every day at 9:00 AM (UTC)"},
        {"@every 1h", "Every hour"},
        {"@every 90s", "Every 90 seconds"},
        {"@every 1s", "Every second"},
        {"@every 2d", "Every 2 days"},
        {"0 9 1 * 1", "0 9 1 * 1"},
        {"  not   a schedule ", "not a schedule"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Words::summary(u8(c.text)), u8(c.words)) << c.text;
}

TEST_F(ScheduleWords, Headlines)
{
    const struct {
        const char* text;
        const char* lead;
        const char* rest;
    } cases[] = {
        {"0 9 * * 1", "Every", "Monday at 9:00 AM"},
        {"15 * * * *", "Every", "hour at :15"},
        {"0 * * * *", "Every", "hour"},
        {"0 9 * * 1-5", "On", "weekdays at 9:00 AM"},
        {"0 9 15 * *", "Monthly", "on the 15th at 9:00 AM"},
        {"0 9 1,15 * *", "On", "the 1st and 15th of every month at 9:00 AM"},
        {"@every 2h", "Every", "2 hours"},
        {"", "Cron", "…"},
        {"nonsense", "Cron", "nonsense"},
        {"0 9 1 * 1", "Cron", "0 9 1 * 1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Words::headline(u8(c.text)), (Words::LeadAndRest{u8(c.lead), u8(c.rest)})) << c.text;
}

TEST_F(ScheduleWords, OrdinalsClockTimesAndOtherLanguages)
{
    const std::pair<int, const char*> ordinals[] = {{1, "1st"}, {2, "2nd"}, {3, "3rd"}, {4, "4th"}, {11, "11th"},
        {12, "12th"}, {13, "13th"}, {21, "21st"}, {22, "22nd"}, {23, "23rd"}, {101, "101st"}, {111, "111th"}};
    for (const auto& [number, text] : ordinals)
        EXPECT_EQ(Words::ordinal(number), u8(text)) << number;
    // English keeps one clock whatever the machine's locale: the 12-hour
    // one with a plain space, in en_GB and the C locale too.
    const QLocale before;
    for (const QLocale& machine : {QLocale(QLocale::English, QLocale::UnitedStates),
                                   QLocale(QLocale::English, QLocale::UnitedKingdom), QLocale::c()}) {
        SCOPED_TRACE(machine.name().toStdString());
        QLocale::setDefault(machine);
        EXPECT_EQ(Words::timeText(0, 5), u8("12:05 AM"));
        EXPECT_EQ(Words::timeText(17, 30), u8("5:30 PM"));
        EXPECT_EQ(Words::summary("0 9-17 * * 1-5"), u8("Every hour on weekdays, 9:00 AM – 5:00 PM"));
        EXPECT_EQ((Schedule{Schedule::Daily{9, 0}}.wording()), u8("Every day at 9:00 AM"));
    }
    // The formatting locale's own form, which the fixed clock above is not:
    // en_US's data, with its narrow space.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(Words::localTimeText(17, 30), u8("5:30\u202FPM"));
    QLocale::setDefault(before);
    EXPECT_EQ(Words::joinAnd({}), u8(""));
    EXPECT_EQ(Words::joinAnd({"A"}), u8("A"));

    // Another language writes the locale's clock and leaves ordinals to
    // its string table.
    speak("de");
    EXPECT_EQ(Words::timeText(9, 5), u8("09:05"));
    EXPECT_EQ(Words::ordinal(22), u8("22"));
    EXPECT_EQ((Schedule{Schedule::Daily{17, 0}}.wording()), u8("Every day at 17:00"));
    // Numbers a schedule carries unchecked still word without overflowing.
    const qint64 huge = std::numeric_limits<qint64>::max();
    EXPECT_FALSE((Schedule{Schedule::Daily{huge, huge}}.wording().isEmpty()));
    EXPECT_FALSE(Words::localTimeText(-huge, huge).isEmpty());
}

TEST_F(RunWords, RelativeTimes)
{
    const ChatCalendar berlin(QStringLiteral("gregorian"), QStringLiteral("Europe/Berlin"));
    const QTimeZone zone("Europe/Berlin");
    const auto at = [&](int y, int mo, int d, int h, int mi, int s = 0, int ms = 0) {
        return double(QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), zone).toMSecsSinceEpoch());
    };
    const double now = at(2025, 3, 12, 10, 0);
    const struct {
        double moment;
        const char* words;
    } cases[] = {
        {now + 1, "in 1 min"},
        {at(2025, 3, 12, 10, 0, 30), "in 1 min"},
        {at(2025, 3, 12, 10, 45), "in 45 min"},
        {at(2025, 3, 12, 10, 59, 59, 999), "in 60 min"},
        {now, "just now"},
        {at(2025, 3, 12, 9, 59, 31), "just now"},
        {at(2025, 3, 12, 9, 59), "1 min ago"},
        {at(2025, 3, 12, 9, 0, 0, 1), "59 min ago"},
        {at(2025, 3, 12, 9, 0), "today at 9:00 AM"},
        {at(2025, 3, 12, 11, 0), "today at 11:00 AM"},
        {at(2025, 3, 13, 8, 0), "tomorrow at 8:00 AM"},
        {at(2025, 3, 11, 22, 0), "yesterday at 10:00 PM"},
        {at(2025, 3, 15, 9, 0), "Saturday at 9:00 AM"},
        {at(2025, 3, 9, 9, 0), "last Sunday at 9:00 AM"},
        {at(2025, 3, 30, 9, 0), "Mar 30 at 9:00 AM"},
        {at(2024, 12, 30, 9, 0), "Dec 30, 2024 at 9:00 AM"},
        // Late at night in Berlin is already the next day in UTC.
        {at(2025, 3, 11, 0, 30), "yesterday at 12:30 AM"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Words::relativeTime(berlin, c.moment, now), u8(c.words)) << c.words;
    EXPECT_EQ(Words::relativeTimeCapitalized(berlin, now + 1, now), u8("In 1 min"));
    EXPECT_EQ(Words::relativeTimeCapitalized(berlin, at(2025, 3, 12, 9, 0), now), u8("Today at 9:00 AM"));
    // A time far outside any calendar still words as a date.
    EXPECT_FALSE(Words::relativeTime(berlin, 1e300, now).isEmpty());
    EXPECT_EQ(Words::dayNumber(1970, 1, 2), 1);
    EXPECT_EQ(Words::dayNumber(2025, 3, 12) - Words::dayNumber(2024, 12, 30), 72);
}

TEST_F(RunWords, LabelsAndStatus)
{
    EXPECT_EQ(Words::monthsLabel(QList<int>{3, 1, 3}), u8("Jan, Mar"));
    EXPECT_EQ(Words::monthsLabel(std::nullopt), u8("Any month"));
    EXPECT_EQ(Words::monthsLabel(QList<int>{}), u8("Any month"));
    EXPECT_EQ(Words::monthsLabel(QList<int>{13, 12}), u8("Dec, 13"));
    EXPECT_EQ(Words::weekdaysLabel({1, 0, 6}), u8("Sun, Mon, Sat"));
    EXPECT_EQ(Words::weekdaysLabel({}), u8(""));
    EXPECT_EQ(Words::monthDaysLabel({15, 1}), u8("1st, 15th"));
    EXPECT_EQ(Words::unitLabel("hours"), u8("hours"));
    EXPECT_EQ(Words::unitLabel("weeks"), u8("weeks"));
    EXPECT_EQ(Words::runStatus("running"), u8("Running"));
    EXPECT_EQ(Words::runStatus("ok"), u8("Succeeded"));
    EXPECT_EQ(Words::runStatus("error"), u8("Failed"));
    EXPECT_EQ(Words::runStatus("Running"), u8("Failed"));
    EXPECT_EQ(Words::addTriggerLabel(0), u8("Add trigger"));
    EXPECT_EQ(Words::addTriggerLabel(3), u8("Add another"));
    EXPECT_EQ(Words::shapeChoices().size(), 8);
    EXPECT_EQ(Words::timeModes().last(), (std::pair<QString, QString>{u8("interval"), u8("Every")}));
}

TEST_F(SimpleSchedule, ReadsWritesAndWords)
{
    const struct {
        const char* text;
        Schedule schedule;
    } cases[] = {
        {"30 9 * * *", Schedule{Schedule::Daily{9, 30}}},
        {"0 9 * * 1-5", Schedule{Schedule::Weekdays{9, 0}}},
        {"0 9 * * 0", Schedule{Schedule::Weekly{0, 9, 0}}},
        {"0 9 * * 7", Schedule{Schedule::Weekly{0, 9, 0}}},
        {"0 9 15 * *", Schedule{Schedule::Monthly{15, 9, 0}}},
        {"*/15 * * * *", Schedule{Schedule::EveryMinutes{15}}},
        {"*/0 * * * *", Schedule{Schedule::EveryMinutes{0}}},
        {"0 */2 * * *", Schedule{Schedule::EveryHours{2}}},
        {"5 * * * *", Schedule{Schedule::Hourly{5}}},
        {"0\t9  *\n* *", Schedule{Schedule::Daily{9, 0}}},
        {"75 30 * * *", Schedule{Schedule::Daily{30, 75}}},
        {"+5 -1 * * *", Schedule{Schedule::Daily{-1, 5}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Schedule::parse(u8(c.text)), c.schedule) << c.text;
    for (const char* text : {"5 */2 * * *", "0 9 * 1 *", "0 9 1 * 1", "0 9 * * 8", "0 9 32 * *", "0 9 0 * *",
             "0 9 * * MON", "daily", "0 9 * *", "0 9 * * * *", "", "   ", "0 9 * * 99999999999999999999"})
        EXPECT_EQ(Schedule::parse(u8(text)), (Schedule{Schedule::Custom{u8(text)}})) << text;

    EXPECT_EQ((Schedule{Schedule::Daily{9, 30}}.cron()), u8("30 9 * * *"));
    EXPECT_EQ((Schedule{Schedule::Weekly{1, 8, 0}}.cron()), u8("0 8 * * 1"));
    EXPECT_EQ((Schedule{Schedule::Monthly{15, 9, 5}}.cron()), u8("5 9 15 * *"));
    EXPECT_EQ(Schedule{Schedule::EveryMinutes{0}}.cron(), u8("*/1 * * * *"));
    EXPECT_EQ(Schedule{Schedule::EveryHours{-3}}.cron(), u8("0 */1 * * *"));
    EXPECT_EQ(Schedule{Schedule::Custom{"x y"}}.cron(), u8("x y"));

    const struct {
        Schedule schedule;
        const char* words;
    } wordings[] = {
        {Schedule{Schedule::Hourly{0}}, "Every hour"},
        {Schedule{Schedule::Hourly{7}}, "Every hour at :07"},
        {Schedule{Schedule::Daily{9, 30}}, "Every day at 9:30 AM"},
        {Schedule{Schedule::Weekdays{0, 5}}, "Weekdays at 12:05 AM"},
        {Schedule{Schedule::Weekly{3, 17, 45}}, "Every Wednesday at 5:45 PM"},
        {Schedule{Schedule::Weekly{10, 12, 30}}, "Every Wednesday at 12:30 PM"},
        {Schedule{Schedule::Weekly{-1, 13, 0}}, "Every Saturday at 1:00 PM"},
        {Schedule{Schedule::Monthly{22, 0, 0}}, "Every month on the 22nd at 12:00 AM"},
        {Schedule{Schedule::EveryMinutes{1}}, "Every minute"},
        {Schedule{Schedule::EveryMinutes{0}}, "Every 0 minutes"},
        {Schedule{Schedule::EveryHours{1}}, "Every hour"},
        {Schedule{Schedule::EveryHours{6}}, "Every 6 hours"},
        {Schedule{Schedule::Custom{""}}, "No schedule"},
        {Schedule{Schedule::Custom{"   "}}, "Custom (   )"},
    };
    for (const auto& c : wordings)
        EXPECT_EQ(c.schedule.wording(), u8(c.words)) << c.words;
    EXPECT_NE(qHash(Schedule{Schedule::Daily{9, 30}}), qHash(Schedule{Schedule::Weekdays{9, 30}}));
}

} // namespace RoutineWordsTests
