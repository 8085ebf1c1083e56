#include "app/state/ChatControl.h"
#include "app/state/OverlayFlags.h"
#include "core/agents/Entry.h"
#include "core/base/Clock.h"

#include "support/EventLoop.h"
#include "support/TempDir.h"

#include <QFile>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace ChatControlTests {

using namespace pelmar;
using namespace std::chrono_literals;
using Match = ChatFind::Match;

struct ChatControlFixture : ::testing::Test {
    VirtualTime time;
    OverlayFlags flags;
    ChatControl control{time, &flags};

    void advance(std::chrono::milliseconds step)
    {
        time.advance(step);
        test::drainEvents();
    }
    // Timers still waiting end before the clock goes.
    void TearDown() override { advance(std::chrono::seconds(5)); }
};

TEST_F(ChatControlFixture, StartsAtItsInitialValues)
{
    EXPECT_EQ(control.composerHeight(), 44);
    EXPECT_EQ(control.bannerHeight(), 0);
    EXPECT_FALSE(control.jump());
    EXPECT_FALSE(control.lit());
    EXPECT_FALSE(control.overlayOpen());
    EXPECT_EQ(control.focusCount(), 0);
}

TEST_F(ChatControlFixture, SettersNotifyOnlyOnChangeButExchangeHoveredAlways)
{
    QSignalSpy height(&control, &ChatControl::composerHeightChanged);
    control.setComposerHeight(44);
    control.setComposerHeight(60);
    control.setComposerHeight(60);
    EXPECT_EQ(height.count(), 1);

    QSignalSpy hovered(&control, &ChatControl::hoveredChanged);
    Bubble bubble{.id = "m1", .text = "hi"};
    control.setHovered(bubble);
    control.setHovered(bubble);
    bubble.reactions = {"👍"};
    control.setHovered(bubble);
    EXPECT_EQ(hovered.count(), 2);

    QSignalSpy line(&control, &ChatControl::exchangeHoveredChanged);
    control.setExchangeHovered(ChatControl::Hovered{"a", "x"});
    control.setExchangeHovered(ChatControl::Hovered{"a", "x"});
    EXPECT_EQ(line.count(), 2);

    QSignalSpy findFocus(&control, &ChatControl::findFocusChanged);
    QSignalSpy findOpen(&control, &ChatControl::findOpenChanged);
    control.openFind();
    control.openFind();
    EXPECT_EQ(findOpen.count(), 1);
    EXPECT_EQ(findFocus.count(), 2);
    EXPECT_EQ(control.findFocus(), 2);
}

TEST_F(ChatControlFixture, OverlayFlagFollowsTheLastSetOfPeerOrCall)
{
    control.setExchangePeer(Party{"p", "Peer"});
    EXPECT_TRUE(flags.chatOverlayShown);
    control.setCallOpen(std::nullopt);
    EXPECT_TRUE(flags.chatOverlayShown) << "the exchange view still covers the chat";
    control.setExchangePeer(std::nullopt);
    EXPECT_FALSE(flags.chatOverlayShown);

    // Another pane's controller wrote the flag: an equal set writes it back.
    flags.chatOverlayShown = true;
    control.setCallOpen(std::nullopt);
    EXPECT_FALSE(flags.chatOverlayShown);

    control.openCall(CallOpen{"c1", {}, std::nullopt});
    EXPECT_TRUE(control.overlayOpen());
    EXPECT_TRUE(flags.chatOverlayShown);
}

TEST_F(ChatControlFixture, JumpLightsTheRowUntilASecondAfterTheLastJump)
{
    QSignalSpy jumps(&control, &ChatControl::jumpChanged);
    control.jumpTo("a");
    EXPECT_EQ(control.jump(), (ChatControl::Jump{"a", 1}));
    EXPECT_EQ(control.lit(), "a");

    advance(500ms);
    control.jumpTo("b");
    EXPECT_EQ(control.lit(), "b") << "the light moves at once";
    advance(600ms);
    EXPECT_EQ(control.lit(), "b") << "the first jump's timer finds a newer count";
    advance(400ms);
    EXPECT_FALSE(control.lit());

    // The same row again still counts as a new request.
    control.jumpTo("b");
    control.jumpTo("b");
    EXPECT_EQ(control.jump()->count, 4);
    EXPECT_EQ(jumps.count(), 4);
}

TEST_F(ChatControlFixture, JumpTimerOutlivingItsControllerDoesNothing)
{
    auto* doomed = new ChatControl(time, &flags);
    doomed->jumpTo("a");
    delete doomed;
    advance(2s);
    SUCCEED();
}

TEST_F(ChatControlFixture, FindChoiceIndexAndStepping)
{
    const QList<Match> five{{"a", 0}, {"a", 1}, {"b", 0}, {"c", 0}, {"d", 0}};
    EXPECT_EQ(control.findChoiceIndex({}), std::nullopt);
    control.setFindQuery("x");
    EXPECT_EQ(control.findChoiceIndex(five), 4) << "a fresh query starts at the last match";

    control.stepFind(1, five);
    EXPECT_EQ(control.findChoiceIndex(five), 0) << "from the last, +1 wraps to the first";
    EXPECT_EQ(control.reveal(), (ChatControl::Jump{"a", 1}));
    control.stepFind(-1, five);
    EXPECT_EQ(control.findChoiceIndex(five), 4);
    EXPECT_EQ(control.reveal(), (ChatControl::Jump{"d", 2}));

    // The chosen match went away: its stored index, or the last place.
    control.setFindChoice(ChatControl::FindChoice{"x", {"gone", 0}, 2});
    EXPECT_EQ(control.findChoiceIndex(five), 2);
    EXPECT_EQ(control.findChoiceIndex(five.mid(0, 2)), 1);

    // A choice under another query does not count.
    control.setFindQuery("y");
    EXPECT_EQ(control.findChoiceIndex(five), 4);

    const auto before = control.reveal();
    control.stepFind(1, {});
    EXPECT_EQ(control.reveal(), before);
}

TEST_F(ChatControlFixture, StartReplyOfAnUnknownEntryUsesTheMissingTexts)
{
    QSignalSpy focus(&control, &ChatControl::focusCountChanged);
    control.startReply(Bubble{.id = "nope", .text = "hello"}, {});
    ASSERT_TRUE(control.reply());
    EXPECT_EQ(control.reply()->id, "nope");
    EXPECT_EQ(control.reply()->line, "(deleted)");
    EXPECT_EQ(control.reply()->placeholder, "Reply…");
    EXPECT_EQ(focus.count(), 1);
}

TEST_F(ChatControlFixture, IncomingFilesStageUpToTheLimit)
{
    test::TempDir dir;
    QList<IncomingFile> files;
    for (int i = 0; i < 8; ++i) {
        const QString path = dir.filePath(QStringLiteral("f%1.txt").arg(i));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::number(i));
        files.append(IncomingFile{QUrl::fromLocalFile(path), {}, {}});
    }
    control.setStaged({StagedFile{"s", "held", "x"}});
    control.takeIncoming(files);
    EXPECT_EQ(control.reading(), 5);
    ASSERT_TRUE(test::waitUntil([&] { return control.staged().size() == 6; }));
    EXPECT_TRUE(control.attachNotice());
    EXPECT_EQ(control.reading(), 0);
    EXPECT_EQ(control.staged()[1].name, "f0.txt");
    EXPECT_EQ(control.staged()[5].data, "4");
}

} // namespace ChatControlTests
