#include "app/shell/AfterFirstFrame.h"

#include "support/EventLoop.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace FirstFrameTests {

using namespace pelmar;

namespace {

// Notes its paints and the work run after the first frame, in order.
class FirstFrameWindow final : public QWidget {
public:
    QStringList events;

protected:
    void paintEvent(QPaintEvent*) override { events.append(QStringLiteral("paint")); }
};

} // namespace

TEST(AfterFirstFrame, RunsOnceBehindTheFirstPaint)
{
    FirstFrameWindow window;
    window.resize(80, 60);
    window.show();
    new AfterFirstFrame(window, [&window] { window.events.append(QStringLiteral("after")); });
    ASSERT_TRUE(test::waitUntil([&] { return window.events.contains(QStringLiteral("after")); }));
    ASSERT_FALSE(window.events.isEmpty());
    EXPECT_EQ(window.events.first(), QStringLiteral("paint"));
    window.update();
    test::drainEvents();
    EXPECT_EQ(window.events.count(QStringLiteral("after")), 1);

    // On a window already on screen it runs on the next turn, not at once.
    bool ran = false;
    new AfterFirstFrame(window, [&ran] { ran = true; });
    EXPECT_FALSE(ran);
    EXPECT_TRUE(test::waitUntil([&] { return ran; }));
}

} // namespace FirstFrameTests
