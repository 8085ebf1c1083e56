#include "app/chat/private/EmojiPopover.h"
#include "app/shell/AppContext.h"
#include "app/state/ChatControl.h"
#include "app/ui/AccessibleRoles.h"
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
    ASSERT_FALSE(EmojiCatalog::categories().isEmpty());
    const QList<EmojiPicker::Section> blank = EmojiPicker::sectionsFor(QStringLiteral("   "));
    ASSERT_EQ(blank.size(), EmojiCatalog::categories().size());
    EXPECT_EQ(blank.first().title, EmojiCatalog::categories().first().label);

    // "a" is in far more than 96 emoji's words.
    const QList<EmojiPicker::Section> many = EmojiPicker::sectionsFor(QStringLiteral("a"));
    ASSERT_EQ(many.size(), 1);
    EXPECT_EQ(many.first().title, "Results");
    EXPECT_EQ(many.first().emojis.size(), 96);

    EXPECT_EQ(EmojiPicker::sectionsFor(QStringLiteral("  heart ")), EmojiPicker::sectionsFor(QStringLiteral("heart")));
    EXPECT_TRUE(EmojiPicker::sectionsFor(QStringLiteral("zzqxnothing")).isEmpty());
}

TEST_F(EmojiFixture, TheGridIsEightColumnsOf32WithGapsAndPadding)
{
    EmojiPicker* picker = present();
    ASSERT_TRUE(picker);
    const Look& look = app.context->theme().look();
    EXPECT_EQ(picker->width(), look.px(294));
    EmojiGrid* grid = picker->grid();
    const QRectF first = grid->cellRect(0, 0);
    const QRectF last = grid->cellRect(0, 7);
    EXPECT_DOUBLE_EQ(first.left(), look.pt(12));
    EXPECT_DOUBLE_EQ(last.right(), look.pt(12 + 8 * 32 + 7 * 2));
    EXPECT_DOUBLE_EQ(grid->cellRect(0, 8).top() - first.top(), look.pt(34));
    EXPECT_EQ(grid->cellAt(first.center()), std::make_pair(qsizetype(0), qsizetype(0)));
    EXPECT_FALSE(grid->cellAt(QPointF(first.right() + look.pt(1), first.center().y())));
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
    QPointer<QWidget> popup = picker->window();
    EXPECT_EQ(control.menuFor(), QString("m1"));
    QTest::keyClicks(picker->field(), QStringLiteral("heart"));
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
    control.setMenuFor(QStringLiteral("m2"));
    picker->window()->close();
    test::drainEvents();
    EXPECT_EQ(control.menuFor(), QString("m2"));
}

TEST_F(EmojiFixture, OwnReactionsAreFilledAndAClickPicksThatCell)
{
    const Emoji first = EmojiCatalog::categories().first().emojis.first();
    const Emoji second = EmojiCatalog::categories().first().emojis.at(1);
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
    EXPECT_EQ(grid->current(), Cell(0, 1 + EmojiPicker::columns));
    QTest::keyClick(grid, Qt::Key_Up);
    QTest::keyClick(grid, Qt::Key_Left);
    QTest::keyClick(grid, Qt::Key_Left);
    EXPECT_EQ(grid->current(), Cell(0, 0)) << "Left went before the first cell";
    const qsizetype firstCount = grid->sections().first().emojis.size();
    for (qsizetype row = 0; row <= firstCount / EmojiPicker::columns; ++row)
        QTest::keyClick(grid, Qt::Key_Down);
    ASSERT_TRUE(grid->current());
    EXPECT_EQ(grid->current()->first, 1) << "Down stayed in the first section";

    QAccessibleInterface* cells = QAccessible::queryAccessibleInterface(grid);
    bool focusedSeen = false;
    for (int s = 0; s < cells->childCount(); ++s)
        for (int c = 0; c < cells->child(s)->childCount(); ++c)
            focusedSeen = focusedSeen || cells->child(s)->child(c)->state().focused;
    EXPECT_TRUE(focusedSeen) << "no cell is the focused element";

    const QString expected = grid->sections()[grid->current()->first].emojis[grid->current()->second].character;
    QTest::keyClick(grid, Qt::Key_Return);
    EXPECT_EQ(picked, QStringList{expected});

    EmojiPicker* again = present();
    ASSERT_TRUE(again);
    QAccessibleInterface* application = QAccessible::queryAccessibleInterface(qApp);
    bool listed = false;
    for (int i = 0; i < application->childCount(); ++i)
        listed = listed || application->child(i)->object() == again->window();
    EXPECT_TRUE(listed) << "the picker's window is not one of the application's";
}

} // namespace EmojiPopoverTests
