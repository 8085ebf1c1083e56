/*
 * Turns small hand-made rosters into a graph and pins each stage of it: agents give edges, edges
 * and a tick count give node positions inside a canvas, and agents, edges and a clock value give
 * activity, captions and exchange lines. Each test builds its own input and compares the returned
 * values. The cases sit mostly on boundaries: self links, repeated ids, empty input, exact time
 * limits and sizes that are not finite.
 */
#include "core/agents/AgentNetwork.h"

#include "core/agents/Agent.h"
#include "core/agents/Entry.h"

#include "FaceFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace AgentNetworkTests {

using namespace pelmar;
using namespace pelmar::AgentNetwork;
using test::makeAgent;

namespace {

Agent partnerOf(const QString& id, QStringList partners)
{
    Agent agent = makeAgent(id);
    agent.conversationPartnerIds = std::move(partners);
    return agent;
}

// Sets isGroup along with the members, because a member list on an ordinary agent gives no edge.
Agent groupOf(const QString& id, QStringList members)
{
    Agent agent = makeAgent(id);
    agent.isGroup = true;
    agent.memberIds = std::move(members);
    return agent;
}

QStringList nodeIds(int n)
{
    QStringList ids;
    for (int i = 0; i < n; ++i)
        ids << QStringLiteral("agent-%1").arg(i);
    return ids;
}

} // namespace

TEST(AgentNetwork, EdgesOncePerPairWithCodeUnitOrder)
{
    // Neither the agent's own id nor the unknown "ghost" may give an edge. B names a as well, yet
    // the pair comes out once; "B" (0x42) precedes "a" (0x61) in code units, hence msg::B::a.
    Agent a = partnerOf("a", {"B", "a", "ghost", "G"});
    a.memberIds = {"B"};
    // The repeated member must yield one membership edge, and the group's own id none.
    Agent group = groupOf("G", {"a", "a", "G"});
    // A partner named only by the group gives no message edge, so B and G stay unlinked in the
    // expected list.
    group.conversationPartnerIds = {"B"};
    const QList<Edge> result = edges({a, partnerOf("B", {"a"}), group});
    EXPECT_EQ(result, (QList<Edge>{{"msg::B::a", "B", "a", EdgeKind::message},
                                   {"msg::G::a", "G", "a", EdgeKind::message},
                                   {"member::G::a", "G", "a", EdgeKind::membership}}));
}

TEST(AgentNetwork, ActivityAndState)
{
    Agent a = makeAgent("a"), b = makeAgent("b");
    a.isRunning = b.isRunning = true;
    a.updatedAt = b.updatedAt = 0;
    const Edge edge{"msg::a::b", "a", "b", EdgeKind::message};
    QHash<QString, Agent> byId{{"a", a}, {"b", b}};
    // Both run and neither waits, so they are talking however old their update times are.
    EXPECT_EQ(edgeActivity(edge, byId, 1e12), Activity::talking);
    byId["a"].awaitingUserResponse = true;
    EXPECT_EQ(edgeActivity(edge, byId, 1e12), Activity::idle);
    // The window counts from the older update: 121000 - 1000 = 120000 is still recent, one more is
    // not. Counting from 5000 would make both calls recent.
    byId["a"].updatedAt = 1000;
    byId["b"].updatedAt = 5000;
    EXPECT_EQ(edgeActivity(edge, byId, 121000), Activity::recent);
    EXPECT_EQ(edgeActivity(edge, byId, 121001), Activity::idle);
    EXPECT_EQ(edgeActivity(edge, {}, 0), Activity::idle);

    // Waiting outranks running; this agent has both flags set.
    EXPECT_EQ(state(byId["a"]), State::waiting);
    EXPECT_EQ(state(b), State::working);
    // Composing outranks running too. This is the local b, not the copy held in byId.
    b.isComposing = true;
    EXPECT_EQ(state(b), State::typing);
    EXPECT_EQ(state(makeAgent("c")), State::idle);
}

TEST(AgentNetwork, OrderPutsUndatedFirstThenCollatesIds)
{
    // The id "0" would collate ahead of the letters, so its last place can come only from its
    // date.
    Agent b = makeAgent("b"), A = makeAgent("A"), a = makeAgent("a"), dated = makeAgent("0");
    dated.createdAt = 5;
    // en_US collation puts "a" before "A" before "b"; code units would put "A" first.
    EXPECT_EQ(orderedIds({dated, b, A, a}), (QStringList{"a", "A", "b", "0"}));
}

