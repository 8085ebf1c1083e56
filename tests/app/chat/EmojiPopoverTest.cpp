/*
 * Drives the emoji popover through a real window, by typing, arrow keys and clicks, and checks
 * what is picked, drawn and told to a screen reader. A query goes from the search field through
 * EmojiPicker::sectionsFor into the grid's sections, and a cell is addressed by a pair of section
 * and index within it. A pick comes back through the callback given to EmojiPopover::present,
 * which appends to the fixture's list. ChatControl records which message holds the open menu, so
 * the tests also check that it is released on closing. Events are drained after a popup is
 * presented, before its widgets are looked up.
 */
#include "app/chat/private/EmojiPopover.h"
#include "app/shell/AppContext.h"
#include "app/state/ChatControl.h"
#include "app/ui/AccessibleList.h"
#include "app/ui/AccessibleRoles.h"
#include "app/ui/Announcer.h"
#include "app/ui/Theme.h"
#include "core/agents/EmojiCatalog.h"

#include "app/AppHarness.h"

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QTest>

#include <gtest/gtest.h>

namespace EmojiPopoverTests {

using namespace pelmar;

// Member order matters: control is built from app.time, so app has to come before it. The window
// is declared last and so is destroyed first, while the list and the control that a popup was
// given still exist.
struct EmojiFixture : ::testing::Test {
    test::AppHarness app;
    ChatControl control{app.time, nullptr};
    QStringList picked;
    QWidget window;

