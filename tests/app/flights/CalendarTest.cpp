#include "app/flights/private/DesktopCalendar.h"
#include "app/flights/private/DesktopDayRow.h"
#include "app/shell/AppContext.h"
#include "app/ui/Theme.h"

#include "app/AppHarness.h"
#include "support/EventLoop.h"

#include <QTest>

#include <gtest/gtest.h>

namespace CalendarTests {

using namespace pelmar;

QDateTime calendarAt(int y, int m, int d, int hour = 12, int minute = 0)
{
    return QDateTime(QDate(y, m, d), QTime(hour, minute));
}

// The birth range of a form drawn at `now`: 120 years back to now.
DayRange calendarBirth(const QDateTime& now)
{
    return {now.addYears(-120), now};
}

TEST(CalendarModelTest, GridCellsAndLeadingBlanks)
{
    // June 2026 starts on a Monday; February 2026 has 28 days from a Sunday;
    // August 2026 starts on a Saturday and has 31 days.
    struct Case {
        QDate month;
        Qt::DayOfWeek first;
        int blanks;
    };
    const Case cases[] = {
        {QDate(2026, 6, 1), Qt::Monday, 0},   {QDate(2026, 6, 1), Qt::Sunday, 1},
        {QDate(2026, 2, 1), Qt::Sunday, 0},   {QDate(2026, 2, 1), Qt::Monday, 6},
        {QDate(2026, 8, 1), Qt::Sunday, 6},   {QDate(2026, 8, 1), Qt::Saturday, 0},
    };
    const DayRange range{calendarAt(1900, 1, 1), calendarAt(2100, 1, 1)};
    for (const Case& c : cases) {
        DesktopCalendarModel model(range, c.month.addDays(9), c.first);
        EXPECT_EQ(model.month(), c.month);
        EXPECT_EQ(model.leadingBlanks(), c.blanks) << qPrintable(c.month.toString()) << " " << c.first;
        const QList<int> cells = model.cells();
        ASSERT_EQ(cells.size(), 42);
        EXPECT_EQ(cells[c.blanks], 1);
        EXPECT_EQ(cells.count(0), 42 - c.month.daysInMonth());
        EXPECT_EQ(*std::max_element(cells.begin(), cells.end()), c.month.daysInMonth());
    }
    // A 31-day month from the week's last day reaches the sixth row.
    DesktopCalendarModel august(range, QDate(2026, 8, 1), Qt::Sunday);
    EXPECT_EQ(august.cells()[41], 0);
    EXPECT_EQ(august.cells()[6 + 30], 31);

    EXPECT_EQ(DesktopCalendarModel::weekdayNames(QLocale(QLocale::English), Qt::Monday).first(),
              QLocale(QLocale::English).standaloneDayName(1, QLocale::ShortFormat));
    EXPECT_EQ(DesktopCalendarModel::weekdayNames(QLocale(QLocale::English), Qt::Sunday).first(),
              QLocale(QLocale::English).standaloneDayName(7, QLocale::ShortFormat));
}

TEST(CalendarModelTest, WholeDaysAgainstTheRange)
{
    const QDateTime now = calendarAt(2026, 3, 15, 9, 30);
    const DesktopCalendarModel birth(calendarBirth(now), now.date(), Qt::Monday);
    const DesktopCalendarModel expiry({now, now.addYears(20)}, now.date(), Qt::Monday);
    // Today is allowed at both ends, whatever the hour.
    EXPECT_TRUE(birth.dayAllowed(now.date()));
    EXPECT_TRUE(expiry.dayAllowed(now.date()));
    EXPECT_FALSE(birth.dayAllowed(now.date().addDays(1)));
    EXPECT_FALSE(expiry.dayAllowed(now.date().addDays(-1)));
    EXPECT_TRUE(birth.dayAllowed(QDate(1906, 3, 15)));
    EXPECT_FALSE(birth.dayAllowed(QDate(1906, 3, 14)));
    // In the current month "Next month" is off for the birth date and
    // "Previous month" for the expiry.
    EXPECT_FALSE(birth.stepEnabled(+1));
    EXPECT_TRUE(birth.stepEnabled(-1));
    EXPECT_FALSE(expiry.stepEnabled(-1));
    EXPECT_TRUE(expiry.stepEnabled(+1));
    EXPECT_TRUE(birth.monthAllowed(1906, 3));
    EXPECT_FALSE(birth.monthAllowed(1906, 2));
    EXPECT_FALSE(birth.monthAllowed(2026, 4));
    EXPECT_FALSE(birth.monthAllowed(2026, 13));
    EXPECT_EQ(birth.years().first(), 1906);
    EXPECT_EQ(birth.years().last(), 2026);
}

TEST(CalendarModelTest, JumpsKeepTheDayAndStayInRange)
{
    const QDateTime now = calendarAt(2026, 3, 15, 9, 30);
    DesktopCalendarModel birth(calendarBirth(now), QDate(1990, 1, 31), Qt::Monday);
    // 31 January becomes the last day of February, at noon.
    EXPECT_EQ(birth.jump(1992, 2, calendarAt(1990, 1, 31)), calendarAt(1992, 2, 29));
    EXPECT_EQ(birth.month(), QDate(1992, 2, 1));
    // A year whose shown month lies beyond the range: the day is pulled to
    // the nearer bound, the month still shows.
    EXPECT_EQ(birth.jump(2026, 6, calendarAt(1990, 6, 10)), now);
    EXPECT_EQ(birth.month(), QDate(2026, 6, 1));
    EXPECT_EQ(birth.jump(1906, 1, calendarAt(1990, 1, 10)), now.addYears(-120));
    // A month partly in range keeps the day when it is inside.
    EXPECT_EQ(birth.jump(2026, 3, calendarAt(1990, 1, 2)), calendarAt(2026, 3, 2));
    // A month that can't be built changes nothing.
    EXPECT_EQ(birth.jump(2026, 13, calendarAt(1990, 1, 2)), std::nullopt);
    EXPECT_EQ(birth.month(), QDate(2026, 3, 1));
}

// The birth-date row of a form over virtual time.
struct CalendarDayRowFixture : ::testing::Test {
    test::AppHarness app{false};
    QString text;
    int writes = 0;
    QDateTime now = calendarAt(2026, 3, 15, 9, 30);
    std::unique_ptr<DesktopDayRow> row;

