#include "app/ui/FrameTicks.h"

#include <QEventLoop>
#include <QTimer>
#include <QVariantAnimation>
#include <QWidget>

#include <gtest/gtest.h>

namespace FrameTicksTests {

using namespace pelmar;

namespace {

// Counts the window's painting passes: each is one update request.
struct Passes : QObject {
    explicit Passes(QWidget& window) { window.installEventFilter(this); }
    int count = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        count += event->type() == QEvent::UpdateRequest ? 1 : 0;
        return false;
    }
};

void runFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

// A view's frames and a Qt animation running beside them (the activity
// line's fade) tick in one pass, so the window is painted once a frame,
// not once for each; a start inside the caller's own code gives no frame
// at once, and none comes after a stop.
TEST(FrameTicks, FramesComeInThePassOfTheApplicationsAnimationsAndStopWhenStopped)
{
    QWidget window;
    window.resize(200, 100);
    auto* moving = new QWidget(&window);
    moving->setGeometry(0, 0, 100, 100);
    auto* fading = new QWidget(&window);
    fading->setGeometry(100, 0, 100, 100);
    window.show();
    runFor(50);

    FrameTicks ticks;
    int frames = 0;
    QObject::connect(&ticks, &FrameTicks::frame, moving, [&] {
        ++frames;
        moving->update();
        // Starting again from a frame is harmless.
        ticks.start();
    });
    QVariantAnimation fade;
    fade.setStartValue(0.0);
    fade.setEndValue(1.0);
    fade.setDuration(1000);
    fade.setLoopCount(-1);
    QObject::connect(&fade, &QVariantAnimation::valueChanged, fading, [fading] { fading->update(); });

    Passes passes(window);
    fade.start();
    runFor(8);
    ticks.start();
    EXPECT_TRUE(ticks.isActive());
    EXPECT_EQ(frames, 0) << "a frame came inside start";
    runFor(300);
    EXPECT_GE(frames, 5);
    EXPECT_LE(passes.count, frames + 1) << passes.count << " painting passes for " << frames << " frames";

    ticks.stop();
    EXPECT_FALSE(ticks.isActive());
    const int stoppedAt = frames;
    runFor(100);
    EXPECT_EQ(frames, stoppedAt);
}

} // namespace FrameTicksTests
