#include "Journey.h"

#include "app/state/PaneState.h"

#include "support/Needs.h"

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

// Ctrl+Alt+B keeps to the B key's place on the keyboard: on a Dvorak
// layout, where that key types "x" and "b" lies where N is, the key in B's
// place opens and closes the side pane and the key that types "b" does not.
TEST_F(Journey, CtrlAltBTogglesThePaneFromTheBKeysPlaceOnADvorakLayout)
{
    const unsigned placeOfB = input.keycodeOf("b");
    ASSERT_NE(placeOfB, 0u);
    if (const QString failed = input.setLayout("us", "dvorak"); !failed.isEmpty()) {
        if (failed.contains("not installed"))
            PELMAR_NEEDS("setxkbmap (x11-xkb-utils)") << failed.toStdString();
        FAIL() << failed.toStdString();
    }
    ASSERT_EQ(input.keycodeOf("x"), placeOfB) << "Dvorak types x in B's place";
    ASSERT_NE(input.keycodeOf("b"), placeOfB);

    PaneState& pane = context().pane();
    const bool open = pane.isOpen();
    input.chord({"Control_L", "Alt_L", "b"});
    EXPECT_EQ(pane.isOpen(), open) << "the letter b in another place does nothing";
    input.chord({"Control_L", "Alt_L", "x"});
    EXPECT_EQ(pane.isOpen(), !open) << "the key in B's place toggles the pane";
    input.chord({"Control_L", "Alt_L", "x"});
    EXPECT_EQ(pane.isOpen(), open);
}

} // namespace KeysJourneys
