/*
 * Takes a journey from the filled-in `World` to a signed-in window, then gives it ways to wait and
 * to reach the window's parts. `SetUp` waits in stages, and the accessors rely on what it waited
 * for: `screen()` dereferences a cast that it has seen succeed. `waitFor` spends real time,
 * `advance` and `advanceUntil` move the demo's clock, and `keepRealTime` ties that clock to the
 * real one. Widgets are looked up afresh on each call, so the answers follow whichever chat is
 * shown.
 */
#include "Journey.h"

#include "XSession.h"

#include "app/chat/ChatPane.h"
#include "app/composer/Composer.h"
#include "app/composer/MessageField.h"
#include "app/shell/AppRoot.h"
#include "app/shell/MainScreen.h"
#include "app/shell/MainWindow.h"
#include "app/sidebar/AgentList.h"
#include "app/state/DesktopSession.h"
#include "app/state/SidebarState.h"
#include "core/base/Clock.h"
#include "core/store/AppStore.h"

#include "support/EventLoop.h"
#include "support/Needs.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QWindow>

namespace pelmar::journey {

World& world()
{
    static World shared;
    return shared;
}

void Journey::SetUp()
{
    World& w = world();
    if (!w.failure.isEmpty()) {
        if (w.session && !w.session->missing().isEmpty())
            PELMAR_NEEDS(w.session->missing().toStdString()) << w.failure.toStdString();
        FAIL() << "the X session did not start: " << w.failure.toStdString();
    }
    ASSERT_TRUE(w.window && w.context) << "the window was never shown";
    // The count lives in the process-wide `World`, so a second journey in the same process reaches
    // 2 and stops here.
    ASSERT_EQ(++w.journeysRun, 1) << "each journey needs a session of its own: run one at a time "
                                     "(ctest -R Journeys, or --gtest_filter=Suite.Name)";
    ASSERT_TRUE(input.isOpen()) << "the X server has no test extension";
    ASSERT_TRUE(waitFor([] { return world().window->windowHandle() && world().window->windowHandle()->isExposed(); },
                        "the window mapped", 20000));
    ASSERT_TRUE(waitFor([] { return QApplication::activeWindow() == world().window; }, "the window focused", 20000));
    input.setWindow(&window());
    ASSERT_TRUE(waitFor(
        [this] {
            return context().session().phase() == DesktopSession::Phase::signedIn && !roster().agents().isEmpty()
                && qobject_cast<MainScreen*>(static_cast<MainWindow&>(window()).root()->screen());
        },
        "the demo signed in with its roster", 20000));
    // The sidebar lays out its first frame.
    ASSERT_TRUE(waitFor([this] { return sidebarList().isVisible(); }, "the sidebar shown"));
}

AppStore& Journey::store() const
{
    return context().store();
}

AgentRoster& Journey::roster() const { return store(); }
ChatBook& Journey::chatBook() const { return store(); }
CallStore& Journey::calls() const { return store(); }
CardAnswers& Journey::cards() const { return store(); }
ComputerStore& Journey::computers() const { return store(); }
SidebarStore& Journey::pins() const { return store(); }

MainScreen& Journey::screen() const
{
    return *qobject_cast<MainScreen*>(static_cast<MainWindow&>(window()).root()->screen());
}

void Journey::advance(std::chrono::milliseconds step)
{
    EXPECT_FALSE(m_realTime) << "the journey keeps real time: it moves none of its own";
    // A journey on the real clock can't move it.
    Q_ASSERT(world().time);
    world().time->advance(step);
    // Handles what the new time woke before returning, so the caller can look at the result
    // straight away.
    test::drainEvents();
}

// `moved` is how many milliseconds since `since` started have already been passed on to the demo's
// clock; `moving` is set while a tick is passing some on.
struct Journey::RealTime {
    QTimer tick;
    QElapsedTimer since;
    qint64 moved = 0;
    bool moving = false;
};

// A second call changes nothing. The fixture owns the timer, so the ticking ends with the journey;
// the callback takes a raw pointer because a shared one would keep the struct alive from within
// itself.
void Journey::keepRealTime()
{
    if (m_realTime)
        return;
    auto real = std::make_shared<RealTime>();
    real->since.start();
    real->tick.setInterval(10);
    QObject::connect(&real->tick, &QTimer::timeout, [real = real.get()] {
        // What the clock wakes may run an event loop of its own (a question
        // asked): the time it sees moves on when that returns.
        if (real->moving)
            return;
        real->moving = true;
        const qint64 now = real->since.elapsed();
        // Passes on only what is new, so late ticks catch up: with 30 moved and 40 elapsed it
        // advances 10. If that runs a nested loop until 90, `moved` becomes 40 and a tick at 100
        // advances 60.
        world().time->advance(std::chrono::milliseconds(now - real->moved));
        real->moved = now;
        real->moving = false;
    });
    real->tick.start();
    m_realTime = std::move(real);
}

// A timeout records a failure but doesn't end the journey: callers that can't go on must check the
// answer.
bool Journey::waitFor(const std::function<bool()>& done, const char* what, int timeoutMs)
{
    const bool held = test::waitUntil(done, timeoutMs);
    EXPECT_TRUE(held) << "waited " << timeoutMs << " ms for " << what;
    return held;
}

// `done` is asked before each step, so a condition that already holds moves no time. The last step
// may overshoot: with a limit of 250 ms and steps of 100, time stops at 300. `step` must be above
// zero for the loop to end.
bool Journey::advanceUntil(const std::function<bool()>& done, const char* what, std::chrono::milliseconds limit,
                           std::chrono::milliseconds step)
{
    std::chrono::milliseconds passed{0};
    for (; passed < limit; passed += step) {
        if (done())
            return true;
        advance(step);
    }
    // What the demo's time doesn't drive (a worker thread, the X server)
    // may still be on its way on a busy machine: it gets real time too,
    // with the demo's time held at the limit.
    if (test::waitUntil(done, realTimeFloorMs))
        return true;
    ADD_FAILURE() << "waited " << limit.count() << " ms of the demo's time and " << realTimeFloorMs
                  << " ms of real time for " << what;
    return false;
}

AgentList& Journey::sidebarList() const
{
    auto* list = screen().sidebarColumn()->findChild<AgentList*>();
    Q_ASSERT(list);
    return *list;
}

ChatPane* Journey::chatPane() const
{
    // Hidden panes and those `underToLine` are passed over; the first one left is the answer, and
    // callers must expect null.
    for (ChatPane* pane : screen().centreColumn()->findChildren<ChatPane*>()) {
        if (pane->isVisible() && !pane->underToLine())
            return pane;
    }
    return nullptr;
}

QStringList Journey::chats() const
{
    return context().sidebar().shownSections(store(), store());
}

void Journey::clickChat(const QString& agentId)
{
    AgentList& list = sidebarList();
    const std::optional<QRect> row = list.agentRect(agentId);
    ASSERT_TRUE(row) << "no sidebar row for " << agentId.toStdString();
    // The click goes to the row's centre and nothing here scrolls the list, so that point has to
    // lie inside the viewport.
    ASSERT_TRUE(list.viewport()->rect().contains(row->center())) << agentId.toStdString() << " is scrolled away";
    input.click(*list.viewport(), row->center());
}

QString Journey::shownChat() const
{
    const ChatPane* pane = chatPane();
    return pane ? pane->agentId() : QString();
}

void Journey::openChat(const QString& agentId)
{
    clickChat(agentId);
    waitFor([&] { return shownChat() == agentId; }, "the clicked chat shown");
}

std::optional<double> Journey::wheelCardsBack(int notches, double past)
{
    openChat(QStringLiteral("cards"));
    TranscriptView* view = transcript();
    // The end is read only once the view is pinned there, since the distance scrolled is measured
    // from it: with an end of 1200 and `past` of 100, the wait lasts until the scroll top is below
    // 1100.
    if (!view || !waitFor([&] { return view->pinned(); }, "the chat at its end"))
        return std::nullopt;
    const double end = view->scrollTop();
    input.moveTo(*view->viewport());
    input.wheel(-notches);
    if (!waitFor([&] { return view->scrollTop() < end - past; }, "the chat scrolled back"))
        return std::nullopt;
    return end;
}

MessageField* Journey::composerField() const
{
    const ChatPane* pane = chatPane();
    const auto* composer = pane ? qobject_cast<Composer*>(pane->composer()) : nullptr;
    return composer ? composer->field() : nullptr;
}

TranscriptView* Journey::transcript() const
{
    const ChatPane* pane = chatPane();
    return pane ? pane->transcript() : nullptr;
}

} // namespace pelmar::journey
