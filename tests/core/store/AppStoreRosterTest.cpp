/*
 * Checks how the store's roster takes in changes to single agents: the resulting order, which
 * signals go out, and the mention names, group ids and hidden flag derived from it. A roster is
 * loaded through a backend event, listeners are attached afterwards so the load itself isn't
 * counted, and then agents are changed one at a time. Fixed cases come first, then random upserts
 * compared with a simple model that sorts everything again, and last the marking of a chat as
 * seen.
 */
#include "StoreFixture.h"

#include "core/agents/Mentions.h"
#include "core/backend/BackendEvent.h"
#include "support/Heard.h"

#include <QRandomGenerator>
#include <QSignalSpy>

#include <algorithm>

namespace AppStoreRosterTests {

using namespace pelmar;
using namespace pelmar::test;

namespace {

class AppStoreRoster : public StoreFixture {
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        connect();
    }

    // Sends the whole agent, not a difference, so callers copy a held agent and change the field
    // they mean to test.
    void upsert(const Agent& agent) { store->apply(BackendEvent(BackendEvent::AgentUpserted{agent})); }

    QStringList rosterIds() const
    {
        QStringList ids;
        for (const Agent& agent : store->agents())
            ids.append(agent.id);
        return ids;
    }
};

// What an upsert made of the roster before it changed agents in place: the
// agent taken out, put last and the whole roster sorted again.
QList<Agent> upsertedWhole(QList<Agent> roster, const Agent& agent)
{
    // Takes out every agent with this id, so a roster that held the id twice is left with one
    // copy.
    roster.removeIf([&](const Agent& held) { return held.id == agent.id; });
    roster.append(agent);
    Agent::sortByRecentActivity(roster);
    return roster;
}

QStringList idsOf(const QList<Agent>& agents)
{
    QStringList ids;
    for (const Agent& agent : agents)
        ids.append(agent.id);
    return ids;
}

} // namespace

TEST_F(AppStoreRoster, OneAgentChangedInPlaceIsTheOnlyOneAnnounced)
{
    QList<Agent> roster;
    // Activity falls from 1000 to 995, so the list is already in roster order. No upsert below
    // touches the activity, which is why nothing may move.
    for (int i = 0; i < 6; ++i)
        roster.append(agent(QStringLiteral("a%1").arg(i), 1000 - i));
    // As a group, a4 starts without a mention name, so ungrouping it later has a visible effect.
    roster[4].isGroup = true;
    store->apply(BackendEvent(BackendEvent::Agents{roster}));
    ASSERT_EQ(rosterIds(), idsOf(roster));

    test::Heard order(*store, &AgentRoster::onAgentsChanged);
    test::Heard one(*store, &AgentRoster::onAgentChanged);
    test::Heard names(*store, &AgentRoster::onMentionNamesChanged);
    test::Heard hidden(*store, &AgentRoster::onHasHiddenChanged);
    test::Heard groups(*store, &AgentRoster::onGroupIdsChanged);
    // Gives the ids announced since the last call and empties the listener, so each check sees
    // only the upsert just before it.
    auto announced = [&] {
        QStringList ids;
        for (const QList<QVariant>& call : one)
            ids.append(call.at(0).toString());
        one.clear();
        return ids;
    };

    Agent unread = roster[2];
    unread.hasUnread = true;
    upsert(unread);
    EXPECT_EQ(announced(), QStringList{"a2"});
    EXPECT_TRUE(store->agent("a2")->hasUnread);
    upsert(unread);
    EXPECT_EQ(announced(), QStringList()) << "the same agent again changes nothing";

    Agent renamed = roster[3];
    renamed.name = QStringLiteral("  Bea ");
    upsert(renamed);
    EXPECT_EQ(announced(), QStringList{"a3"});
    // The count also covers the unread upsert before it, which must not have announced the names.
    // The derived name is trimmed, so "  Bea " becomes "Bea".
    ASSERT_EQ(names.count(), 1);
    const auto name = std::find_if(store->mentionNames().cbegin(), store->mentionNames().cend(),
                                   [](const Mentions::AgentName& each) { return each.id == u"a3"; });
    ASSERT_NE(name, store->mentionNames().cend());
    EXPECT_EQ(name->name, u"Bea");

    Agent hiding = roster[1];
    hiding.isHidden = true;
    upsert(hiding);
    EXPECT_EQ(announced(), QStringList{"a1"});
    EXPECT_TRUE(store->hasHidden());
    EXPECT_EQ(hidden.count(), 1);

    // One flag changes two derived facts: the id leaves groupIds and the agent joins the mention
    // names. The names total of 2 is the rename and this, so hiding a1 added none.
    Agent ungrouped = roster[4];
    ungrouped.isGroup = false;
    upsert(ungrouped);
    EXPECT_EQ(announced(), QStringList{"a4"});
    EXPECT_TRUE(store->groupIds().isEmpty());
    EXPECT_EQ(groups.count(), 1);
    EXPECT_EQ(names.count(), 2) << "the agent that is no group any more gets its mention name";

    EXPECT_EQ(order.count(), 0) << "nothing moved";
    EXPECT_EQ(rosterIds(), idsOf(roster));
    EXPECT_EQ(store->agentIndex("a5"), 5);
}