TEST(AgentNetwork, LayoutIsDeterministicAndKeepsItsMargin)
{
    EXPECT_TRUE(layout({}, {}, 300, 1000, 600).isEmpty());
    EXPECT_EQ(layout({"a"}, {}, 300, 1000, 600).value("a"), (Point{500, 300}));

    // A star of eleven links around the first node. Laying it out twice must give exactly equal
    // positions, so no changing random state may enter.
    const QStringList ids = nodeIds(12);
    QList<Edge> links;
    for (int i = 1; i < 12; ++i)
        links.append({"k", ids[0], ids[i], EdgeKind::message});
    const auto first = layout(ids, links, 300, 1000, 600);
    EXPECT_EQ(first, layout(ids, links, 300, 1000, 600));
    for (const Point& p : first) {
        // The tolerance leaves room for rounding when a node lands on the margin itself.
        EXPECT_GE(p.x, 64 - 1e-9);
        EXPECT_LE(p.x, 1000 - 64 + 1e-9);
        EXPECT_GE(p.y, 64 - 1e-9);
        EXPECT_LE(p.y, 600 - 64 + 1e-9);
    }

    // Two nodes are never enlarged: their distance is what the forces made it.
    const auto two = layout({"a", "b"}, {{"msg::a::b", "a", "b", EdgeKind::message}}, 300, 1000, 600);
    for (const Point& p : two) {
        EXPECT_GE(p.x, 64);
        EXPECT_LE(p.x, 936);
        EXPECT_GE(p.y, 64);
        EXPECT_LE(p.y, 536);
    }
    // The inner box is 872 by 472, so stretching the pair to fill it would put them at least 472
    // apart.
    EXPECT_LT(std::hypot(two["a"].x - two["b"].x, two["a"].y - two["b"].y), 400);
}

TEST(AgentNetwork, ZeroTicksFitsTheSpiral)
{
    // Without ticks the seeds are only moved into the canvas. The test compares differences
    // because that move shifts both nodes alike: ax is about 39.6 and bx about -50.6, so x differs
    // by about 90.2.
    const auto spiral = layout({"a", "b"}, {}, 0, 1000, 600);
    // Seeds at radius 56*sqrt(0.5) (angle 0) and 56*sqrt(1.5) (golden angle).
    const double ax = 56 * std::sqrt(0.5), bx = 56 * std::sqrt(1.5) * std::cos(2.399963229728653);
    EXPECT_NEAR(spiral["a"].x - spiral["b"].x, ax - bx, 1e-9);
    EXPECT_EQ(layout({"a", "b"}, {}, -5, 1000, 600), spiral);
}

TEST(AgentNetwork, DegenerateCanvasesGiveFinitePositions)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const QStringList ids = nodeIds(6);
    // The second link joins a node to itself, a distance of zero that must not turn into a NaN.
    const QList<Edge> links = {{"k", ids[0], ids[1], EdgeKind::message}, {"k2", ids[0], ids[0], EdgeKind::message}};
    // Only the first element names std::pair; the element type is deduced from it and the other
    // braces convert to it.
    for (auto [w, h] : {std::pair{0.0, 0.0}, {100.0, 0.0}, {0.0, 100.0}, {nan, 300.0}, {inf, 300.0}, {-50.0, 10.0}})
        for (const Point& p : layout(ids, links, 300, w, h)) {
            EXPECT_TRUE(std::isfinite(p.x)) << w << "x" << h;
            EXPECT_TRUE(std::isfinite(p.y)) << w << "x" << h;
        }
    // Repeated ids take their last position; coincident seeds are parted.
    EXPECT_EQ(layout({"a", "b", "a"}, {}, 10, 800, 800).size(), 2);
}

TEST(AgentNetwork, ViewZoomAndPanStayInRange)
{
    // Factor 10 is cut to scale 3. The point under the pointer stays put: x becomes 100 - 300 =
    // -200, and 100 * 3 - 200 is 100 again.
    const View zoomed = View::identity.zoomed(10, 100, 50, 1000, 600);
    EXPECT_EQ(zoomed.scale, 3);
    EXPECT_DOUBLE_EQ(zoomed.x, 100 - 100 * 3.0);
    EXPECT_DOUBLE_EQ(zoomed.y, 50 - 50 * 3.0);
    EXPECT_EQ(View::identity.zoomed(0.5, 300, 300, 1000, 600), View::identity);
    // The last argument is the share of the canvas the view may overshoot: at scale 1, 0.5 * 1000
    // = 500 and 0.5 * 600 = 300.
    EXPECT_EQ(View::identity.panned(900, -900, 1000, 600, 0.5), (View{1, 500, -300}));
    EXPECT_EQ((View{9, 0, 0}).clamped(1000, 600, 0).scale, 3);
    EXPECT_DOUBLE_EQ(wheelZoomFactor(1, 1, false), std::exp(-0.032));
    EXPECT_DOUBLE_EQ(wheelZoomFactor(1, 2, true), std::exp(-1.0));
    EXPECT_DOUBLE_EQ(wheelZoomFactor(-10, 0, false), std::exp(0.02));
    // A drag must exceed 4. A move of (3, 3) passes at about 4.24 although neither axis does
    // alone.
    EXPECT_FALSE(isDrag(4, 0));
    EXPECT_TRUE(isDrag(3, 3));
}

