/*
 * Checks the small value types behind a live computer screen: the agent's pointer, the crash
 * limit, the clipboard bridge and the composer's tokens. Time is passed in as an argument, so the
 * time limits are tested with fixed moments and without waiting.
 */
#include "core/computer/AgentPointer.h"
#include "core/computer/ClipboardBridge.h"
#include "core/computer/ComposerChip.h"
#include "core/computer/ComputerScreen.h"
#include "core/computer/ScreenCrashes.h"

#include <gtest/gtest.h>

namespace LiveScreenTests {

using namespace pelmar;

namespace {

const QDateTime start = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000, Qt::UTC);

// The cast cuts to whole milliseconds, so 0.25 becomes 250 ms after the start.
QDateTime at(double seconds)
{
    return start.addMSecs(qint64(seconds * 1000));
}

} // namespace

TEST(AgentPointer, Decode)
{
    EXPECT_FALSE(AgentPointer::decode(JSON::object({{"x", 1}}), start));
    // Coordinates must be JSON numbers; numeric text is refused rather than converted.
    EXPECT_FALSE(AgentPointer::decode(JSON::object({{"x", "1"}, {"y", 2}}), start));
    EXPECT_FALSE(AgentPointer::decode(JSON::object({}), start));
    // A missing type is read as a move.
    EXPECT_EQ(AgentPointer::decode(JSON::object({{"x", 1}, {"y", 2}}), start), (AgentPointer{1, 2, "move", start}));
    EXPECT_EQ(AgentPointer::decode(JSON::object({{"x", 1}, {"y", 2}, {"type", "click"}}), start)->type, "click");
}

TEST(AgentPointer, Geometry)
{
    EXPECT_EQ((AgentPointer{640, 400, "move", start}).position(640, 400), QPointF(320, 200));
    // The scale grows more slowly than the width: from 300 to 900 the width triples, but the scale
    // rises 2.4 times.
    EXPECT_DOUBLE_EQ(AgentPointer::scale(300), 0.75);
    EXPECT_DOUBLE_EQ(AgentPointer::scale(640), 1.425);
    EXPECT_DOUBLE_EQ(AgentPointer::scale(900), 1.8);
    // The delay is what remains of 0.5: 0.2 leaves 0.3, and 0.7 is held at 0 instead of going
    // negative.
    EXPECT_DOUBLE_EQ(AgentPointer::clickDelay(0.2), 0.3);
    EXPECT_DOUBLE_EQ(AgentPointer::clickDelay(0.7), 0);
    EXPECT_EQ(ComputerScreen::hostKeys().value("KeyV"), 118);
}

TEST(ScreenCrashes, ReloadsThreeTimesAMinuteThenGivesUp)
{
    ScreenCrashes crashes;
    EXPECT_TRUE(crashes.record(at(0)));
    EXPECT_TRUE(crashes.record(at(10)));
    EXPECT_TRUE(crashes.record(at(20)));
    EXPECT_FALSE(crashes.record(at(30)));
    EXPECT_FALSE(crashes.record(at(500))) << "giving up lasts until a reset";
    crashes.reset();
    EXPECT_TRUE(crashes.record(at(501)));

    ScreenCrashes spaced;
    // A crash exactly 60 seconds old has left the window, so the second one counts alone.
    spaced.record(at(0));
    spaced.record(at(60));
    EXPECT_EQ(spaced.count, 1);
}

TEST(ClipboardBridge, NoEchoesAndNothingWhileTheViewIsNotInUse)
{
    ClipboardBridge bridge;
    // Text sent to the box is remembered, so its return from there is recognized as an echo.
    bridge.noteSentToBox("from here");
    EXPECT_FALSE(bridge.fromBox("from here", true));
    EXPECT_FALSE(bridge.fromBox("", true));
    EXPECT_EQ(bridge.fromBox("copied there", true), "copied there");
    EXPECT_FALSE(bridge.fromBox("copied there", true));

    // An agent copying on its own computer while nobody looks writes nothing.
    const ClipboardBridge before = bridge;
    EXPECT_FALSE(bridge.fromBox("secret-looking text", false));
    // Ignored text must not be remembered either, or the same copy would later be taken for an
    // echo.
    EXPECT_EQ(bridge, before);
}

TEST(ClipboardBridge, PasteGesturesCloserThanAFifthOfASecondAreOne)
{
    ClipboardBridge bridge;
    EXPECT_TRUE(bridge.allowGesture(at(0)));
    EXPECT_FALSE(bridge.allowGesture(at(0.1)));
    // The gap runs from the last accepted gesture: 0.25 is only 0.15 after the refused one, yet it
    // passes.
    EXPECT_TRUE(bridge.allowGesture(at(0.25)));
}

TEST(ComposerChip, Tokens)
{
    EXPECT_EQ((ComposerChip::Node{ComposerChip::PullRequest{42, std::nullopt, std::nullopt}}).token(), "#42");
    // The token shows the name, not the id.
    EXPECT_EQ((ComposerChip::Node{ComposerChip::Mention{"a1", "Researcher"}}).token(), "@Researcher");
    EXPECT_EQ((ComposerChip::Node{ComposerChip::Workflow{"w", "Deploy", std::nullopt, std::nullopt}}).token(), "@Deploy");
}

} // namespace LiveScreenTests
