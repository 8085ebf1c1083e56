#include "core/routines/RoutineSchedule.h"

#include <gtest/gtest.h>

namespace RoutineScheduleTests {

namespace RS = pelmar::RoutineSchedule;
using RS::Cron;
using RS::Days;
using RS::Shape;
using RS::Time;
using RS::TimeOfDay;

namespace {

std::set<int> range(int from, int to, int step = 1)
{
    std::set<int> values;
    for (int v = from; v <= to; v += step)
        values.insert(v);
    return values;
}

Shape advanced(std::optional<QList<int>> months, Days days, TimeOfDay time)
{
    return Shape{Shape::Advanced{std::move(months), std::move(days), std::move(time)}};
}

TimeOfDay at(int minute, QList<int> hours)
{
    return TimeOfDay{TimeOfDay::AtTimes{minute, std::move(hours)}};
}

TimeOfDay every(const char* unit, int amount, int from, int to)
{
    return TimeOfDay{TimeOfDay::Interval{QString::fromUtf8(unit), amount, from, to}};
}

Days weekDays(QList<int> days)
{
    return Days{Days::DaysOfWeek{std::move(days)}};
}

Days monthDays(QList<int> days)
{
    return Days{Days::DaysOfMonth{std::move(days)}};
}

} // namespace

TEST(CronParse, FieldsSetsAndRestrictions)
{
    const auto weekdays = Cron::parse("*/15 9-17 * * 1-5");
    ASSERT_TRUE(weekdays);
    EXPECT_EQ(weekdays->minute, (std::set<int>{0, 15, 30, 45}));
    EXPECT_EQ(weekdays->hour, range(9, 17));
    EXPECT_EQ(weekdays->dayOfMonth, range(1, 31));
    EXPECT_EQ(weekdays->month, range(1, 12));
    EXPECT_EQ(weekdays->dayOfWeek, range(1, 5));
    EXPECT_FALSE(weekdays->isDayOfMonthRestricted);
    EXPECT_TRUE(weekdays->isDayOfWeekRestricted);
    EXPECT_FALSE(weekdays->timeZone);

    EXPECT_EQ(Cron::parse("0 0 * * 7")->dayOfWeek, (std::set<int>{0}));
    EXPECT_EQ(Cron::parse("0 0 * * 7"), Cron::parse("0 0 * * 0"));
    EXPECT_EQ(Cron::parse("0 0 * * 5-7")->dayOfWeek, (std::set<int>{0, 5, 6}));
    EXPECT_EQ(Cron::parse(" 0   9 *\t*  *\n"), Cron::parse("0 9 * * *"));
    // The flags read the text: a field that covers every value still restricts.
    EXPECT_TRUE(Cron::parse("0 9 1-31 * *")->isDayOfMonthRestricted);
    EXPECT_TRUE(Cron::parse("0 9 * * */1")->isDayOfWeekRestricted);
    EXPECT_EQ(Cron::parse("0 9 1-31 * *")->dayOfMonth, range(1, 31));
}

TEST(CronParse, FieldForms)
{
    const struct {
        const char* field;
        std::optional<std::set<int>> values;
    } cases[] = {
        {"10/20", std::set<int>{10, 30, 50}},
        {"/20", std::set<int>{0, 20, 40}},
        {"1,,2", range(0, 59)},
        {"1,", range(0, 59)},
        {"1-2-3", std::set<int>{1, 2}},
        {"05", std::set<int>{5}},
        {"+5", std::set<int>{5}},
        {"5.0", std::set<int>{5}},
        {"0-10/5", std::set<int>{0, 5, 10}},
        {"59", std::set<int>{59}},
        {"5.5", std::nullopt},
        {"x", std::nullopt},
        {"5-3", std::nullopt},
        {"*/0", std::nullopt},
        {"*/-5", std::nullopt},
        {"1/2/3", std::nullopt},
        {"70/5", std::nullopt},
        {"60", std::nullopt},
        {"-5", std::nullopt},
        {"1-", std::nullopt},
        {"5,x", std::nullopt},
        {"1e20", std::nullopt},
        {"inf", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Cron::parseField(QString::fromUtf8(c.field), 0, 59), c.values) << c.field;
}

TEST(CronParse, ZonesMacrosAndRejections)
{
    for (const char* text : {"CRON_TZ=UTC 30 8 * * *", "TZ=UTC 30 8 * * *"}) {
        const auto cron = Cron::parse(text);
        ASSERT_TRUE(cron) << text;
        EXPECT_EQ(cron->minute, (std::set<int>{30}));
        EXPECT_EQ(cron->hour, (std::set<int>{8}));
        EXPECT_EQ(cron->timeZone, QStringLiteral("UTC"));
    }
    EXPECT_EQ(Cron::parse("TZ=Europe/Berlin 0 9 * * *")->timeZone, QStringLiteral("Europe/Berlin"));
    EXPECT_EQ(Cron::parse("TZ=America/Argentina/Buenos_Aires 0 9 * * *")->timeZone,
              QStringLiteral("America/Argentina/Buenos_Aires"));
    EXPECT_EQ(Cron::parse("TZ=Etc/GMT+5 0 9 * * *")->timeZone, QStringLiteral("Etc/GMT+5"));
    EXPECT_EQ(Cron::parse("TZ=America/Port-au-Prince 0 9 * * *")->timeZone, QStringLiteral("America/Port-au-Prince"));
    EXPECT_EQ(Cron::parse("@DAILY"), Cron::parse("0 0 * * *"));
    const auto weekly = Cron::parse("TZ=UTC @weekly");
    ASSERT_TRUE(weekly);
    EXPECT_EQ(weekly->dayOfWeek, (std::set<int>{0}));
    EXPECT_EQ(weekly->timeZone, QStringLiteral("UTC"));

    for (const char* text : {"cron_tz=UTC 30 8 * * *", "TZ=Mars/Olympus 30 8 * * *", "TZ=UTC+05:00 0 9 * * *",
             "TZ=utc 0 9 * * *", "CRON_TZ=/UTC 0 9 * * *", "CRON_TZ=./UTC 0 9 * * *",
             "CRON_TZ=Europe//Berlin 0 9 * * *", "CRON_TZ=Europe/./Berlin 0 9 * * *", "TZ=Europe/Berlin/ 0 9 * * *",
             "TZ=../zoneinfo/UTC 0 9 * * *", "@reboot", "@every 5m", "60 * * * *", "* 24 * * *", "* * 0 * *", "* * * 13 *",
             "* * * * 8", "5-3 * * * *", "*/0 * * * *", "0 9 * * MON", "0 9 1 JAN *", "0 9 ? * *", "0 9 L * *",
             "0 9 * * 1#2", "0 9 * *", "0 9 * * * *", "", "every day"})
        EXPECT_FALSE(Cron::parse(text)) << text;
}

TEST(CronParse, IntervalsAndValidity)
{
    EXPECT_EQ(RS::parseEvery("@every 15m"), (RS::Every{15, "m"}));
    EXPECT_EQ(RS::parseEvery("@every 15 m"), (RS::Every{15, "m"}));
    EXPECT_EQ(RS::parseEvery("@EVERY 15M"), (RS::Every{15, "m"}));
    for (const char* text : {"@every 0m", "@every 1w", "@every 1.5h", "@every 99999999999999999999s", "@every m"})
        EXPECT_FALSE(RS::parseEvery(text)) << text;

    EXPECT_EQ(RS::normalize("  0\n 9\t\t* *  * "), QStringLiteral("0 9 * * *"));
    for (const char* text : {"@every 30s", "0 9 * * 1-5", " @every\n2h ", "TZ=UTC @daily"})
        EXPECT_TRUE(RS::isValid(text)) << text;
    for (const char* text : {"", "every day", "TZ=UTC @every 5m", "@every 0s"})
        EXPECT_FALSE(RS::isValid(text)) << text;
}

TEST(ScheduleShape, FromText)
{
    const struct {
        const char* text;
        std::optional<Shape> shape;
    } cases[] = {
        {"0 9 * * 1-5", Shape{Shape::Weekdays{{9, 0}}}},
        {"30 8 * * *", Shape{Shape::Daily{{8, 30}}}},
        {"15 * * * *", Shape{Shape::Hourly{15}}},
        {"0 9 * * 1", Shape{Shape::Weekly{1, {9, 0}}}},
        {"0 9 15 * *", Shape{Shape::Monthly{15, {9, 0}}}},
        {"0 9 * * 1,3", advanced(std::nullopt, weekDays({1, 3}), at(0, {9}))},
        {"0 9 1,15 * *", advanced(std::nullopt, monthDays({1, 15}), at(0, {9}))},
        {"0 9 * 1 *", advanced(QList<int>{1}, Days{}, at(0, {9}))},
        {"0 9 1 1 *", advanced(QList<int>{1}, monthDays({1}), at(0, {9}))},
        {"*/15 * * * *", advanced(std::nullopt, Days{}, every("minutes", 15, 0, 23))},
        {"*/15 9-17 * * 1-5", advanced(std::nullopt, weekDays({1, 2, 3, 4, 5}), every("minutes", 15, 9, 17))},
        {"0 */2 * * *", advanced(std::nullopt, Days{}, every("hours", 2, 0, 23))},
        {"0 9-17/3 * * *", advanced(std::nullopt, Days{}, every("hours", 3, 9, 15))},
        {"0 * * * 1-5", advanced(std::nullopt, weekDays({1, 2, 3, 4, 5}), every("hours", 1, 0, 23))},
        {"0 9-17 * * *", advanced(std::nullopt, Days{}, at(0, {9, 10, 11, 12, 13, 14, 15, 16, 17}))},
        {"@every 30m", Shape{Shape::Interval{30, "minutes"}}},
        {"@every 2h", Shape{Shape::Interval{2, "hours"}}},
        {"@every 3d", Shape{Shape::Interval{3, "days"}}},
        {"0 9 1 * 1", std::nullopt},
        {"5 * * * 1-5", std::nullopt},
        {"10,40 * * * *", std::nullopt},
        {"0,15 * * * *", std::nullopt},
        {"TZ=UTC 0 9 * * *", std::nullopt},
        {"@every 30s", std::nullopt},
        {"@every 0m", std::nullopt},
        {"nonsense", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Shape::parse(c.text), c.shape) << c.text;
}

TEST(ScheduleShape, WritesText)
{
    const struct {
        Shape shape;
        const char* text;
    } cases[] = {
        {Shape{Shape::Hourly{15}}, "15 * * * *"},
        {Shape{Shape::Daily{{8, 30}}}, "30 8 * * *"},
        {Shape{Shape::Weekdays{{9, 0}}}, "0 9 * * 1-5"},
        {Shape{Shape::Weekly{1, {9, 0}}}, "0 9 * * 1"},
        {Shape{Shape::Monthly{15, {9, 0}}}, "0 9 15 * *"},
        {Shape{Shape::Interval{30, "minutes"}}, "@every 30m"},
        {Shape{Shape::Interval{2, "hours"}}, "@every 2h"},
        {Shape{Shape::Interval{1, "days"}}, "@every 1d"},
        {Shape{Shape::Interval{5, "weeks"}}, "@every 5m"},
        {advanced(std::nullopt, Days{}, every("hours", 3, 9, 17)), "0 9-17/3 * * *"},
        {advanced(std::nullopt, Days{}, every("hours", 2, 0, 23)), "0 */2 * * *"},
        {advanced(std::nullopt, Days{}, every("hours", 1, 9, 17)), "0 9-17 * * *"},
        {advanced(std::nullopt, Days{}, every("minutes", 1, 0, 23)), "* * * * *"},
        {advanced(std::nullopt, Days{}, every("minutes", 15, 9, 17)), "*/15 9-17 * * *"},
        {advanced(std::nullopt, Days{}, at(30, {17, 9, 9})), "30 9,17 * * *"},
        {advanced(QList<int>{3, 1}, monthDays({1}), at(0, {8})), "0 8 1 1,3 *"},
        {advanced(QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, weekDays({0, 1, 2, 3, 4, 5, 6}), at(0, {8})),
            "0 8 * * *"},
        {advanced(std::nullopt, weekDays({5, 1}), at(0, {8})), "0 8 * * 1,5"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.shape.cron(), QString::fromUtf8(c.text)) << c.text;

    EXPECT_EQ(Shape::parse("0 9-17 * * *")->cron(), QStringLiteral("0 9,10,11,12,13,14,15,16,17 * * *"));
}

TEST(ScheduleShape, SwitchingKeepsTheTimeOfDay)
{
    const struct {
        const char* kind;
        const char* text;
    } fromNothing[] = {
        {"weekly", "0 8 * * 1"},
        {"monthly", "0 8 1 * *"},
        {"interval", "@every 30m"},
        {"advanced", "0 8 * * *"},
        {"custom", "0 8 * * *"},
        {"daily", "0 8 * * *"},
        {"weekdays", "0 8 * * 1-5"},
        {"hourly", "0 * * * *"},
    };
    for (const auto& c : fromNothing)
        EXPECT_EQ(Shape::switched(c.kind, std::nullopt).cron(), QString::fromUtf8(c.text)) << c.kind;

    EXPECT_EQ(Shape::switched("daily", Shape{Shape::Hourly{15}}), (Shape{Shape::Daily{{8, 15}}}));
    EXPECT_EQ(Shape::switched("weekly", Shape{Shape::Weekly{4, {7, 5}}}), (Shape{Shape::Weekly{4, {7, 5}}}));
    EXPECT_EQ(Shape::switched("weekly", Shape{Shape::Monthly{20, {7, 5}}}), (Shape{Shape::Weekly{1, {7, 5}}}));
    EXPECT_EQ(Shape::switched("interval", Shape{Shape::Interval{2, "hours"}}), (Shape{Shape::Interval{2, "hours"}}));
    EXPECT_EQ(Shape::switched("daily", advanced(std::nullopt, Days{}, at(45, {18, 6}))),
        (Shape{Shape::Daily{{18, 45}}}));
    EXPECT_EQ(Shape::switched("daily", advanced(std::nullopt, Days{}, every("hours", 2, 0, 23))),
        (Shape{Shape::Daily{{8, 0}}}));

    const struct {
        std::optional<Shape> current;
        Shape advanced;
    } toAdvanced[] = {
        {Shape{Shape::Hourly{0}}, advanced(std::nullopt, Days{}, every("hours", 1, 0, 23))},
        {Shape{Shape::Hourly{20}}, advanced(std::nullopt, Days{}, at(20, {8}))},
        {Shape{Shape::Daily{{9, 30}}}, advanced(std::nullopt, Days{}, at(30, {9}))},
        {Shape{Shape::Weekdays{{9, 30}}}, advanced(std::nullopt, weekDays({1, 2, 3, 4, 5}), at(30, {9}))},
        {Shape{Shape::Weekly{3, {9, 30}}}, advanced(std::nullopt, weekDays({3}), at(30, {9}))},
        {Shape{Shape::Monthly{12, {9, 30}}}, advanced(std::nullopt, monthDays({12}), at(30, {9}))},
        {Shape{Shape::Interval{15, "minutes"}}, advanced(std::nullopt, Days{}, every("minutes", 15, 0, 23))},
        {Shape{Shape::Interval{2, "days"}}, advanced(std::nullopt, Days{}, at(0, {8}))},
        {advanced(QList<int>{2}, monthDays({3}), at(5, {4})), advanced(QList<int>{2}, monthDays({3}), at(5, {4}))},
    };
    for (const auto& c : toAdvanced)
        EXPECT_EQ(Shape::asAdvanced(c.current), c.advanced) << c.advanced.cron().toStdString();
}

TEST(ScheduleShape, ChoiceListsAndListOperations)
{
    EXPECT_EQ(RS::intervalChoices("minutes", 7), (QList<qint64>{1, 2, 5, 7, 10, 15, 20, 30, 45}));
    EXPECT_EQ(RS::intervalChoices("hours", 2), (QList<qint64>{1, 2, 3, 4, 6, 8, 12}));
    EXPECT_EQ(RS::intervalChoices("weeks", 3), (QList<qint64>{3}));
    EXPECT_EQ(RS::minuteChoices(7).size(), 13);
    EXPECT_EQ(RS::minuteChoices(10).size(), 12);
    EXPECT_EQ(RS::minuteOfDayChoices(100).size(), 97);
    EXPECT_EQ(RS::quarterHours().size(), 96);
    EXPECT_EQ(RS::quarterHours().last(), (Time{23, 45}));

    EXPECT_EQ(RS::toggleDay({5, 1, 3}, 3), (QList<int>{5, 1}));
    EXPECT_EQ(RS::toggleDay({5, 1}, 3), (QList<int>{1, 3, 5}));
    EXPECT_EQ(RS::nextFreeHour(22, {23, 0}), 1);
    EXPECT_EQ(RS::nextFreeHour(5, {}), 6);
    QList<int> all;
    for (int h = 0; h < 24; ++h)
        all.append(h);
    EXPECT_EQ(RS::nextFreeHour(3, all), std::nullopt);
    all.removeAll(3);
    EXPECT_EQ(RS::nextFreeHour(3, all), 3);

    EXPECT_EQ(RS::commonStep({9, 13, 17}), 4);
    EXPECT_EQ(RS::commonStep({9}), std::nullopt);
    EXPECT_EQ(RS::commonStep({9, 9}), std::nullopt);
    EXPECT_EQ(RS::commonStep({1, 2, 4}), std::nullopt);
    EXPECT_EQ(RS::cronList({17, 9, 9}), QStringLiteral("9,17"));
}

} // namespace RoutineScheduleTests
