#include "Journey.h"

#include <QApplication>

namespace KeysJourneys {

using namespace pelmar;
using namespace pelmar::journey;

// Ctrl+Tab straight after a click on a chat: the first switch replaces the
// chat pane that holds the keyboard (its composer) while the key is still
// on its way, and the next keys must still find a living window. Run in
// three fresh sessions, as the fault showed within a few rounds in most.
class CtrlTabAfterAClick : public Journey, public ::testing::WithParamInterface<int> {};

TEST_P(CtrlTabAfterAClick, StepsThroughTheChatsEachWay)
{
    const QStringList order = chats();
    ASSERT_GE(order.size(), 3);
    const qsizetype n = order.size();
    for (int round = 0; round < 5; ++round) {
        const QString clicked = order.at(round % 2);
        clickChat(clicked);
        ASSERT_TRUE(waitFor([&] { return shownChat() == clicked; }, "the clicked chat"));
        qsizetype at = order.indexOf(clicked);
        for (const int step : {1, 1, -1, -1}) {
            if (step > 0)
                input.chord({"Control_L", "Tab"});
            else
                input.chord({"Control_L", "Shift_L", "Tab"});
            at = ((at + step) % n + n) % n;
            EXPECT_EQ(shownChat(), order.at(at)) << "round " << round << ", step " << step;
        }
        EXPECT_EQ(shownChat(), clicked) << "two steps on and two back";
    }
    EXPECT_EQ(QApplication::activeWindow(), &window());
}

INSTANTIATE_TEST_SUITE_P(FreshSessions, CtrlTabAfterAClick, ::testing::Values(1, 2, 3),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return "session" + std::to_string(info.param);
                         });

} // namespace KeysJourneys
