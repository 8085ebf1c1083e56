// The chart's pure rules: the layout memo, hit distances, the flowing dot,
// wheel factors, line colours and the node picture's status dot.
#include "app/network/private/LayoutMemo.h"
#include "app/network/private/NetworkPaint.h"
#include "app/network/private/NetworkStage.h"
#include "app/ui/Look.h"
#include "core/agents/Agent.h"

#include "support/EventLoop.h"

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QThread>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cmath>

namespace NetworkRulesTests {

using namespace pelmar;
using AgentNetwork::Activity;
using AgentNetwork::Edge;
using AgentNetwork::EdgeKind;

QList<Agent> networkRulesTeam(int count)
{
    QList<Agent> agents;
    for (int i = 0; i < count; ++i) {
        Agent agent;
        agent.id = QStringLiteral("a%1").arg(i, 3, 10, QChar(u'0'));
        agent.name = QStringLiteral("Agent %1").arg(i);
        agent.createdAt = 1000.0 + i;
        if (i > 0)
            agent.conversationPartnerIds = {QStringLiteral("a%1").arg(i - 1, 3, 10, QChar(u'0'))};
        agents.append(agent);
    }
    return agents;
}

TEST(LayoutMemo, KeyRoundsHalvesAwayAndKeepsEdgeOrder)
{
    const QList<Edge> one{{"k", "a", "b", EdgeKind::message}};
    EXPECT_EQ(LayoutMemo::key({"a", "b"}, one, 800.4, 600.5), "a,b|k|800x601");
    struct Case {
        double width;
        QString size;
    };
    for (const Case& c : {Case{800.3, "800x600"}, Case{800.4, "800x600"}, Case{800.5, "801x600"},
                          Case{800.6, "801x600"}}) {
        EXPECT_TRUE(LayoutMemo::key({"a"}, {}, c.width, 600).endsWith(c.size)) << c.width;
    }
    const QList<Edge> forward{{"k1", "a", "b", EdgeKind::message}, {"k2", "b", "c", EdgeKind::message}};
    const QList<Edge> backward{forward[1], forward[0]};
    EXPECT_NE(LayoutMemo::key({"a", "b", "c"}, forward, 800, 600), LayoutMemo::key({"a", "b", "c"}, backward, 800, 600));
}

TEST(LayoutMemo, LaysOutAgainOnlyWhenTheKeyChanges)
{
    LayoutMemo memo;
    QList<Agent> team = networkRulesTeam(6);
    const QList<Edge> edges = AgentNetwork::edges(team);
    const auto first = memo.positions(team, edges, 800.4, 600);
    EXPECT_EQ(memo.runs(), 1);
    EXPECT_EQ(first.size(), 6);

    // Sub-point resizes and renames keep the positions.
    EXPECT_EQ(memo.positions(team, edges, 800.3, 600), first);
    team[2].name = QStringLiteral("Renamed");
    team[3].isRunning = true;
    EXPECT_EQ(memo.positions(team, edges, 800.3, 600), first);
    EXPECT_EQ(memo.runs(), 1);
    EXPECT_TRUE(memo.key().contains(u"|800x600"));

    memo.positions(team, edges, 800.6, 600);
    EXPECT_EQ(memo.runs(), 2);
    EXPECT_TRUE(memo.key().contains(u"|801x600"));

    QList<Edge> reordered = edges;
    std::reverse(reordered.begin(), reordered.end());
    memo.positions(team, reordered, 800.6, 600);
    EXPECT_EQ(memo.runs(), 3);
}

TEST(LayoutMemo, LargeTeamsLayOutOnAWorkerAndOnlyTheNewestLands)
{
    LayoutMemo memo;
    int landings = 0;
    memo.landed = [&] { ++landings; };
    const QList<Agent> team = networkRulesTeam(80);
    const QList<Edge> edges = AgentNetwork::edges(team);
    // The first request is overtaken by a resize before it lands.
    EXPECT_TRUE(memo.positions(team, edges, 900, 600).isEmpty());
    EXPECT_TRUE(memo.positions(team, edges, 1000, 600).isEmpty());
    EXPECT_TRUE(memo.pending());
    for (int i = 0; i < 500 && memo.pending(); ++i) {
        QThread::msleep(5);
        QCoreApplication::processEvents();
    }
    for (int i = 0; i < 50; ++i) {
        QThread::msleep(2);
        QCoreApplication::processEvents();
    }
    ASSERT_FALSE(memo.pending());
    EXPECT_EQ(landings, 1);
    EXPECT_TRUE(memo.key().endsWith(u"|1000x600"));
    EXPECT_EQ(memo.cached().size(), 80);
    EXPECT_EQ(memo.cached(), AgentNetwork::layout(AgentNetwork::orderedIds(team), edges, 300, 1000, 600));
}

TEST(NetworkStage, NearestLineWithinReachTiesToTheEarlierEdge)
{
    const QHash<QString, AgentNetwork::Point> at{
        {"a", {0, 0}}, {"b", {100, 0}}, {"c", {0, 10}}, {"d", {100, 10}}, {"e", {50, 50}}};
    const QList<Edge> edges{{"ab", "a", "b", EdgeKind::message},
                            {"cd", "c", "d", EdgeKind::message},
                            {"ee", "e", "e", EdgeKind::message},
                            {"ax", "a", "x", EdgeKind::message}};
    struct Case {
        QPointF pointer;
        std::optional<QString> line;
    };
    for (const Case& c : {Case{{50, 3}, "ab"}, Case{{50, 7}, "cd"}, Case{{50, 5}, "ab"}, Case{{50, -8}, "ab"},
                          Case{{50, -8.5}, std::nullopt}, Case{{50, 45}, "ee"}, Case{{150, 0}, std::nullopt}}) {
        EXPECT_EQ(NetworkStage::nearestLine(c.pointer, edges, at), c.line) << c.pointer.x() << "," << c.pointer.y();
    }
}

TEST(NetworkLine, DotRunsFromFourToNinetySixPercentFadingAtTheEnds)
{
    struct Case {
        double p, t, alpha;
    };
    for (const Case& c : {Case{0, 0.04, 0}, Case{0.06, 0.04 + 0.92 * 2 * 0.0036, 0.5}, Case{0.5, 0.5, 1},
                          Case{0.94, 0.04 + 0.92 * (1 - 0.12 * 0.12 / 2), 0.5}}) {
        const NetworkLine::Dot dot = NetworkLine::dot(c.p);
        EXPECT_NEAR(dot.t, c.t, 1e-9) << c.p;
        EXPECT_NEAR(dot.alpha, c.alpha, 1e-9) << c.p;
    }
    // Phases count from 1 January 2001 UTC, one run every 1.5 s.
    const double reference = 978307200000.0;
    EXPECT_NEAR(NetworkLine::phase(reference), 0, 1e-9);
    EXPECT_NEAR(NetworkLine::phase(reference + 750), 0.5, 1e-9);
    EXPECT_NEAR(NetworkLine::phase(reference + 1500 * 1000 + 90), 0.06, 1e-6);
}

TEST(WheelZoom, PixelDeltasOrSixteenPointNotches)
{
    auto wheel = [](QPoint pixels, QPoint angle) {
        return QWheelEvent(QPointF(10, 10), QPointF(10, 10), pixels, angle, Qt::NoButton, Qt::NoModifier,
                           Qt::NoScrollPhase, false);
    };
    EXPECT_EQ(WheelZoom::delta(wheel({0, 100}, {0, 120})), 100);
    EXPECT_EQ(WheelZoom::delta(wheel({}, {0, 120})), 16);
    EXPECT_EQ(WheelZoom::delta(wheel({}, {0, -240})), -32);
    EXPECT_NEAR(WheelZoom::factor(100), std::exp(0.2), 1e-12);
    EXPECT_NEAR(WheelZoom::factor(WheelZoom::delta(wheel({}, {0, 120}))), std::exp(0.032), 1e-12);
    EXPECT_NEAR(WheelZoom::factor(WheelZoom::delta(wheel({}, {0, 120}))),
                WheelZoom::factor(WheelZoom::delta(wheel({0, 16}, {0, 120}))), 1e-12);
    EXPECT_LT(WheelZoom::factor(-50), 1);
    EXPECT_EQ(WheelZoom::factor(0), 1);
}

TEST(NetworkLine, ColourAndStrokeOpacityByPickActivityKindAndHover)
{
    const Look look = Look::make(true);
    struct Case {
        EdgeKind kind;
        Activity activity;
        bool selected;
        double hover;
        QColor colour;
        double stroke;
    };
    const QList<Case> cases{
        {EdgeKind::message, Activity::talking, true, 0, look.info(), 0.9},
        {EdgeKind::membership, Activity::idle, true, 1, look.info(), 0.9},
        {EdgeKind::message, Activity::talking, false, 1, look.success(), 0.95},
        {EdgeKind::message, Activity::recent, false, 0, look.ink(0.4), 0.8},
        {EdgeKind::message, Activity::recent, false, 1, look.ink(0.6), 0.8},
        {EdgeKind::membership, Activity::recent, false, 0, look.ink(0.4), 0.6},
        {EdgeKind::message, Activity::idle, false, 0, look.ink(0.3), 0.8},
        {EdgeKind::message, Activity::idle, false, 1, look.ink(0.6), 0.8},
        {EdgeKind::membership, Activity::idle, false, 0, look.ink(0.2), 0.6},
        {EdgeKind::membership, Activity::idle, false, 1, look.ink(0.4), 0.6},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NetworkLine::colour(look, c.kind, c.activity, c.selected, c.hover).rgba(), c.colour.rgba());
        EXPECT_EQ(NetworkLine::strokeOpacity(c.kind, c.activity, c.selected), c.stroke);
    }
    EXPECT_TRUE(NetworkLine::flows(Activity::talking, false));
    EXPECT_FALSE(NetworkLine::flows(Activity::talking, true));
    EXPECT_FALSE(NetworkLine::flows(Activity::recent, false));
    // Reduce Motion takes the dot, not the hint.
    EXPECT_EQ(NetworkLine::hint(Activity::talking), "Agents are talking now");
    EXPECT_EQ(NetworkLine::hint(Activity::idle), "");
}

