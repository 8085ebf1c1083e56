#include "app/ui/OutsideClickCatcher.h"
#include "app/ui/WindowSpot.h"

#include "support/EventLoop.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>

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

} // namespace OutsideClickCatcherTests
