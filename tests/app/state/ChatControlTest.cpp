/*
 * Exercises the chat's controller from two sides. The fixture cases call one ChatControl on
 * virtual time and read back its values and signals; there the clock moves only through advance(),
 * which also drains the event loop, so what a timer did can be checked on the next line. The relay
 * cases build an AppHarness, change its store and compare what the control or its feed passed on
 * with what test::Heard recorded from the store itself. They compare against that record and not a
 * fixed number, since one change may be told more than once.
 */
#include "app/shell/ChatParts.h"
#include "app/state/ChatControl.h"
#include "app/AppHarness.h"
#include "app/chat/ChatTestData.h"
#include "app/chat/TranscriptView.h"
#include "app/state/ChatFeed.h"
#include "app/state/OverlayFlags.h"
#include "core/agents/Entry.h"
#include "core/base/Clock.h"
#include "core/base/Detach.h"
#include "core/store/AppStore.h"

#include "support/EventLoop.h"
#include "support/Heard.h"
#include "support/TempDir.h"
#include "app/shell/RowKinds.h"

#include <QFile>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace ChatControlTests {

using namespace pelmar;
using namespace std::chrono_literals;
using Match = ChatFind::Match;

// Members are destroyed in reverse order, so the control goes before the clock and the flags it
// was given. Keep it declared last.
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
    // The setter case below relies on this 44: setting it again has to count as no change.
    EXPECT_EQ(control.composerHeight(), 44);
    EXPECT_EQ(control.bannerHeight(), 0);
    EXPECT_FALSE(control.jump());
    EXPECT_FALSE(control.lit());
    EXPECT_FALSE(control.overlayOpen());
    EXPECT_EQ(control.focusCount(), 0);
}

TEST_F(ChatControlFixture, SettersNotifyOnlyOnChangeButExchangeHoveredAlways)
{
    // Of the three sets only the first 60 differs from the held value: 44 is the initial height
    // and the second 60 repeats the first, hence one signal.
    QSignalSpy height(&control, &ChatControl::composerHeightChanged);
    control.setComposerHeight(44);
    control.setComposerHeight(60);
    control.setComposerHeight(60);
    EXPECT_EQ(height.count(), 1);

    QSignalSpy hovered(&control, &ChatControl::hoveredChanged);
    Bubble bubble{.id = "m1", .text = "hi"};
    control.setHovered(bubble);
    control.setHovered(bubble);
    // The id stays the same, but a new reaction makes the bubble a different value, so three sets
    // give two signals.
    bubble.reactions = {"👍"};
    control.setHovered(bubble);
    EXPECT_EQ(hovered.count(), 2);

    QSignalSpy line(&control, &ChatControl::exchangeHoveredChanged);
    control.setExchangeHovered(ChatControl::Hovered{"a", "x"});
    control.setExchangeHovered(ChatControl::Hovered{"a", "x"});
    EXPECT_EQ(line.count(), 2);

    QSignalSpy findFocus(&control, &ChatControl::findFocusChanged);
    QSignalSpy findOpen(&control, &ChatControl::findOpenChanged);
    // Opening an open search changes nothing about its being open, yet each call asks for the
    // focus again, so the focus counter reaches 2 while the open signal comes once.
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
    // No call was open, but the flag is worked out again from both values, and the peer still
    // holds it up.
    control.setCallOpen(std::nullopt);
    EXPECT_TRUE(flags.chatOverlayShown) << "the exchange view still covers the chat";
    control.setExchangePeer(std::nullopt);
    EXPECT_FALSE(flags.chatOverlayShown);

    // Another pane's controller wrote the flag: an equal set writes it back.
    flags.chatOverlayShown = true;
    // The call is already empty here. A setter that returned early on an equal value would leave
    // the flag true.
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
    // A jump is compared by row and count together, so the count alone can tell two requests for
    // one row apart.
    EXPECT_EQ(control.jump(), (ChatControl::Jump{"a", 1}));
    EXPECT_EQ(control.lit(), "a");

    advance(500ms);
    control.jumpTo("b");
    EXPECT_EQ(control.lit(), "b") << "the light moves at once";
    // The clock now stands at 1100 ms: the second of "a" ended at 1000, the one of "b" ends at
    // 1500.
    advance(600ms);
    EXPECT_EQ(control.lit(), "b") << "the first jump's timer finds a newer count";
    // 1500 ms, exactly one second after the last jump: the light is out at that very moment, not
    // after it.
    advance(400ms);
    EXPECT_FALSE(control.lit());

    // The same row again still counts as a new request.
    control.jumpTo("b");
    // The counts run 1 for "a", 2 for the first "b", then 3 and 4 here, each with its own signal.
    // Both timers still sleep when the case ends, and TearDown lets them finish.
    control.jumpTo("b");
    EXPECT_EQ(control.jump()->count, 4);
    EXPECT_EQ(jumps.count(), 4);
}

