#include "Journey.h"

#include "app/chat/TranscriptView.h"
#include "app/state/SidebarState.h"

#include <string>

namespace ClicksJourneys {

using namespace pelmar;
using namespace pelmar::journey;
using namespace std::chrono_literals;

// A click, then the hand moves on at once, as a person's does: the click
// stays a click wherever the pointer goes next, even while the window
// manager holds the press a moment before it lets the window have it.
// Each in fresh sessions, as the window manager's first click is its
// slowest.
class ClickThenMoveOn : public Journey, public ::testing::WithParamInterface<int> {};

// The open chat's row as the session's first click, then another chat's.
TEST_P(ClickThenMoveOn, OnTheOpenChatsRowThenAnother)
{
    ASSERT_EQ(shownChat(), u"pelmar");
    clickChat(QStringLiteral("pelmar"));
    clickChat(QStringLiteral("bookkeeper"));
    EXPECT_FALSE(context().sidebar().dragging()) << "a click became a drag of its row";
    EXPECT_TRUE(waitFor([this] { return shownChat() == u"bookkeeper"; }, "the second chat shown"));
    EXPECT_EQ(context().sidebar().renamingAgent(), std::nullopt);
}

// "Jump to latest" in a chat scrolled back from its end.
TEST_P(ClickThenMoveOn, OnJumpToLatest)
{
    const std::optional<double> end = wheelCardsBack(4, 50);
    ASSERT_TRUE(end);
    TranscriptView* view = transcript();
    QWidget* button = view->toEndButton();
    ASSERT_TRUE(waitFor([&] { return button->isVisible(); }, "the button to the end"));
    // Its spring in ends before it takes clicks as a whole.
    advance(1s);
    input.click(*button);
    input.moveTo(*view->viewport(), QPoint(40, 40));
    EXPECT_TRUE(waitFor([&] { return view->pinned(); }, "the chat following its end again"));
    // The scroll springs on the demo's clock, drawn on the window's frames.
    EXPECT_TRUE(waitFor(
        [&] {
            advance(20ms);
            return view->scrollTop() >= *end - 1;
        },
        "the chat scrolled to its end"));
}

INSTANTIATE_TEST_SUITE_P(FreshSessions, ClickThenMoveOn, ::testing::Values(1, 2, 3),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return "session" + std::to_string(info.param);
                         });

} // namespace ClicksJourneys