    void SetUp() override
    {
        window.resize(800, 600);
        window.show();
        test::drainEvents();
    }
    // Presents the popover for message "m1", anchored to a 20 by 20 rect, with `mine` as the
    // user's own reactions. The result is null when no popup came or it holds no picker, so
    // callers assert on it before use.
    EmojiPicker* present(const QSet<QString>& mine = {})
    {
        QWidget* popup = EmojiPopover::present(
            app.context->theme(), mine, [this](const QString& emoji) { picked.append(emoji); }, control,
            QStringLiteral("m1"), QRect(100, 100, 20, 20), &window);
        test::drainEvents();
        return popup ? popup->findChild<EmojiPicker*>() : nullptr;
    }
};

TEST_F(EmojiFixture, BlankQueriesShowTheCategoriesAndSearchesAreCappedOrEmpty)
{
    // The catalogue has to hold something, or first() below would read from an empty list.
    ASSERT_FALSE(EmojiCatalog::categories().isEmpty());
    const QList<EmojiPicker::Section> blank = EmojiPicker::sectionsFor(QStringLiteral("   "));
    ASSERT_EQ(blank.size(), EmojiCatalog::categories().size());
    EXPECT_EQ(blank.first().title, EmojiCatalog::categories().first().label);

    // "a" is in far more than 96 emoji's words.
    const QList<EmojiPicker::Section> many = EmojiPicker::sectionsFor(QStringLiteral("a"));
    // Asserted, not expected, because first() follows.
    ASSERT_EQ(many.size(), 1);
    EXPECT_EQ(many.first().title, "Results");
    EXPECT_EQ(many.first().emojis.size(), 96);

    // Spaces around a query make no difference: both calls must give equal sections, titles and
    // emojis alike.
    EXPECT_EQ(EmojiPicker::sectionsFor(QStringLiteral("  heart ")), EmojiPicker::sectionsFor(QStringLiteral("heart")));
    // No match gives no section at all, not a "Results" section with nothing in it.
    EXPECT_TRUE(EmojiPicker::sectionsFor(QStringLiteral("zzqxnothing")).isEmpty());
}

TEST_F(EmojiFixture, TheGridIsEightColumnsOf32WithGapsAndPadding)
{
    EmojiPicker* picker = present();
    ASSERT_TRUE(picker);
    const Look& look = app.context->theme().look();
    // 294 is the whole row: 12 of padding, eight cells of 32 (256), seven gaps of 2 (14) and 12 of
    // padding again.
    EXPECT_EQ(picker->width(), look.px(294));
    EmojiGrid* grid = picker->grid();
    const QRectF first = grid->cellRect(0, 0);
    const QRectF last = grid->cellRect(0, 7);
    EXPECT_DOUBLE_EQ(first.left(), look.pt(12));
    // The eighth cell ends at 12 + 256 + 14 = 282, which leaves the right padding of 12 within
    // 294.
    EXPECT_DOUBLE_EQ(last.right(), look.pt(12 + 8 * 32 + 7 * 2));
    // Index 8 is the first cell of the second row, one cell and one gap (32 + 2) further down.
    EXPECT_DOUBLE_EQ(grid->cellRect(0, 8).top() - first.top(), look.pt(34));
    EXPECT_EQ(grid->cellAt(first.center()), std::make_pair(qsizetype(0), qsizetype(0)));
    // One point past the first cell lies in the gap of two, which belongs to no cell, so a click
    // there has nothing to pick.
    EXPECT_FALSE(grid->cellAt(QPointF(first.right() + look.pt(1), first.center().y())));
}

// Of the chat's own ground, the popup is set off from it by an edge.
TEST_F(EmojiFixture, ThePopupStandsOutByAnEdge)
{
    EmojiPicker* picker = present();
    ASSERT_TRUE(picker);
    QWidget* popup = picker->window();
    const QImage shot = popup->grab().toImage();
    const int middle = shot.height() / 2;
    // Compares the outermost pixel at mid-height with one just inside the picker, first on the
    // left and then on the right.
    EXPECT_NE(shot.pixelColor(0, middle), shot.pixelColor(picker->x() + 2, middle));
    EXPECT_NE(shot.pixelColor(shot.width() - 1, middle), shot.pixelColor(picker->x() + 2, middle));
    // The picker's offset inside the popup is its margin, and the same margin must remain on the
    // far sides.
    EXPECT_EQ(popup->size(), picker->size() + 2 * QSize(picker->x(), picker->y()));
}

TEST_F(EmojiFixture, NoMatchSaysSoAndReturnDoesNothing)
{
    EmojiPicker* picker = present();
    ASSERT_TRUE(picker);
    QTest::keyClicks(picker->field(), QStringLiteral("zzqxnothing"));
    EXPECT_TRUE(picker->showsNoResults());
    QTest::keyClick(picker->field(), Qt::Key_Return);
    EXPECT_TRUE(picked.isEmpty());
    // A blank query: the categories, and Return picks nothing either.
    picker->field()->setText(QStringLiteral("  "));
    EXPECT_FALSE(picker->showsNoResults());
    QTest::keyClick(picker->field(), Qt::Key_Return);
    EXPECT_TRUE(picked.isEmpty());
}

TEST_F(EmojiFixture, ReturnPicksTheFirstShownAndClosesAndReleasesTheMenu)
{
    EmojiPicker* picker = present();
    ASSERT_TRUE(picker);
    // The popup may be deleted as it closes. A QPointer turns null then, so the check after Return
    // can accept a popup that is gone as well as one that is hidden.
    QPointer<QWidget> popup = picker->window();
    EXPECT_EQ(control.menuFor(), QString("m1"));
    QTest::keyClicks(picker->field(), QStringLiteral("heart"));
    // Read before Return, since the picker may not outlive the pick.
    const QString first = picker->sections().first().emojis.first().character;
    QTest::keyClick(picker->field(), Qt::Key_Return);
    test::drainEvents();
    EXPECT_EQ(picked, QStringList{first});
    EXPECT_TRUE(!popup || !popup->isVisible());
    EXPECT_FALSE(control.menuFor());
}

TEST_F(EmojiFixture, ClosingLeavesAnotherMessagesMenuInPlace)
{
    EmojiPicker* picker = present();
    ASSERT_TRUE(picker);
    // Another message takes the menu while this popup is still open. Closing may release the menu
    // only if it is still held for "m1"; clearing it regardless would shut the menu of "m2".
    control.setMenuFor(QStringLiteral("m2"));
    picker->window()->close();
    test::drainEvents();
    EXPECT_EQ(control.menuFor(), QString("m2"));
}

TEST_F(EmojiFixture, OwnReactionsAreFilledAndAClickPicksThatCell)
{
    const Emoji first = EmojiCatalog::categories().first().emojis.first();
    const Emoji second = EmojiCatalog::categories().first().emojis.at(1);
    // Only the first emoji is passed as the user's own, so its neighbour serves as the unfilled
    // case.
    EmojiPicker* picker = present({first.character});
    ASSERT_TRUE(picker);
    EmojiGrid* grid = picker->grid();
    EXPECT_TRUE(grid->isFilled(0, 0));
    EXPECT_FALSE(grid->isFilled(0, 1));
    EXPECT_EQ(EmojiGrid::cellLabel(second), "React with " + second.name);
    QTest::mouseClick(grid, Qt::LeftButton, {}, grid->cellRect(0, 1).center().toPoint());
    EXPECT_EQ(picked, QStringList{second.character});
}

// By keyboard: Down from the search field goes into the grid, on its first
// cell; the arrows walk the cells (a row down is eight on, and past a
// section's end into the next); the cell is the focused element to a
// screen reader; Return picks it. The picker's popup is one of the
// application's windows to assistive technology while it shows.
TEST_F(EmojiFixture, TheKeyboardWalksTheGridAndPicksAndThePopupIsInTheApplication)
{
    EmojiPicker* picker = present();
    ASSERT_TRUE(picker);
    EmojiGrid* grid = picker->grid();
    QTest::keyClick(picker->field(), Qt::Key_Down);
    ASSERT_EQ(QApplication::focusWidget(), grid);
    using Cell = std::pair<qsizetype, qsizetype>;
    EXPECT_EQ(grid->current(), Cell(0, 0));
    QTest::keyClick(grid, Qt::Key_Right);
    QTest::keyClick(grid, Qt::Key_Down);
    // Right goes to 1, then Down adds a row: 1 + 8 = 9, the cell straight below.
    EXPECT_EQ(grid->current(), Cell(0, 1 + EmojiPicker::columns));
    QTest::keyClick(grid, Qt::Key_Up);
    QTest::keyClick(grid, Qt::Key_Left);
    // Up returns to 1 and the first Left to 0; this second Left has nowhere to go and must stay on
    // 0.
    QTest::keyClick(grid, Qt::Key_Left);
    EXPECT_EQ(grid->current(), Cell(0, 0)) << "Left went before the first cell";
    const qsizetype firstCount = grid->sections().first().emojis.size();
    // One press more than the full rows, enough to leave the section from its first cell. With 20
    // emojis, 20 / 8 is 2, so three presses go 0, 8, 16 and then into the next section.
    for (qsizetype row = 0; row <= firstCount / EmojiPicker::columns; ++row)
        QTest::keyClick(grid, Qt::Key_Down);
    ASSERT_TRUE(grid->current());
    EXPECT_EQ(grid->current()->first, 1) << "Down stayed in the first section";

    // The accessible tree has two levels, sections and then their cells, so both are walked to
    // find a focused one.
    QAccessibleInterface* cells = QAccessible::queryAccessibleInterface(grid);
    bool focusedSeen = false;
    for (int s = 0; s < cells->childCount(); ++s)
        for (int c = 0; c < cells->child(s)->childCount(); ++c)
            focusedSeen = focusedSeen || cells->child(s)->child(c)->state().focused;
    EXPECT_TRUE(focusedSeen) << "no cell is the focused element";

    // Looked up before Return, while the grid is sure to exist.
    const QString expected = grid->sections()[grid->current()->first].emojis[grid->current()->second].character;
    QTest::keyClick(grid, Qt::Key_Return);
    EXPECT_EQ(picked, QStringList{expected});

    // A fresh popup is presented, because the one before has already had its pick.
    EmojiPicker* again = present();
    ASSERT_TRUE(again);
    QAccessibleInterface* application = QAccessible::queryAccessibleInterface(qApp);
    bool listed = false;
    for (int i = 0; i < application->childCount(); ++i)
        listed = listed || application->child(i)->object() == again->window();
    EXPECT_TRUE(listed) << "the picker's window is not one of the application's";
}

// Typing lights the first result: drawn, the selected element, its name
// said, so what Return in the field will pick is known. Tab goes on to the
// grid itself (no silent stop between) on that cell; the arrows carry the
// light and Space picks the lit cell. Back in the field the light is on
// the first result again, which Return picks. A blank query lights none.
TEST_F(EmojiFixture, TypingLightsTheFirstResultAndTabCarriesTheLightIntoTheGrid)
{
    using Cell = std::pair<qsizetype, qsizetype>;
    EmojiPicker* picker = present();
    ASSERT_TRUE(picker);
    EmojiGrid* grid = picker->grid();
    ASSERT_TRUE(picker->field()->hasFocus());
    EXPECT_FALSE(grid->showsLit()) << "a blank query lit a cell";

    QTest::keyClicks(picker->field(), QStringLiteral("heart"));
    test::drainEvents();
    // A copy, so the names and characters can still be compared after this popup has closed.
    const EmojiPicker::Section results = grid->sections().first();
    // The neighbour of the lit cell is used below, so one result would not be enough.
    ASSERT_GE(results.emojis.size(), 2);
    // Finds the element afresh by section id and emoji id at each call, so its state is read as it
    // is at that moment.
    auto element = [&](qsizetype index) {
        return AccessibleList::elementOf(grid, {results.id, results.emojis[index].id});
    };
    EXPECT_EQ(grid->current(), Cell(0, 0));
    ASSERT_TRUE(grid->showsLit());
    ASSERT_TRUE(element(0));
    EXPECT_TRUE(element(0)->state().selected);
    EXPECT_EQ(element(0)->text(QAccessible::Name), "React with " + results.emojis[0].name);
    // Only where typing left the light, not each result it passed.
    EXPECT_EQ(Announcer::lastSaid(grid), "React with " + results.emojis[0].name);
    // The lit cell is filled; its unlit neighbour shows the ground.
    const QImage drawn = grid->grab().toImage();
    // Samples a point 3 in from the cell's left side at mid-height. cellRect is in widget
    // coordinates while the grabbed image is in device pixels, hence the device pixel ratio.
    auto pixelIn = [&](qsizetype index) {
        const QRectF cell = grid->cellRect(0, index);
        return drawn.pixelColor(QPoint(int(cell.left()) + 3, int(cell.center().y())) * drawn.devicePixelRatio());
    };
    EXPECT_NE(pixelIn(0), pixelIn(1)) << "the lit cell is not drawn";

    QTest::keyClick(picker->field(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), grid)
        << "Tab went to " << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing");
    EXPECT_EQ(grid->current(), Cell(0, 0));
    QTest::keyClick(grid, Qt::Key_Right);
    EXPECT_TRUE(element(1)->state().focused);
    EXPECT_TRUE(element(1)->state().selected);
    EXPECT_FALSE(element(0)->state().selected) << "only the lit cell is the chosen one";
    QTest::keyClick(grid, Qt::Key_Space);
    EXPECT_EQ(picked, QStringList{results.emojis[1].character});

    picked.clear();
    // From here on the new popup is reached through `picker`; `grid` and `element` still refer to
    // the first one.
    picker = present();
    ASSERT_TRUE(picker);
    QTest::keyClicks(picker->field(), QStringLiteral("heart"));
    QTest::keyClick(picker->field(), Qt::Key_Tab);
    QTest::keyClick(picker->grid(), Qt::Key_Right);
    QTest::keyClick(picker->grid(), Qt::Key_Tab, Qt::ShiftModifier);
    ASSERT_TRUE(picker->field()->hasFocus());
    // Right had moved the light to cell 1. Going back to the field must reset it, or Return would
    // pick the second result.
    EXPECT_EQ(picker->grid()->current(), Cell(0, 0));
    QTest::keyClick(picker->field(), Qt::Key_Return);
    EXPECT_EQ(picked, QStringList{results.emojis[0].character});
}

} // namespace EmojiPopoverTests
