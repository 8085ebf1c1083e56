#include "core/agents/Agent.h"
#include "desktop/AgentNotifications.h"
#include "desktop/NotificationFeed.h"

#include <gtest/gtest.h>

namespace AgentNotificationsTests {

using namespace pelmar;
using AgentNotifications::Kind;

Agent agent(const QString& id, bool running = false, std::optional<QString> reason = std::nullopt,
            std::optional<QString> lastMessage = std::nullopt)
{
    Agent a;
    a.id = id;
    a.name = QStringLiteral("Agent ") + id;
    a.isRunning = running;
    a.waitingReason = std::move(reason);
    a.lastMessageId = std::move(lastMessage);
    return a;
}

QList<Kind> kinds(const QList<AgentNotifications::Transition>& transitions)
{
    QList<Kind> out;
    for (const auto& t : transitions)
        out.append(t.kind);
    return out;
}

TEST(NotificationFeed, FirstRosterAfterResetIsABaseline)
{
    NotificationFeed feed;
    // Already waiting and just finished: still nothing on the first view.
    EXPECT_TRUE(feed.roster({agent("a", false, "x"), agent("b", false, {}, "m1")}, false, 0).isEmpty());
    EXPECT_TRUE(feed.seeded());
    feed.reset();
    EXPECT_FALSE(feed.seeded());
    EXPECT_TRUE(feed.roster({agent("a", true)}, false, 0).isEmpty());
    // The next roster compares against it.
    EXPECT_EQ(kinds(feed.roster({agent("a", false, {}, "m1")}, false, 1000)), QList<Kind>{Kind::done});
}

TEST(NotificationFeed, WaitingReasonComesChangesAndReturns)
{
    NotificationFeed feed;
    feed.roster({agent("a")}, false, 0);
    const auto first = feed.update(agent("a", false, "x"), false, 1000);
    ASSERT_EQ(first.size(), 1);
    EXPECT_EQ(first.front().kind, Kind::needsInput);
    EXPECT_EQ(first.front().reason, "x");
    // A changed reason while still waiting is nothing.
    EXPECT_TRUE(feed.update(agent("a", false, "y"), false, 2000).isEmpty());
    EXPECT_TRUE(feed.update(agent("a"), false, 3000).isEmpty());
    // Back again, but inside the window of the first one.
    EXPECT_TRUE(feed.update(agent("a", false, "z"), false, 4000).isEmpty());
    feed.update(agent("a"), false, 5000);
    EXPECT_EQ(kinds(feed.update(agent("a", false, "z"), false, 6000)), QList<Kind>{Kind::needsInput});
    // Stopping while a reason is present never gives done.
    feed.update(agent("a", true, "z"), false, 20000);
    EXPECT_TRUE(feed.update(agent("a", false, "z", "m9"), false, 30000).isEmpty());
}

TEST(NotificationFeed, DoneIsAccountedAndThrottled)
{
    struct Case {
        const char* name;
        double gap;
        int posted;
    };
    for (const Case& c : {Case{"inside the window", 4999, 1}, Case{"at the window", 5000, 2}}) {
        SCOPED_TRACE(c.name);
        NotificationDecider decider;
        decider.observe({AgentNotifications::Snapshot::fromAgent(agent("a", true, {}, "m0"))}, false, 0);
        int posted = decider.observe({AgentNotifications::Snapshot::fromAgent(agent("a", false, {}, "m1"))}, false,
                                     10000)
                         .size();
        decider.observe({AgentNotifications::Snapshot::fromAgent(agent("a", true, {}, "m1"))}, false, 10001);
        posted += decider.observe({AgentNotifications::Snapshot::fromAgent(agent("a", false, {}, "m2"))}, false,
                                  10000 + c.gap)
                      .size();
        EXPECT_EQ(posted, c.posted);
        // Dropped or not, the second message is accounted.
        EXPECT_EQ(decider.accountedMessageId().value("a"), QString("m2"));
    }
}

TEST(NotificationDecider, MessageAccountingAndFlags)
{
    using AgentNotifications::Snapshot;
    NotificationDecider decider;
    decider.seed({Snapshot::fromAgent(agent("a", true, {}, "m1"))});
    // Finished without a new message: the seeded one is accounted.
    EXPECT_TRUE(decider.observeOne(Snapshot::fromAgent(agent("a", false, {}, "m1")), false, 0).isEmpty());
    // No last message id: nothing, and the accounted id stays.
    decider.observeOne(Snapshot::fromAgent(agent("a", true, {}, "m1")), false, 0);
    EXPECT_TRUE(decider.observeOne(Snapshot::fromAgent(agent("a")), false, 0).isEmpty());
    EXPECT_EQ(decider.accountedMessageId().value("a"), QString("m1"));
    // Suppressed: nothing posted, no time stored, but the message is used up.
    decider.observeOne(Snapshot::fromAgent(agent("a", true, {}, "m1")), false, 0);
    EXPECT_TRUE(decider.observeOne(Snapshot::fromAgent(agent("a", false, {}, "m2")), true, 0).isEmpty());
    EXPECT_TRUE(decider.lastNotifiedAtMs().isEmpty());
    decider.observeOne(Snapshot::fromAgent(agent("a", true, {}, "m2")), false, 0);
    EXPECT_TRUE(decider.observeOne(Snapshot::fromAgent(agent("a", false, {}, "m2")), false, 0).isEmpty());
    // Hidden or muted agents never notify.
    Agent hidden = agent("h", true);
    hidden.isHidden = true;
    Agent muted = agent("q", true);
    muted.notifyOnUpdates = false;
    decider.observe({Snapshot::fromAgent(hidden), Snapshot::fromAgent(muted)}, false, 0);
    hidden.isRunning = false;
    hidden.lastMessageId = "x";
    muted.isRunning = false;
    muted.lastMessageId = "y";
    EXPECT_TRUE(decider.observe({Snapshot::fromAgent(hidden), Snapshot::fromAgent(muted)}, false, 0).isEmpty());
    // An agent left out of a roster is a baseline again when it comes back.
    decider.observe({}, false, 0);
    EXPECT_TRUE(decider.previous().isEmpty());
    EXPECT_TRUE(decider.observe({Snapshot::fromAgent(agent("h", false, "why"))}, false, 0).isEmpty());
}

TEST(NotificationFeed, UpdatesBeforeTheFirstRosterReplayInOrder)
{
    NotificationFeed feed;
    EXPECT_TRUE(feed.update(agent("a", false, "x"), false, 0).isEmpty());
    EXPECT_TRUE(feed.update(agent("b", false, {}, "m2"), false, 0).isEmpty());
    const auto replayed = feed.seed({agent("a"), agent("b", true, {}, "m1")}, false, 100);
    ASSERT_EQ(replayed.size(), 2);
    EXPECT_EQ(replayed.at(0).agentId, "a");
    EXPECT_EQ(replayed.at(0).kind, Kind::needsInput);
    EXPECT_EQ(replayed.at(1).agentId, "b");
    EXPECT_EQ(replayed.at(1).kind, Kind::done);
    // A later seed only adds unknown agents and replays nothing.
    EXPECT_TRUE(feed.seed({agent("c")}, false, 200).isEmpty());
    EXPECT_TRUE(feed.decider().previous().contains("c"));
}

TEST(AgentNotifications, Content)
{
    using AgentNotifications::Transition;
    const QString preview141 = QString(141, u'x');
    QString surrogateCut = QString(138, u'y') + QString::fromUtf8("😀") + QStringLiteral("zz");
    struct Case {
        const char* name;
        Transition transition;
        AgentNotifications::Content expected;
    };
    const Case cases[] = {
        {"blank name, done", {"a", "  ", Kind::done}, {"Your agent", "Open Pelmar to see what it did."}},
        {"blank name, needs input", {"a", "\t", Kind::needsInput}, {"Your agent needs you", "Waiting for your input."}},
        {"reason trimmed", {"a", " Ann ", Kind::needsInput, " Pick one\n"}, {"Ann needs you", "Pick one"}},
        {"preview folded", {"a", "Ann", Kind::done, {}, true, false, "m", "a\n\n  b"}, {"Ann", "a b"}},
        {"preview whitespace", {"a", "Ann", Kind::done, {}, true, false, "m", QString::fromUtf8(" \u3000\n")},
         {"Ann", "Open Pelmar to see what it did."}},
        {"141 units", {"a", "Ann", Kind::done, {}, true, false, "m", preview141},
         {"Ann", QString(139, u'x') + QChar(0x2026)}},
        {"surrogate pair at the cut", {"a", "Ann", Kind::done, {}, true, false, "m", surrogateCut},
         {"Ann", QString(138, u'y') + QChar(0x2026)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AgentNotifications::content(c.transition), c.expected);
    }
    // U+0085 is not whitespace here.
    EXPECT_EQ(AgentNotifications::trimmed(QString(QChar(0x85)) + "a "), QString(QChar(0x85)) + "a");
    EXPECT_EQ(AgentNotifications::kindFromRawValue("agent-done"), Kind::done);
    EXPECT_FALSE(AgentNotifications::kindFromRawValue("done"));
}

} // namespace AgentNotificationsTests