TEST_F(ChatControlFixture, JumpTimerOutlivingItsControllerDoesNothing)
{
    // Made with new so that it can be deleted while its timer still sleeps on the clock it shares
    // with the fixture's control.
    auto* doomed = new ChatControl(time, &flags);
    doomed->jumpTo("a");
    advance(500ms);
    control.jumpTo("b");
    // Without two sleepers before the delete, the rest would pass with no orphaned timer to wake.
    ASSERT_EQ(time.sleeperCount(), 2);
    delete doomed;
    // The gone control's timer wakes first and touches nothing; the living
    // control's light holds until its own second is up.
    advance(std::chrono::milliseconds(ChatControl::litHoldMs - 500));
    // The clock is at litHoldMs after the first jump, so the sleeper left over belongs to the
    // living control and has 500 ms to go.
    EXPECT_EQ(time.sleeperCount(), 1);
    EXPECT_EQ(control.lit(), "b");
    advance(500ms);
    EXPECT_EQ(time.sleeperCount(), 0);
    EXPECT_FALSE(control.lit());
}

TEST_F(ChatControlFixture, FindChoiceIndexAndStepping)
{
    // Row "a" holds two matches, told apart by their second value, so stepping goes through
    // matches and not through rows.
    const QList<Match> five{{"a", 0}, {"a", 1}, {"b", 0}, {"c", 0}, {"d", 0}};
    EXPECT_EQ(control.findChoiceIndex({}), std::nullopt);
    control.setFindQuery("x");
    EXPECT_EQ(control.findChoiceIndex(five), 4) << "a fresh query starts at the last match";

    // The step starts from the shown place, 4 of five, so +1 wraps to 0 and the later -1 wraps
    // back to 4. Each step also sets reveal() to the row of the match with a count one higher.
    control.stepFind(1, five);
    EXPECT_EQ(control.findChoiceIndex(five), 0) << "from the last, +1 wraps to the first";
    EXPECT_EQ(control.reveal(), (ChatControl::Jump{"a", 1}));
    control.stepFind(-1, five);
    EXPECT_EQ(control.findChoiceIndex(five), 4);
    EXPECT_EQ(control.reveal(), (ChatControl::Jump{"d", 2}));

    // The chosen match went away: its stored index, or the last place.
    control.setFindChoice(ChatControl::FindChoice{"x", {"gone", 0}, 2});
    // "gone" is not in the list, so the stored index 2 stands in for it. In the list of two below,
    // 2 lies past the end and is held to 1.
    EXPECT_EQ(control.findChoiceIndex(five), 2);
    EXPECT_EQ(control.findChoiceIndex(five.mid(0, 2)), 1);

    // A choice under another query does not count.
    control.setFindQuery("y");
    // The stored choice carries the query "x" it was made under, so under "y" the index falls back
    // to the last match.
    EXPECT_EQ(control.findChoiceIndex(five), 4);

    const auto before = control.reveal();
    // With no matches there is nothing to step to: the reveal keeps both its row and its count.
    control.stepFind(1, {});
    EXPECT_EQ(control.reveal(), before);
}

TEST_F(ChatControlFixture, StartReplyOfAnUnknownEntryUsesTheMissingTexts)
{
    QSignalSpy focus(&control, &ChatControl::focusCountChanged);
    // The empty second argument leaves nothing to find "nope" in. The reply still starts, but its
    // line is the missing text and not the bubble's own "hello".
    control.startReply(Bubble{.id = "nope", .text = "hello"}, {});
    ASSERT_TRUE(control.reply());
    EXPECT_EQ(control.reply()->id, "nope");
    EXPECT_EQ(control.reply()->line, "(deleted)");
    EXPECT_EQ(control.reply()->placeholder, "Reply…");
    EXPECT_EQ(focus.count(), 1);
}