// Random rosters (ties in activity, sometimes a repeated id) and random
// upserts: the roster, what is announced and the facts derived from it
// come out as a full write of the roster made them.
TEST_F(AppStoreRoster, UpsertsLeaveTheRosterAFullSortGivesAndAnnounceWhatChanged)
{
    // The fixed seed gives the same rosters and steps on each run, so a failing round and step can
    // be reached again.
    QRandomGenerator random(77);
    for (int round = 0; round < 40; ++round) {
        QList<Agent> roster;
        const int size = 1 + random.bounded(12);
        for (int i = 0; i < size; ++i) {
            // Activity takes one of six values from 100 to 150, so in larger rosters several
            // agents tie and their order among equals is tested too.
            Agent a = agent(QStringLiteral("a%1").arg(i), 100 + random.bounded(6) * 10);
            a.isHidden = random.bounded(5) == 0;
            a.isGroup = random.bounded(6) == 0;
            roster.append(a);
        }
        // Rounds 9, 19, 29 and 39 hold their first agent twice.
        if (round % 10 == 9)
            roster.append(roster.constFirst());
        store->apply(BackendEvent(BackendEvent::Agents{roster}));
        QList<Agent> expected = Agent::sortedByRecentActivity(roster);
        ASSERT_EQ(rosterIds(), idsOf(expected)) << "round " << round;

        for (int step = 0; step < 12; ++step) {
            // Two of the size + 2 picks make a new agent; with a size of 4 that is 2 in 6. The
            // others change one taken from the current roster, which may include agents added in
            // earlier steps.
            const int pick = random.bounded(size + 2);
            Agent changed = pick < size ? expected.value(random.bounded(int(expected.size())))
                                        : agent(QStringLiteral("new%1-%2").arg(round).arg(step), 100);
            switch (random.bounded(4)) {
            case 0:
                // The seven values may hit the one already held, which makes an upsert that
                // changes nothing.
                changed.lastActivityAt = 100 + random.bounded(7) * 10;
                break;
            case 1:
                changed.hasUnread = !changed.hasUnread;
                break;
            case 2:
                changed.isHidden = !changed.isHidden;
                break;
            default:
                changed.name += u'x';
                break;
            }
            const QList<Agent> before = expected;
            // Compares whole agents, not ids. If an identical one is held, the roster must stay as
            // it was, even with a repeated id.
            const bool alreadyThere = before.contains(changed);
            expected = alreadyThere ? before : upsertedWhole(before, changed);

            test::Heard order(*store, &AgentRoster::onAgentsChanged);
            test::Heard one(*store, &AgentRoster::onAgentChanged);
            upsert(changed);
            const QString where = QStringLiteral("round %1 step %2").arg(round).arg(step);
            ASSERT_EQ(store->agents(), expected) << where.toStdString();
            // The order signal depends on the sequence of ids alone, so it is due when an agent
            // moves, is added or loses its second copy.
            EXPECT_EQ(order.count(), idsOf(before) != idsOf(expected) ? 1 : 0) << where.toStdString();
            const bool inBefore = std::any_of(before.cbegin(), before.cend(),
                                              [&](const Agent& held) { return held.id == changed.id; });
            // The single-agent signal needs an id that was already held and a real change. A new
            // agent is announced through the order only, while a held one that changes and moves
            // gives both signals.
            EXPECT_EQ(one.count(), inBefore && !alreadyThere ? 1 : 0) << where.toStdString();
            for (const Agent& each : expected)
                EXPECT_EQ(store->agent(each.id)->id, each.id) << where.toStdString();

            // The derived facts are worked out again from the model after each step. Mention names
            // are compared as a list, so they must also follow the roster's order, with groups
            // left out.
            QSet<QString> groups;
            QStringList names;
            bool anyHidden = false;
            for (const Agent& each : expected) {
                if (each.isGroup)
                    groups.insert(each.id);
                else
                    names.append(each.id + u'=' + each.name);
                anyHidden = anyHidden || each.isHidden;
            }
            QStringList held;
            for (const Mentions::AgentName& name : store->mentionNames())
                held.append(name.id + u'=' + name.name);
            EXPECT_EQ(held, names) << where.toStdString();
            EXPECT_EQ(store->groupIds(), groups) << where.toStdString();
            EXPECT_EQ(store->hasHidden(), anyHidden) << where.toStdString();
        }
    }
}

TEST_F(AppStoreRoster, MarkingAChatSeenChangesOnlyItsAgent)
{
    QList<Agent> roster{agent("a0", 300), agent("a1", 200), agent("a2", 100)};
    // Both the flag and the count are set, since marking the chat seen has to clear the two of
    // them.
    roster[1].hasUnread = true;
    roster[1].unreadCount = 3;
    store->apply(BackendEvent(BackendEvent::Agents{roster}));
    test::Heard order(*store, &AgentRoster::onAgentsChanged);
    test::Heard one(*store, &AgentRoster::onAgentChanged);
    store->markChatSeen("a1");
    // Being seen is no activity, so a1 keeps its place between a0 and a2 and no order signal goes
    // out.
    EXPECT_EQ(order.count(), 0);
    ASSERT_EQ(one.count(), 2) << "the flag and the count, each its own write";
    EXPECT_EQ(one.at(0).at(0).toString(), u"a1");
    EXPECT_FALSE(store->agent("a1")->hasUnread);
    EXPECT_EQ(store->agent("a1")->unreadCount, 0);
    EXPECT_EQ(rosterIds(), (QStringList{"a0", "a1", "a2"}));
}

} // namespace AppStoreRosterTests
