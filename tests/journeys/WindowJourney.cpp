#include "Journey.h"

#include "app/shell/AppRoot.h"
#include "app/shell/MainScreen.h"
#include "app/shell/MainWindow.h"
#include "app/sidebar/AgentList.h"
#include "app/signin/FirstRunScreen.h"
#include "app/signin/SignInScreen.h"
#include "app/state/DesktopSession.h"
#include "app/ui/Theme.h"

#include "support/EventLoop.h"

#include <QCoreApplication>
#include <QMap>

namespace WindowJourneys {

using namespace pelmar;
using namespace pelmar::journey;

// Dragging the window's corner narrower folds the sidebar to its rail of
// pictures; dragging it wide again unfolds it, as the window manager
// resizes the window under the pointer.
TEST_F(Journey, ANarrowWindowFoldsTheSidebarToItsRailAndAWideOneUnfoldsIt)
{
    ASSERT_FALSE(sidebarList().rail());
    const int wide = window().width();
    // The frame's bottom right grip, and a drag of it that ends once the
    // window manager has given the window its new size. Now and then the
    // window manager, busy, lets a press on its grip go by: as a person
    // would, the drag is tried again when nothing moved.
    auto corner = [this] { return window().frameGeometry().bottomRight() - QPoint(2, 2); };
    auto dragCorner = [&](int dx, const char* what) {
        const QPoint from = corner();
        const QPoint to = from + QPoint(dx, 0);
        for (int attempt = 0; attempt < 3 && corner() == from; ++attempt) {
            input.drag(from, to);
            test::waitUntil([&] { return corner() != from; }, 1000);
        }
        return waitFor([&] { return std::abs(corner().x() - to.x()) <= 2; }, what);
    };
    ASSERT_TRUE(dragCorner(640 - wide, "the window narrowed"));
    EXPECT_LT(window().width(), 700);
    EXPECT_TRUE(waitFor([this] { return sidebarList().rail(); }, "the sidebar on its rail"));

    ASSERT_TRUE(dragCorner(wide - window().width(), "the window widened"));
    EXPECT_EQ(window().width(), wide);
    EXPECT_TRUE(waitFor([this] { return !sidebarList().rail(); }, "the sidebar unfolded"));
}

// Ctrl with "=" and "-" zoom the window's look in tenths, Ctrl+0 puts it
// back; the sidebar's rows grow and shrink with it, the same at the same
// zoom.
TEST_F(Journey, ZoomKeysScaleTheWindowAndCtrlZeroResetsIt)
{
    const QString first = chats().first();
    auto rowHeight = [&] { return sidebarList().agentRect(first)->height(); };
    QMap<double, int> heights{{1.0, rowHeight()}};
    const struct {
        const char* key;
        double zoom;
    } steps[] = {{"equal", 1.1}, {"equal", 1.2}, {"minus", 1.1}, {"0", 1.0}, {"minus", 0.9}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.key);
        input.chord({"Control_L", step.key});
        EXPECT_DOUBLE_EQ(context().theme().zoom(), step.zoom);
        test::drainEvents();
        if (heights.contains(step.zoom))
            EXPECT_EQ(rowHeight(), heights.value(step.zoom)) << "zoom " << step.zoom;
        else
            heights.insert(step.zoom, rowHeight());
    }
    EXPECT_LT(heights.value(0.9), heights.value(1.0));
    EXPECT_LT(heights.value(1.0), heights.value(1.1));
    EXPECT_LT(heights.value(1.1), heights.value(1.2));
}

// The zoom keys work on every screen of the window, not only once signed
// in: on the sign-in screen, while setting up and in the first run.
TEST_F(Journey, ZoomKeysWorkOnTheSignInSettingUpAndFirstRunScreens)
{
    using Phase = DesktopSession::Phase;
    AppRoot& root = *static_cast<MainWindow&>(window()).root();
    const struct {
        Phase phase;
        const char* key;
        double zoom;
    } steps[] = {{Phase::signedOut, "equal", 1.1}, {Phase::settingUp, "equal", 1.2}, {Phase::firstRun, "minus", 1.1}};
    for (const auto& step : steps) {
        SCOPED_TRACE(int(step.phase));
        context().session().setPhase(step.phase);
        // The signed-in window left goes now, as it does between two turns
        // of the event loop (the journey runs inside one).
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_TRUE(window().findChildren<MainScreen*>().isEmpty()) << "no signed-in window behind";
        ASSERT_TRUE(waitFor(
            [&] {
                const bool first = step.phase == Phase::firstRun;
                return (first ? qobject_cast<FirstRunScreen*>(root.screen()) != nullptr
                              : qobject_cast<SignInScreen*>(root.screen()) != nullptr)
                    && root.screen()->isVisible();
            },
            "the phase's screen shown"));
        input.chord({"Control_L", step.key});
        EXPECT_DOUBLE_EQ(context().theme().zoom(), step.zoom);
    }
    input.chord({"Control_L", "0"});
    EXPECT_DOUBLE_EQ(context().theme().zoom(), 1.0);
}

} // namespace WindowJourneys
