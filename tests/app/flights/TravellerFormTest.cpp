/*
 * Drives one traveller's form through its widgets and checks what it shows and what it writes
 * back. The fixture holds the traveller: the group reads it through one callback and hands back a
 * whole changed traveller through another. Tests either change the fixture's traveller and call
 * refresh() to see it on screen, or act on the widgets and then look at the traveller and the
 * write count. make() has to run before the group is used, since it builds the group. The last
 * test drives the add row alone.
 */
#include "app/flights/private/DesktopAddRow.h"
#include "app/flights/private/DesktopDayRow.h"
#include "app/flights/private/DesktopTravellerGroup.h"
#include "app/kit/DesktopCountryName.h"
#include "app/shell/AppContext.h"
#include "app/ui/Theme.h"

#include "app/AppHarness.h"
#include "support/EventLoop.h"

#include <QLabel>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

namespace TravellerFormTests {

using namespace pelmar;

// One traveller's group over a traveller kept here, counting the writes.
struct TravellerFormFixture : ::testing::Test {
    test::AppHarness app{false};
    Traveller traveller = Traveller::blank(QStringLiteral("pas_1"));
    int writes = 0;
    // Declared after the app and the traveller its callbacks reach, so it would be destroyed
    // before them; TearDown() resets it earlier still.
    std::unique_ptr<DesktopTravellerGroup> group;

    // A traveller set before this call is in the first drawing; one changed later needs refresh().
    void make(bool passportNeeded)
    {
        group = std::make_unique<DesktopTravellerGroup>(
            app.context->theme(), QStringLiteral("Adult"), passportNeeded, [this] { return traveller; },
            [this](const Traveller& written) {
                traveller = written;
                ++writes;
            },
            [this] { return app.time.now(); });
        group->resize(576, group->sizeHint().height());
        // fields() and chooses() count by isVisible(), which is false for every child until the
        // group itself is shown.
        group->show();
        test::drainEvents();
    }
    void TearDown() override
    {
        // Reset before the events are drained, so what the group leaves in the queue runs while
        // the app still exists.
        group.reset();
        test::drainEvents();
    }