TEST_F(ChatControlFixture, IncomingFilesStageUpToTheLimit)
{
    // Declared first so that the folder outlives the reads, the last of which happens in the final
    // check.
    test::TempDir dir;
    QList<IncomingFile> files;
    for (int i = 0; i < 8; ++i) {
        const QString path = dir.filePath(QStringLiteral("f%1.txt").arg(i));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Each file holds its own number, which lets the content be checked against the name.
        file.write(QByteArray::number(i));
        files.append(IncomingFile{QUrl::fromLocalFile(path), {}, {}});
    }
    control.setStaged({StagedFile{"s", "held", "x"}});
    control.takeIncoming(files);
    // The held file takes one of six places, so five of the eight files are read: 1 + 5 = 6. They
    // still count as being read when takeIncoming() returns and are staged later, which is why the
    // next line waits.
    EXPECT_EQ(control.reading(), 5);
    ASSERT_TRUE(test::waitUntil([&] { return control.staged().size() == 6; }));
    // Three files found no place, and the notice is set for it.
    EXPECT_TRUE(control.attachNotice());
    EXPECT_EQ(control.reading(), 0);
    // New files line up behind the held one in the order they came: f0 to f4 fill places 1 to 5,
    // so the last holds "4".
    EXPECT_EQ(control.staged()[1].name, "f0.txt");
    EXPECT_EQ(control.staged()[5].data.read(), "4");
}

// The chat's views hear the store through their control: news of an agent
// outside the chat says nothing, news of the chat's own group or of one of
// its members comes once, as its own signal.
TEST(ChatControlRelay, RelaysOnlyTheFollowedChatsNewsOnce)
{
    test::AppHarness app;
    app.start();
    AppStore& store = app.store();
    std::optional<Agent> group;
    // The loop runs on, so the last fitting group wins. It is kept as a copy, which stays as it is
    // while the store changes below.
    for (const Agent& agent : store.agents()) {
        if (agent.isGroup && !agent.memberIds.isEmpty())
            group = agent;
    }
    ASSERT_TRUE(group) << "the demo has a group with members";
    const QString member = group->memberIds.first();
    QString outsider;
    // Neither a group nor a member, so a change to it belongs to neither signal. Followed later,
    // it also gives a chat without members.
    for (const Agent& agent : store.agents()) {
        if (!agent.isGroup && agent.id != group->id && !group->memberIds.contains(agent.id))
            outsider = agent.id;
    }
    ASSERT_FALSE(outsider.isEmpty());

    ChatControl control(app.time, nullptr);
    control.follow(store, group->id);
    EXPECT_EQ(control.memberIds(), group->memberIds);
    QSignalSpy own(&control, &ChatControl::chatAgentChanged);
    QSignalSpy members(&control, &ChatControl::memberChanged);
    QSignalSpy transcript(&control, &ChatControl::chatTranscriptChanged);
    // The yardstick for the relayed signals: it records each time the store tells of an agent,
    // whoever that is.
    test::Heard storeSaid(store, &AgentRoster::onAgentChanged);

    // Flips the agent's unread mark: a real change of one agent.
    const auto mark = [&](const QString& id) {
        const Agent* agent = store.agent(id);
        // A failed assertion leaves only this lambda, not the whole test. The ASSERT on said()
        // after each mark then catches a change that never came.
        ASSERT_TRUE(agent);
        // runDetached() starts the task without waiting for it; moving the clock on lets it run
        // and the store tell of the change.
        runDetached(store.setAgentUnread(id, !agent->hasUnread));
        app.advance(std::chrono::seconds(1));
    };
    // How often the store told of `id` so far.
    const auto said = [&](const QString& id) {
        // Counts over the whole recording, so later checks have to work with differences.
        return std::count_if(storeSaid.cbegin(), storeSaid.cend(),
                             [&](const QList<QVariant>& args) { return args.first().toString() == id; });
    };
    mark(outsider);
    // Gives the zeros below their meaning: the store did speak, and the control kept quiet.
    ASSERT_GE(said(outsider), 1);
    EXPECT_EQ(own.count(), 0);
    EXPECT_EQ(members.count(), 0);
    EXPECT_EQ(transcript.count(), 0);

    mark(group->id);
    ASSERT_GE(said(group->id), 1);
    EXPECT_EQ(own.count(), said(group->id)) << "once for each word of the store";
    EXPECT_EQ(members.count(), 0);

    mark(member);
    ASSERT_GE(said(member), 1);
    EXPECT_EQ(own.count(), said(group->id));
    // An ASSERT, because the next line reads the first signal and needs one to be there.
    ASSERT_EQ(members.count(), said(member));
    EXPECT_EQ(members.first().first().toString(), member);

    // Following another chat lets go of the first.
    const qsizetype ownBefore = own.count();
    const qsizetype membersBefore = members.count();
    control.follow(store, outsider);
    EXPECT_TRUE(control.memberIds().isEmpty());
    mark(group->id);
    mark(member);
    EXPECT_EQ(own.count(), ownBefore);
    EXPECT_EQ(members.count(), membersBefore);
    const qsizetype outsiderBefore = said(outsider);
    mark(outsider);
    ASSERT_GT(said(outsider), outsiderBefore);
    // said() still holds the words from before the switch, so only its growth since then may have
    // been relayed.
    EXPECT_EQ(own.count(), ownBefore + said(outsider) - outsiderBefore);
}

