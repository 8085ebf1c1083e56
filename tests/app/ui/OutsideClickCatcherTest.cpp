#include "app/ui/OutsideClickCatcher.h"
#include "app/ui/WindowSpot.h"

#include "support/EventLoop.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <memory>

namespace OutsideClickCatcherTests {

using namespace pelmar;
using namespace pelmar::test;

// A window with a floating panel, a button beside it and an excluded
// trigger; and a second window.
struct CatcherWindows {
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    QWidget* floating = new QWidget(window.get());
    QPushButton* beside = new QPushButton(window.get());
    QWidget* trigger = new QWidget(window.get());
    std::unique_ptr<QWidget> other = std::make_unique<QWidget>();
    int outside = 0;
    int clicked = 0;

    CatcherWindows()
    {
        window->resize(400, 300);
        floating->setGeometry(100, 100, 100, 100);
        beside->setGeometry(10, 10, 50, 30);
        trigger->setGeometry(300, 10, 40, 40);
        other->resize(100, 100);
        QObject::connect(beside, &QPushButton::clicked, [this] { ++clicked; });
        window->show();
        other->show();
        drainEvents();
    }
};

TEST(OutsideClickCatcher, OutsidePressesCloseAndPassOrAreSwallowed)
{
    CatcherWindows w;
    WindowSpot spot;
    spot.setView(w.trigger);
    EXPECT_EQ(spot.rectInWindow(), QRect(300, 10, 40, 40));
    auto* catcher = new OutsideClickCatcher(w.floating, [&w] { ++w.outside; });
    catcher->setExcluded([&spot] { return spot.rectInWindow(); });
    ASSERT_TRUE(catcher->isWatching());

    // On the panel, on the excluded trigger, in another window, of the
    // middle button: nothing.
    QTest::mouseClick(w.floating, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseClick(w.trigger, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseClick(w.other.get(), Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseClick(w.beside, Qt::MiddleButton, {}, QPoint(5, 5));
    EXPECT_EQ(w.outside, 0);

    // Outside: once per press, left or right, and the press still lands.
    QTest::mouseClick(w.beside, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mousePress(w.window.get(), Qt::RightButton, {}, QPoint(390, 290));
    EXPECT_EQ(w.outside, 2);
    EXPECT_EQ(w.clicked, 1);

    // Swallowing: the button under the pointer never hears of it.
    catcher->setSwallows(true);
    QTest::mouseClick(w.beside, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(w.outside, 3);
    EXPECT_EQ(w.clicked, 1);

    // A hidden panel stops watching; shown again, it watches again.
    w.floating->hide();
    EXPECT_FALSE(catcher->isWatching());
    QTest::mouseClick(w.beside, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(w.outside, 3);
    w.floating->show();
    EXPECT_TRUE(catcher->isWatching());

    // A spot whose widget went gives the empty rectangle.
    delete w.trigger;
    EXPECT_EQ(spot.rectInWindow(), QRect());
}

// Two layers over a window, each a backdrop holding a card: a press counts
// only on the backdrop it lands on, so the upper layer's card and dim keep
// the lower layer's card up; presses of every button may count.
TEST(OutsideClickCatcher, ABackdropHearsOnlyThePressesThatLandOnIt)
{
    QWidget window;
    window.resize(400, 300);
    auto* lower = new QWidget(&window);
    lower->setGeometry(window.rect());
    auto* lowerCard = new QWidget(lower);
    lowerCard->setGeometry(20, 20, 60, 60);
    auto* upper = new QWidget(&window);
    upper->setGeometry(0, 0, 400, 150);
    auto* upperCard = new QWidget(upper);
    upperCard->setGeometry(200, 20, 60, 60);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    int lowerOut = 0;
    int upperOut = 0;
    auto* lowerCatcher = new OutsideClickCatcher(lowerCard, [&] { ++lowerOut; }, true);
    lowerCatcher->setBackdrop(lower);
    lowerCatcher->setButtons(Qt::AllButtons);
    auto* upperCatcher = new OutsideClickCatcher(upperCard, [&] { ++upperOut; }, true);
    upperCatcher->setBackdrop(upper);
    QWindow* handle = window.windowHandle();

    // The upper card, then the upper dim over the lower card.
    QTest::mouseClick(handle, Qt::LeftButton, {}, QPoint(210, 30));
    QTest::mouseClick(handle, Qt::LeftButton, {}, QPoint(30, 30));
    EXPECT_EQ(upperOut, 1);
    EXPECT_EQ(lowerOut, 0);
    // Below the upper layer: the lower dim, of any button; the upper one
    // hears only left and right.
    QTest::mouseClick(handle, Qt::LeftButton, {}, QPoint(300, 250));
    QTest::mouseClick(handle, Qt::MiddleButton, {}, QPoint(300, 250));
    QTest::mouseClick(handle, Qt::MiddleButton, {}, QPoint(100, 100));
    EXPECT_EQ(lowerOut, 2);
    EXPECT_EQ(upperOut, 1);
    // A press sent to the backdrop widget itself counts as well.
    QTest::mouseClick(lower, Qt::LeftButton, {}, QPoint(300, 250));
    EXPECT_EQ(lowerOut, 3);
}

// A sheet that is a window of its own blocks its parent's window while it
// shows: a press there closes it, and no press, release, key or wheel turn
// reaches that window; hidden, it lets them through again.
TEST(OutsideClickCatcher, ASheetWindowBlocksTheWindowBelow)
{
    QWidget window;
    window.resize(300, 200);
    auto* button = new QPushButton("Beneath", &window);
    button->setGeometry(10, 10, 100, 30);
    auto* field = new QLineEdit(&window);
    field->setGeometry(10, 60, 100, 30);
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    field->setFocus();
    QWindow* below = window.windowHandle();
    QTest::keyClick(below, Qt::Key_A);
    ASSERT_EQ(field->text(), "a");
    auto* sheet = new QWidget(&window, Qt::Dialog);
    sheet->resize(100, 80);
    int presses = 0;
    auto* block = new OutsideClickCatcher(sheet, [&] { ++presses; }, true);
    block->setBlocksWindowBelow(true);
    EXPECT_FALSE(block->isWatching());
    sheet->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
    ASSERT_TRUE(block->isWatching());

    QTest::mouseClick(below, Qt::LeftButton, {}, QPoint(50, 25));
    QTest::mouseClick(below, Qt::RightButton, {}, QPoint(50, 25));
    QTest::mouseClick(below, Qt::MiddleButton, {}, QPoint(50, 25));
    EXPECT_EQ(presses, 2);
    EXPECT_EQ(clicks, 0);
    QTest::keyClick(below, Qt::Key_A);
    EXPECT_EQ(field->text(), "a");
    // Presses on the sheet are its own.
    QTest::mouseClick(sheet->windowHandle(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(presses, 2);

    sheet->hide();
    EXPECT_FALSE(block->isWatching());
    QTest::mouseClick(below, Qt::LeftButton, {}, QPoint(50, 25));
    EXPECT_EQ(presses, 2);
    EXPECT_EQ(clicks, 1);
    field->setFocus(); // the click gave the button the keyboard
    QTest::keyClick(below, Qt::Key_B);
    EXPECT_EQ(field->text(), "ab");
}

} // namespace OutsideClickCatcherTests