    // Hidden line edits are left out, so the count tells which rows are open: four without the
    // passport, five with it.
    QList<QLineEdit*> fields() const
    {
        QList<QLineEdit*> shown;
        for (QLineEdit* field : group->findChildren<QLineEdit*>()) {
            if (field->isVisible())
                shown.append(field);
        }
        return shown;
    }
    // The rows that show "Choose" now: the menus and the date rows.
    int chooses() const
    {
        int count = 0;
        for (SettingsMenu* menu : group->findChildren<SettingsMenu*>())
            count += menu->isVisible() && menu->faceText() == "Choose";
        for (DesktopDayRow* row : group->findChildren<DesktopDayRow*>())
            count += row->isVisible() && row->buttonText() == "Choose";
        return count;
    }
};

TEST_F(TravellerFormFixture, EmptyTravellerShowsPromptsAndAddPassport)
{
    make(false);
    const QList<QLineEdit*> shown = fields();
    ASSERT_EQ(shown.size(), 4);
    for (QLineEdit* field : shown) {
        EXPECT_TRUE(field->text().isEmpty());
        EXPECT_EQ(field->placeholderText(), "Required");
    }
    // Title, gender and date of birth; the other two come with the passport rows.
    EXPECT_EQ(chooses(), 3);
    ASSERT_TRUE(group->addPassportRow());
    EXPECT_TRUE(group->addPassportRow()->isVisible());
    // The passport widgets don't exist until their rows open, so their accessors give null before
    // that.
    EXPECT_FALSE(group->countryMenu());
    // The name rows come before the title.
    EXPECT_LT(group->familyNameRow()->y(), group->titleMenu()->y());

    // Passport values wait in the traveller until the rows open.
    traveller.passportNumber = QStringLiteral("X123");
    // A passport number alone doesn't open the rows: the refresh leaves four fields.
    group->refresh();
    EXPECT_EQ(fields().size(), 4);
    QTest::mouseClick(group->addPassportRow(), Qt::LeftButton);
    test::drainEvents();
    EXPECT_TRUE(group->showsPassport());
    EXPECT_FALSE(group->addPassportRow());
    ASSERT_TRUE(group->passportNumberRow());
    EXPECT_EQ(group->passportNumberRow()->field()->text(), "X123");
    // Opening the rows and filling them from the traveller is no edit, so nothing is written.
    EXPECT_EQ(writes, 0);
}

TEST_F(TravellerFormFixture, PassportNeededShowsItsRowsFromTheStart)
{
    make(true);
    EXPECT_FALSE(group->addPassportRow());
    EXPECT_EQ(fields().size(), 5);
    EXPECT_EQ(group->passportNumberRow()->field()->placeholderText(), "Required");
    // Title, gender, both dates and the country.
    EXPECT_EQ(chooses(), 5);
}

TEST_F(TravellerFormFixture, EditsWriteTheWholeTravellerOnce)
{
    make(true);
    // Five keys make five writes, one for each change of the text, and the spaces at both ends are
    // kept as typed.
    QTest::keyClicks(group->givenNameRow()->field(), " Ann ");
    EXPECT_EQ(traveller.givenName, " Ann ");
    EXPECT_EQ(writes, 5);

    writes = 0;
    // The menu reports a pick as the raw text of the title, and the group turns it back into the
    // enum value. The name typed before must survive, as each write carries the whole traveller.
    Q_EMIT group->titleMenu()->picked(Traveller::rawValue(Traveller::Title::Ms));
    EXPECT_EQ(traveller.title, Traveller::Title::Ms);
    EXPECT_EQ(traveller.givenName, " Ann ");
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(group->titleMenu()->faceText(), "Ms");
    // The title already set: its menu entry makes no pick, so no write.
    std::unique_ptr<QMenu> menu(group->titleMenu()->buildMenu(nullptr));
    for (QAction* action : menu->actions()) {
        if (action->text() == "Ms")
            action->trigger();
    }
    EXPECT_EQ(writes, 1);
    for (QAction* action : menu->actions()) {
        if (action->text() == "Dr")
            action->trigger();
    }
    EXPECT_EQ(traveller.title, Traveller::Title::Dr);
    EXPECT_EQ(writes, 2);

    Q_EMIT group->countryMenu()->picked(QStringLiteral("GB"));
    EXPECT_EQ(traveller.passportCountry, "GB");
    EXPECT_EQ(group->countryMenu()->faceText(), DesktopCountryName::nameOf("GB"));
}

TEST_F(TravellerFormFixture, UnknownCountryCodeShowsAnEmptyName)
{
    // The lookup minds the case: "us" is set but names no country, so the face is empty and not
    // "Choose", while "US" finds its name.
    traveller.passportCountry = QStringLiteral("us");
    make(true);
    EXPECT_EQ(group->countryMenu()->faceText(), "");
    traveller.passportCountry = QStringLiteral("US");
    group->refresh();
    EXPECT_EQ(group->countryMenu()->faceText(), "United States");
}

TEST_F(TravellerFormFixture, ProblemShowsUnderTheCardAndDateRangesFollowTheClock)
{
    make(false);
    EXPECT_FALSE(group->footerShown());
    group->setProblem(QStringLiteral("Write the first name as on the ID."));
    EXPECT_TRUE(group->footerShown());
    EXPECT_EQ(group->footerLabel()->text(), "Write the first name as on the ID.");
    // An empty problem hides the footer again.
    group->setProblem(std::nullopt);
    EXPECT_FALSE(group->footerShown());

    // Two days on, nothing drawn again meanwhile.
    const QDate before = group->bornRow()->range().upper.date();
    // The range is worked out from the clock callback when asked for, not kept from make(). With a
    // clock at 15 March the upper bound moves to the 17th, and the lower one to the 17th 120 years
    // earlier.
    app.time.advance(std::chrono::hours(48));
    EXPECT_EQ(group->bornRow()->range().upper.date(), before.addDays(2));
    EXPECT_EQ(group->bornRow()->range().lower.date(), before.addDays(2).addYears(-120));
}

TEST(AddRowTest, HoverFillsAndClicksRun)
{
    test::AppHarness app{false};
    DesktopAddRow row(app.context->theme(), QStringLiteral("Add passport"));
    int clicks = 0;
    QObject::connect(&row, &QAbstractButton::clicked, [&] { ++clicks; });
    row.resize(560, row.sizeHint().height());
    row.show();
    EXPECT_GE(row.height(), app.context->theme().look().px(56));
    // Enter and leave are sent by hand, so the hover state doesn't depend on where the real
    // pointer is.
    QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
    QApplication::sendEvent(&row, &enter);
    EXPECT_TRUE(row.isHovering());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&row, &leave);
    EXPECT_FALSE(row.isHovering());
    QTest::mouseClick(&row, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
}

} // namespace TravellerFormTests