    void SetUp() override
    {
        row = std::make_unique<DesktopDayRow>(
            app.context->theme(), QStringLiteral("Date of birth"), [this] { return text; },
            [this](const QString& written) {
                text = written;
                ++writes;
            });
        row->setRange(calendarBirth(now), now.addYears(-30), now.date());
        row->refresh();
        row->resize(560, 56);
        row->show();
    }
    void TearDown() override
    {
        if (row->popup())
            row->popup()->close();
        row.reset();
        test::drainEvents();
    }
};

TEST_F(CalendarDayRowFixture, EmptyOrUnreadableTextShowsChooseAndOpeningWritesTheStart)
{
    for (const QString& start : {QString(), QStringLiteral("1990-1-1")}) {
        text = start;
        writes = 0;
        row->refresh();
        EXPECT_EQ(row->buttonText(), "Choose") << qPrintable(start);
        QTest::mouseClick(row->button(), Qt::LeftButton);
        ASSERT_TRUE(row->isOpen());
        EXPECT_EQ(text, "1996-03-15");
        EXPECT_EQ(writes, 1);
        EXPECT_NE(row->buttonText(), "Choose");
        DesktopCalendar* calendar = row->calendar();
        ASSERT_TRUE(calendar);
        EXPECT_EQ(calendar->model().month(), QDate(1996, 3, 1));
        ASSERT_TRUE(calendar->day(15));
        EXPECT_TRUE(calendar->day(15)->isChosen());
        row->popup()->close();
        test::drainEvents();
    }
}

TEST_F(CalendarDayRowFixture, BirthCalendarOffersNoDayAfterToday)
{
    text = QStringLiteral("2026-03-01");
    row->refresh();
    row->open();
    DesktopCalendar* calendar = row->calendar();
    ASSERT_TRUE(calendar);
    EXPECT_EQ(calendar->titleText(), DesktopCalendarModel::monthTitle(QDate(2026, 3, 1)));
    EXPECT_FALSE(calendar->nextButton()->isEnabled());
    EXPECT_TRUE(calendar->previousButton()->isEnabled());
    EXPECT_TRUE(calendar->day(15)->isEnabled());
    EXPECT_TRUE(calendar->day(15)->isToday());
    EXPECT_EQ(calendar->day(15)->numberColour(), app.context->theme().look().systemBlue());
    EXPECT_FALSE(calendar->day(16)->isEnabled());
    // A click on a disabled day writes nothing; an allowed day writes and
    // the popup stays.
    QTest::mouseClick(calendar->day(20), Qt::LeftButton);
    EXPECT_EQ(text, "2026-03-01");
    QTest::mouseClick(calendar->day(3), Qt::LeftButton);
    EXPECT_EQ(text, "2026-03-03");
    EXPECT_TRUE(row->isOpen());
    EXPECT_TRUE(calendar->day(3)->isChosen());

    // Stepping back one month, then the lists.
    QTest::mouseClick(calendar->previousButton(), Qt::LeftButton);
    EXPECT_EQ(calendar->model().month(), QDate(2026, 2, 1));
    EXPECT_EQ(text, "2026-03-03");
    QTest::mouseClick(calendar->titleButton(), Qt::LeftButton);
    ASSERT_TRUE(calendar->isChoosing());
    EXPECT_FALSE(calendar->previousButton()->isVisible());
    EXPECT_TRUE(calendar->yearList()->row(1906));
    EXPECT_TRUE(calendar->yearList()->row(2026));
    EXPECT_FALSE(calendar->yearList()->row(2027));
    EXPECT_FALSE(calendar->monthList()->row(4)->isEnabled());
    // A year whose month lies outside the range pulls the day to its bound.
    text = QStringLiteral("1990-12-24");
    calendar->model().setMonth(QDate(1990, 12, 1));
    calendar->refresh();
    QTest::mouseClick(calendar->yearList()->row(2026), Qt::LeftButton);
    EXPECT_EQ(text, "2026-03-15");
    EXPECT_EQ(calendar->model().month(), QDate(2026, 12, 1));
    EXPECT_TRUE(calendar->isChoosing());
}

} // namespace CalendarTests