// A transcript made for the followed chat hears the store through the
// control's feed: a change to another chat reaches it not at all, one to
// its own chat once for each word of the store. Made for a chat the
// control does not follow, it hears that chat through a feed of its own.
TEST(ChatControlRelay, TheTranscriptHearsItsOwnChatOnceAndNoOther)
{
    test::AppHarness app;
    AppStore& store = app.store();
    store.setLayoutWorkerThreshold(1'000'000);
    test::ChatLines ours;
    ours.agentId = "ours";
    ours.addAgent(20);
    ours.store(store);
    test::ChatLines theirs;
    theirs.agentId = "theirs";
    theirs.addAgent(20);
    theirs.store(store);
    test::drainEvents();

    ChatControl control(app.time, nullptr);
    // The control follows before the view is built, so that it already has a feed for the view to
    // take.
    control.follow(store, ours.agentId);
    ASSERT_TRUE(control.feed());
    TranscriptView view(transcriptParts(*app.context), standardRows(), control, ours.agentId);
    // Qt lays the widget out and treats it as shown without putting a window on the screen.
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.resize(700, 600);
    view.show();
    test::drainEvents();
    view.settle();
    EXPECT_TRUE(view.findChildren<ChatFeed*>().isEmpty()) << "it takes the control's feed";

    QSignalSpy heard(control.feed(), &ChatFeed::rowsChanged);
    test::Heard storeSaid(store, &ChatBook::onRowsChanged);
    const auto said = [&](const QString& id) {
        return std::count_if(storeSaid.cbegin(), storeSaid.cend(),
                             [&](const QList<QVariant>& args) { return args.first().toString() == id; });
    };
    // Taken after settle(), so that a layout still due from the opening is not blamed on the other
    // chat's news.
    const qsizetype laidOut = view.layoutCount();
    const QList<ChatRow> rows = view.rows();

    theirs.entries.append(theirs.agent("elsewhere", "News of another chat"));
    theirs.store(store);
    test::drainEvents();
    view.settle();
    ASSERT_GE(said(theirs.agentId), 1);
    EXPECT_EQ(heard.count(), 0);
    EXPECT_EQ(view.layoutCount(), laidOut);
    EXPECT_EQ(view.rows(), rows);

    ours.entries.append(ours.agent("here", "News of this chat"));
    ours.store(store);
    test::drainEvents();
    view.settle();
    ASSERT_GE(said(ours.agentId), 1);
    EXPECT_EQ(heard.count(), said(ours.agentId));
    EXPECT_EQ(view.rows(), store.rows(ours.agentId));
    // The new row has not only reached the list but has a place in the layout.
    EXPECT_TRUE(view.rowRect("here"));

    TranscriptView other(transcriptParts(*app.context), standardRows(), control, theirs.agentId);
    // A feed found as the view's child is its own; the first view had none because it borrows the
    // control's.
    EXPECT_EQ(other.findChildren<ChatFeed*>().size(), 1);
    theirs.entries.append(theirs.agent("later", "More of another chat"));
    theirs.store(store);
    test::drainEvents();
    // This view is never shown or settled, and its rows follow the store all the same.
    EXPECT_EQ(other.rows(), store.rows(theirs.agentId));
    // The other chat's news went through the second view's feed, so the control's count still
    // matches its own chat alone.
    EXPECT_EQ(heard.count(), said(ours.agentId));
}

} // namespace ChatControlTests
