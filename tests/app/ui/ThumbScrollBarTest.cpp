#include "app/shell/AppStyle.h"
#include "app/ui/ThumbScrollBar.h"

#include "support/EventLoop.h"
#include "support/PaintRegions.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

namespace ThumbScrollBarTests {

using namespace pelmar;

// A bar moved in small steps, as a glide moves it, repaints only the
// places its thumb leaves and takes, nothing when the thumb stays on its
// pixels, and the window shows what a whole paint of the bar shows: at the
// ends too, and after its range changes.
TEST(ThumbScrollBar, AMovedThumbRepaintsOnlyItsOldAndNewPlaces)
{
    AppStyle style;
    QWidget window;
    window.resize(40, 400);
    auto* bar = new ThumbScrollBar(Qt::Vertical, &window);
    bar->setStyle(&style);
    bar->setGeometry(10, 0, 20, 400);
    bar->setRange(0, 100000);
    bar->setPageStep(4000);
    bar->setValue(50000);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    test::drainEvents();

    auto showsAWholePaint = [&] {
        const QImage shown = QGuiApplication::primaryScreen()->grabWindow(window.winId()).toImage();
        const QImage whole = bar->grab().toImage().convertToFormat(shown.format());
        return !shown.isNull() && shown.copy(QRect(bar->pos() * shown.devicePixelRatio(), whole.size())) == whole;
    };
    const qint64 barArea = qint64(bar->width()) * bar->height();
    // How much of the bar a step may repaint.
    enum class Paints { nothing, thumb, anything };
    struct Step {
        const char* what;
        int value;
        Paints paints;
    };
    const Step steps[] = {
        {"a step smaller than a pixel of the thumb's way", 50010, Paints::nothing},
        {"another such step", 49990, Paints::nothing},
        {"a step of a few pixels", 52000, Paints::thumb},
        {"a long jump", 10000, Paints::thumb},
        {"the start", 0, Paints::anything},
        {"leaving the start", 3000, Paints::anything},
        {"the end", 100000, Paints::anything},
        {"leaving the end", 90000, Paints::anything},
    };
    for (const Step& step : steps) {
        test::PaintRegions painted(bar);
        bar->setValue(step.value);
        test::drainEvents();
        EXPECT_EQ(painted.painted.isEmpty(), step.paints == Paints::nothing) << step.what;
        if (step.paints == Paints::thumb) {
            EXPECT_LT(test::areaOf(painted.painted), barArea / 2) << step.what << ": the bar repainted whole";
        }
        EXPECT_TRUE(showsAWholePaint()) << step.what;
    }

    bar->setRange(0, 400000);
    test::drainEvents();
    bar->setValue(200000);
    test::drainEvents();
    EXPECT_TRUE(showsAWholePaint()) << "after the range grew";
}

} // namespace ThumbScrollBarTests
