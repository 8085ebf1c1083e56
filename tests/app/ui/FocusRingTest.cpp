#include "app/ui/FocusRing.h"
#include "app/ui/MenuBlocks.h"

#include "app/AppHarness.h"
#include "support/EventLoop.h"

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace FocusRingTests {

using namespace pelmar;

// The ring's place in the window's coordinates.
QRect ringIn(const QWidget& window)
{
    QWidget* ring = FocusRing::instance()->ring();
    return ring && ring->isVisible() ? QRect(ring->mapTo(&window, QPoint()), ring->size()) : QRect();
}

QRect placeIn(const QWidget& window, const QWidget& widget)
{
    return QRect(widget.mapTo(&window, QPoint()), widget.size());
}

// Encloses `inner` with a few pixels to spare on each side, no more.
bool closelyAround(const QRect& ring, const QRect& inner)
{
    const QRect loose = inner.adjusted(-10, -10, 10, 10);
    return ring.contains(inner) && ring != inner && loose.contains(ring);
}

// A harness with the application's one ring, and a window of fields.
class FocusRingTest : public ::testing::Test {
protected:
    test::AppHarness h;
    std::unique_ptr<FocusRing> own =
        FocusRing::instance() ? nullptr : std::make_unique<FocusRing>(h.context->theme());
    QWidget window;

    QLineEdit* field(int y)
    {
        auto* made = new QLineEdit(&window);
        made->setGeometry(10, y, 200, 24);
        return made;
    }
    void show()
    {
        window.resize(300, 200);
        window.show();
        QApplication::setActiveWindow(&window);
    }
};

// A bare field drawn inside a capsule (its parent's, as a search line's, or
// a sibling's, as the message field's) wears the ring around the capsule and
// follows it as it grows; a field of its own wears it around itself.
TEST(FocusRing, AFieldInAFrameWearsTheRingAroundTheFrame)
{
    test::AppHarness h;
    std::unique_ptr<FocusRing> own;
    if (!FocusRing::instance())
        own = std::make_unique<FocusRing>(h.context->theme());
    for (const bool frameIsParent : {true, false}) {
        SCOPED_TRACE(frameIsParent ? "the frame holds the field" : "the frame lies under the field");
        QWidget window;
        window.resize(400, 240);
        auto* frame = new QWidget(&window);
        frame->setGeometry(20, 20, 300, 40);
        auto* field = new QLineEdit(frameIsParent ? frame : &window);
        field->setFrame(false);
        field->setGeometry(frameIsParent ? QRect(16, 10, 200, 20) : QRect(36, 30, 200, 20));
        FocusRing::ringAround(field, frame);
        auto* plain = new QLineEdit(&window);
        plain->setGeometry(20, 120, 200, 24);
        window.show();
        QApplication::setActiveWindow(&window);
        plain->setFocus(Qt::TabFocusReason);
        test::drainEvents();
        EXPECT_TRUE(closelyAround(ringIn(window), placeIn(window, *plain)));

        field->setFocus(Qt::TabFocusReason);
        test::drainEvents();
        EXPECT_TRUE(closelyAround(ringIn(window), placeIn(window, *frame))) << "around the frame";

        frame->setGeometry(20, 20, 300, 80);
        test::drainEvents();
        EXPECT_TRUE(closelyAround(ringIn(window), placeIn(window, *frame))) << "around the grown frame";
    }
}

// A control with the focus going out of sight makes Qt hand the focus on
// "by Tab": after a click that is no key of the person's, and the ring
// stays away until a key moves the focus.
TEST_F(FocusRingTest, FocusHandedOnFromAHiddenControlIsNoKeyboardMove)
{
    QLineEdit* first = field(10);
    QLineEdit* second = field(50);
    QLineEdit* third = field(90);
    show();
    QTest::mouseClick(first, Qt::LeftButton);
    test::drainEvents();
    ASSERT_TRUE(first->hasFocus());
    ASSERT_FALSE(FocusRing::instance()->keyboardMode());

    first->hide();
    test::drainEvents();
    EXPECT_TRUE(second->hasFocus()) << "Qt handed the focus on";
    EXPECT_FALSE(FocusRing::instance()->keyboardMode());
    EXPECT_EQ(FocusRing::instance()->target(), nullptr);

    QTest::keyClick(second, Qt::Key_Tab);
    test::drainEvents();
    EXPECT_TRUE(third->hasFocus());
    EXPECT_TRUE(FocusRing::instance()->keyboardMode());
    EXPECT_EQ(FocusRing::instance()->target(), third);
}

// A view that opens or closes at a key sets the focus on purpose (Return
// on the palette's Settings line lands on the first page): that is the
// keyboard's, and wears the ring. After a click the same move is not; nor
// does typing make it one.
TEST_F(FocusRingTest, FocusSetOnPurposeAfterAKeyThatActedIsTheKeyboards)
{
    QLineEdit* typed = field(10);
    QLineEdit* landing = field(50);
    show();
    const struct {
        const char* what;
        std::function<void()> act;
        bool ring;
    } cases[] = {
        {"a click, then the view's move", [&] { QTest::mouseClick(typed, Qt::LeftButton); }, false},
        {"a click and words typed", [&] {
             QTest::mouseClick(typed, Qt::LeftButton);
             QTest::keyClicks(typed, QStringLiteral("sett ings"));
         }, false},
        {"Return", [&] {
             QTest::mouseClick(typed, Qt::LeftButton);
             QTest::keyClick(typed, Qt::Key_Return);
         }, true},
        {"Escape", [&] {
             QTest::mouseClick(typed, Qt::LeftButton);
             QTest::keyClick(typed, Qt::Key_Escape);
         }, true},
        {"a shortcut", [&] {
             QTest::mouseClick(typed, Qt::LeftButton);
             QTest::keyClick(typed, Qt::Key_Comma, Qt::ControlModifier);
         }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.act();
        test::drainEvents();
        ASSERT_TRUE(typed->hasFocus());
        landing->setFocus(Qt::OtherFocusReason);
        test::drainEvents();
        EXPECT_EQ(FocusRing::instance()->keyboardMode(), c.ring);
        EXPECT_EQ(FocusRing::instance()->target(), c.ring ? landing : nullptr);
    }
}

// A menu opened by a key (Shift+F10, the Menu key, Return on a button)
// opens with its first item lit, passing over a disabled one and a
// separator, so one Return picks it; one opened by a click opens with none,
// and one opened by a key on an item lights that item.
TEST_F(FocusRingTest, AMenuOpenedByAKeyLightsItsFirstItem)
{
    QLineEdit* at = field(10);
    show();
    at->setFocus();
    test::drainEvents();
    for (const bool byKey : {true, false}) {
        SCOPED_TRACE(byKey ? "by a key" : "by a click");
        if (byKey)
            QTest::keyClick(at, Qt::Key_F10, Qt::ShiftModifier);
        else
            QTest::mouseClick(at, Qt::LeftButton);
        QMenu menu(&window);
        menu.addAction(QStringLiteral("Unavailable"))->setEnabled(false);
        menu.addSeparator();
        QAction* first = menu.addAction(QStringLiteral("Reply"));
        menu.addAction(QStringLiteral("Copy"));
        Menus::popup(&menu, window.mapToGlobal(QPoint(20, 20)));
        ASSERT_TRUE(test::waitUntil([&] { return menu.isVisible(); }, 5000));
        test::drainEvents();
        EXPECT_EQ(menu.activeAction(), byKey ? first : nullptr);
        if (byKey) {
            bool picked = false;
            QObject::connect(first, &QAction::triggered, [&] { picked = true; });
            QTest::keyClick(&menu, Qt::Key_Return);
            EXPECT_TRUE(picked);
        }
        menu.close();
        test::drainEvents();
    }
    // A first item that opens a submenu is lit and its submenu waits for
    // Right, so the keyboard stays in the menu that was asked for.
    {
        QTest::keyClick(at, Qt::Key_F10, Qt::ShiftModifier);
        QMenu menu(&window);
        QMenu* more = menu.addMenu(QStringLiteral("Weekly usage"));
        more->addAction(QStringLiteral("Usage"));
        menu.addAction(QStringLiteral("Settings"));
        Menus::popup(&menu, window.mapToGlobal(QPoint(20, 20)));
        ASSERT_TRUE(test::waitUntil([&] { return menu.isVisible(); }, 5000));
        test::drainEvents();
        QTest::qWait(100);
        EXPECT_EQ(menu.activeAction(), more->menuAction());
        EXPECT_FALSE(more->isVisible());
        EXPECT_EQ(QApplication::activePopupWidget(), &menu);
        QTest::keyClick(&menu, Qt::Key_Right);
        EXPECT_TRUE(test::waitUntil([&] { return more->isVisible(); }, 5000));
        menu.close();
        test::drainEvents();
    }
    // On an item: that item.
    QTest::keyClick(at, Qt::Key_Menu);
    QMenu menu(&window);
    menu.addAction(QStringLiteral("Reply"));
    QAction* chosen = menu.addAction(QStringLiteral("Copy"));
    Menus::popup(&menu, window.mapToGlobal(QPoint(20, 20)), chosen);
    ASSERT_TRUE(test::waitUntil([&] { return menu.isVisible(); }, 5000));
    test::drainEvents();
    EXPECT_EQ(menu.activeAction(), chosen);
    menu.close();
}

} // namespace FocusRingTests