TEST(AgentNetworkWording, SummaryCaptionsAndOverflow)
{
    const QList<Agent> pair = {partnerOf("a", {"b"}), makeAgent("b")};
    EXPECT_EQ(summary(pair, edges(pair)), "2 agents · 0 groups · 1 message link");
    // The membership edge is not counted as a message link, nor the group as an agent.
    const QList<Agent> team = {groupOf("g", {"a"}), makeAgent("a")};
    EXPECT_EQ(summary(team, edges(team)), "1 agent · 1 group · 0 message links");
    EXPECT_EQ(summary({}, {}), "0 agents · 0 groups · 0 message links");

    Agent running = groupOf("g", {"a", "b"});
    running.isRunning = true;
    EXPECT_EQ(nodeCaption(running), (Label{"Working…", true}));
    EXPECT_EQ(nodeCaption(groupOf("g", {})), (Label{"0 members", false}));
    EXPECT_EQ(nodeCaption(groupOf("g", {"a"})), (Label{"1 member", false}));
    EXPECT_EQ(nodeCaption(makeAgent("a")), (Label{"", false}));
    EXPECT_EQ(overflowLabel(12), std::nullopt);
    EXPECT_EQ(overflowLabel(13), "+1");
    EXPECT_EQ(edgeTitle(EdgeKind::membership, "Team", "Ada"), "Ada is a member of Team");
    EXPECT_EQ(edgeTitle(EdgeKind::message, "Ada", "Bo"), "Conversation between Ada and Bo");
    EXPECT_EQ(pairTitle("Ada", "Bo"), "Ada ⇄ Bo");
    EXPECT_EQ(activityCaption(Activity::talking), (Label{"Talking now", true}));
}

TEST(AgentNetworkWording, ExchangeLinesBetweenOwnAgentAndPeer)
{
    auto entry = [](const QString& id, JSON::Object payload, const QString& kind = "message") {
        payload.insert("id", id);
        payload.insert("kind", kind);
        return *Entry::fromJSON(JSON(payload));
    };
    const JSON peer = JSON::object({{"id", "p"}, {"name", "Pia"}});
    const JSON peerNoName = JSON::object({{"id", "p"}});
    const JSON other = JSON::object({{"id", "x"}, {"name", "Xi"}});
    // Entry 1 names the peer on both sides and counts as sent by "me", so toAgent decides. Entry 2
    // shows a number as content read as empty text and a text timestamp read as none. Entry 3
    // concerns another agent and entry 4 is no message, so both drop out.
    const QList<Entry> entries = {
        entry("1", {{"toAgent", peer}, {"fromAgent", peer}, {"content", "hi"}, {"timestampMs", 5}}),
        entry("2", {{"fromAgent", peerNoName}, {"content", 3}, {"timestampMs", "5"}}),
        entry("3", {{"toAgent", other}, {"content", "elsewhere"}}),
        entry("4", {{"toAgent", peer}, {"content", "tool"}}, "tool-call"),
    };
    const QList<ExchangeLine> lines = exchangeLines(entries, "me", "Me", "p");
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], (ExchangeLine{"1", "hi", "me", "Me", 5.0}));
    EXPECT_EQ(lines[1], (ExchangeLine{"2", "", "p", "", std::nullopt}));

    QList<Entry> many;
    // Of the ids 0 to 30 the last 30 are kept, so "0" falls away.
    for (int i = 0; i < 31; ++i)
        many.append(entry(QString::number(i), {{"fromAgent", peer}, {"content", "x"}}));
    const QList<ExchangeLine> last = exchangeLines(many, "me", "Me", "p");
    ASSERT_EQ(last.size(), 30);
    EXPECT_EQ(last.front().id, "1");
}

} // namespace AgentNetworkTests