TEST(NodeMark, UnreadAndWorkingDotWithAWorkingCentre)
{
    Agent agent;
    agent.id = QStringLiteral("a");
    agent.name = QStringLiteral("Ada");
    agent.hasUnread = true;
    agent.isRunning = true;
    const Look look = Look::make(false);
    EXPECT_EQ(NodeMark::dotRect(QRectF(0, 0, 72, 72)), QRectF(54, 54, 13, 13));
    EXPECT_EQ(NodeMark::dotRect(QRectF(0, 0, 36, 36)), QRectF(27, 27, 8, 8));

    auto paint = [&](const Agent& who) {
        QImage image(90, 90, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        NodeMark::paint(painter, QRectF(0, 0, 72, 72), who, {who}, look, QColor(Qt::white));
        return image;
    };
    const QImage both = paint(agent);
    // Centre of the 13-point dot at 60.5: the working colour; its rim: unread.
    EXPECT_EQ(both.pixelColor(60, 60).rgb(), look.working.rgb());
    EXPECT_EQ(both.pixelColor(55, 60).rgb(), look.unread.rgb());

    // Waiting for the user: no longer working, a plain unread dot.
    Agent waiting = agent;
    waiting.awaitingUserResponse = true;
    EXPECT_FALSE(NodeMark::working(waiting));
    EXPECT_EQ(paint(waiting).pixelColor(60, 60).rgb(), look.unread.rgb());
    EXPECT_EQ(AgentNetwork::nodeCaption(waiting), (AgentNetwork::Label{"Waiting for you", false}));
}

TEST(NetworkNode, CellHoldsStatusOnlyWhenThereIsOne)
{
    const Look look = Look::make(false);
    Agent idle;
    idle.id = QStringLiteral("a");
    idle.name = QStringLiteral("Ada");
    Agent group = idle;
    group.isGroup = true;
    group.memberIds = {QStringLiteral("b")};
    const NetworkNode::Text plain = NetworkNode::text(idle, look);
    const NetworkNode::Text crew = NetworkNode::text(group, look);
    EXPECT_TRUE(plain.status.text.isEmpty());
    EXPECT_EQ(crew.status.text, "1 member");
    EXPECT_GT(crew.height, plain.height);
    EXPECT_EQ(NetworkNode::cell(QPointF(100, 100), plain).width(), 120);
    EXPECT_EQ(NetworkNode::accessibleLabel(idle), "Ada details");
}

} // namespace NetworkRulesTests
