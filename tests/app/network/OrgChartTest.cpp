// The chart over a scripted service: its frame and Escape, the stage's
// wheel, drags, clicks and clock, the side cards and the exchange card.
#include "app/network/private/ExchangeCard.h"
#include "app/network/NetworkCards.h"
#include "app/network/private/NetworkStage.h"
#include "app/network/OrgChartView.h"
#include "app/shell/ViewParts.h"
#include "app/state/ViewerKeys.h"
#include "app/state/SidebarState.h"
#include "app/state/Viewers.h"
#include "app/state/WindowState.h"
#include "app/ui/Theme.h"
#include "core/backend/BackendEvent.h"
#include "core/sidebar/SidebarShown.h"

#include "app/AppHarness.h"
#include "core/store/AgentRoster.h"
#include "core/store/ServiceLink.h"
#include "support/FakeBackend.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <stdexcept>

namespace OrgChartTests {

using namespace pelmar;
using namespace std::chrono_literals;
using test::FakeBackend;
using test::run;

JSON orgChartAgent(const QString& id, const QString& name, JSON::Object extra = {})
{
    extra.insert("id", id);
    extra.insert("name", name);
    if (!extra.contains(u"createdAt"))
        extra.insert("createdAt", 1000.0 + id.size() * 10 + id.back().unicode());
    return JSON(std::move(extra));
}

JSON orgChartPartners(const QStringList& ids)
{
    JSON::Array list;
    for (const QString& id : ids)
        list.append(JSON(id));
    return JSON(std::move(list));
}

// A message of the source's transcript to (or from) the target.
JSON orgChartMessage(const QString& id, const QString& peer, bool toPeer, double at = 1'700'000'000'000)
{
    JSON::Object entry{{"kind", "message"}, {"id", id}, {"role", "assistant"}, {"content", QString(u"Line " + id)},
                       {"timestampMs", at}};
    entry.insert(toPeer ? "toAgent" : "fromAgent", JSON::object({{"id", peer}, {"name", "Peer"}}));
    return JSON(std::move(entry));
}

class OrgChart : public ::testing::Test {
public:
    test::AppHarness h{false};
    std::shared_ptr<FakeBackend> backend = std::make_shared<FakeBackend>(&h.time);
    QWidget top;
    OrgChartView* chart = nullptr;

    void roster(const QList<JSON>& agents)
    {
        backend->setFallback("listAgents",
                             FakeBackend::Reply{JSON::object({{"agents", JSON(JSON::Array(agents))}})});
        if (h.service().hasBackend())
            run(h.service().refreshRoster());
        h.advance(0ms);
    }

    // Ada and Bo talk; Cy idles; the crew holds all three.
    QList<JSON> team()
    {
        return {orgChartAgent("ada", "Ada", {{"conversationPartnerIds", orgChartPartners({"bo"})}}),
                orgChartAgent("bo", "Bo", {{"conversationPartnerIds", orgChartPartners({"ada"})}}),
                orgChartAgent("cy", "Cy"),
                orgChartAgent("crew", "Crew", {{"isGroup", true}, {"memberIds", orgChartPartners({"ada", "bo", "cy"})}})};
    }

    void SetUp() override
    {
        h.context->theme().setReduceMotion(true);
        roster(team());
        run(h.service().connect(backend));
        h.advance(0ms);
    }

    void TearDown() override
    {
        delete chart;
        chart = nullptr;
        backend.reset();
    }

    void open(QSize size = {1000, 700})
    {
        h.context->window().setOrgChart(true);
        chart = new OrgChartView(networkModels(*h.context), viewerLocks(*h.context), &top);
        top.resize(size);
        chart->setGeometry(top.rect());
        top.show();
        QApplication::setActiveWindow(&top);
        h.advance(0ms);
    }

    NetworkStage& stage() { return *chart->stage(); }

    QPoint pixel(const QString& id)
    {
        const std::optional<QPointF> at = stage().nodePoint(id);
        EXPECT_TRUE(at.has_value()) << id.toStdString();
        return (at.value_or(QPointF()) * h.context->theme().look().scale).toPoint();
    }

    // A point of the stage no node or line is near.
    QPoint emptyPoint()
    {
        for (int y = 5; y < stage().height(); y += 17)
            for (int x = 5; x < stage().width() - 330; x += 17) {
                const QPointF content = stage().contentPoint(QPointF(x, y));
                if (!NetworkStage::nearestLine(content, stage().edges(), stage().memo().cached())) {
                    bool clear = true;
                    for (const Agent& agent : stage().agents())
                        if (QLineF(QPointF(x, y), *stage().nodePoint(agent.id)).length() < 90)
                            clear = false;
                    if (clear)
                        return {x, y};
                }
            }
        ADD_FAILURE() << "no empty point";
        return {};
    }

    bool wheel(QPoint at, QPoint pixels, QPoint angle = {0, 120})
    {
        QMouseEvent move(QEvent::MouseMove, at, stage().mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&stage(), &move);
        QWheelEvent event(at, stage().mapToGlobal(at), pixels, angle, Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(&stage(), &event);
        return event.isAccepted();
    }

    void drag(QPoint from, QPoint by)
    {
        QTest::mousePress(&stage(), Qt::LeftButton, Qt::NoModifier, from);
        const QPoint to = from + by;
        for (int i = 1; i <= 4; ++i)
            QTest::mouseMove(&stage(), from + by * i / 4);
        QTest::mouseRelease(&stage(), Qt::LeftButton, Qt::NoModifier, to);
    }

    void escape(Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(chart, Qt::Key_Escape, modifiers);
        h.advance(0ms);
    }
};

// --- The frame --------------------------------------------------------------

TEST_F(OrgChart, SummaryCountsTheTeamWithOneEdgePerTalkingPair)
{
    open();
    EXPECT_EQ(chart->summaryText(), "3 agents · 1 group · 1 message link");
    EXPECT_EQ(stage().edges().size(), 4);
    EXPECT_TRUE(chart->hintText().startsWith("Solid links are real agent-to-agent message history"));

    roster({});
    EXPECT_EQ(chart->summaryText(), "0 agents · 0 groups · 0 message links");
    EXPECT_TRUE(stage().agents().isEmpty());
    // The empty stage never zooms.
    EXPECT_FALSE(wheel({300, 300}, {0, 100}));
}

TEST_F(OrgChart, EscapeClearsThePickThenClosesTheChart)
{
    open();
    stage().setPick(NetworkPick::agent("ada"));
    ASSERT_NE(stage().card(), nullptr);
    escape();
    EXPECT_FALSE(stage().pick().has_value());
    EXPECT_TRUE(h.context->window().orgChart());
    escape();
    EXPECT_FALSE(h.context->window().orgChart());
}

TEST_F(OrgChart, EscapeIsLeftAloneWithModifiersAViewerOrATextField)
{
    open();
    stage().setPick(NetworkPick::agent("ada"));
    for (Qt::KeyboardModifiers modifiers : {Qt::ShiftModifier, Qt::ControlModifier, Qt::AltModifier, Qt::MetaModifier}) {
        escape(modifiers);
        EXPECT_TRUE(stage().pick().has_value());
    }
    h.context->viewers().setShown(Viewers::Shown::diagram("graph TD; a-->b"));
    escape();
    EXPECT_TRUE(stage().pick().has_value());
    h.context->viewers().setShown(std::nullopt);

    auto* field = new QLineEdit(&top);
    field->show();
    field->setFocus();
    h.advance(0ms);
    ASSERT_EQ(QApplication::focusWidget(), field);
    escape();
    EXPECT_TRUE(stage().pick().has_value());
    EXPECT_TRUE(h.context->window().orgChart());
    // With the field gone Escape works again (and Caps Lock style flags
    // such as the keypad do not count).
    delete field;
    escape(Qt::KeypadModifier);
    EXPECT_FALSE(stage().pick().has_value());
}

TEST_F(OrgChart, APickedAgentThatLeavesShowsNoCardUntilEscapeClearsIt)
{
    open();
    stage().setPick(NetworkPick::agent("cy"));
    ASSERT_NE(stage().card(), nullptr);
    QList<JSON> rest = team();
    rest.removeAt(2);
    roster(rest);
    EXPECT_EQ(stage().card(), nullptr);
    EXPECT_EQ(stage().pick(), NetworkPick::agent("cy"));
    // The card's column still keeps the wheel.
    EXPECT_FALSE(wheel({stage().width() - 100, 300}, {0, 100}));
    escape();
    EXPECT_FALSE(stage().pick().has_value());
    EXPECT_TRUE(h.context->window().orgChart());
    escape();
    EXPECT_FALSE(h.context->window().orgChart());
}

TEST_F(OrgChart, CloseButtonClosesTheChart)
{
    open();
    QTest::mouseClick(chart->closeButton(), Qt::LeftButton);
    EXPECT_FALSE(h.context->window().orgChart());
    EXPECT_EQ(chart->closeButton()->toolTip(), "Close org chart");
}

// --- Wheel, drag and clicks -------------------------------------------------------

TEST_F(OrgChart, WheelPassesOnUnderOverlaysViewersAndTheCardColumn)
{
    open();
    const QPoint middle(300, 300);
    struct Case {
        bool OverlayFlags::*flag;
    };
    for (bool OverlayFlags::*flag :
         {&OverlayFlags::settingsOverlayIsOpen, &OverlayFlags::paletteShown, &OverlayFlags::pluginsWindowIsOpen,
          &OverlayFlags::aboutIsOpen, &OverlayFlags::computerIsOpen, &OverlayFlags::computerDialogShown}) {
        h.context->flags().*flag = true;
        EXPECT_FALSE(wheel(middle, {0, 100}));
        h.context->flags().*flag = false;
    }
    h.context->viewers().setShown(Viewers::Shown::diagram("graph TD; a-->b"));
    EXPECT_FALSE(wheel(middle, {0, 100}));
    h.context->viewers().setShown(std::nullopt);
    EXPECT_EQ(stage().view().scale, 1);

    // Without a pointer over the stage there is no anchor.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&stage(), &leave);
    EXPECT_FALSE(stage().pointer().point.has_value());
    QWheelEvent blind(QPointF(300, 300), QPointF(300, 300), QPoint(0, 100), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&stage(), &blind);
    EXPECT_FALSE(blind.isAccepted());

    // With a pick, the last 324 points keep the wheel; elsewhere it zooms.
    stage().setPick(NetworkPick::agent("ada"));
    const int edge = stage().width() - 324;
    EXPECT_FALSE(wheel({edge + 1, 300}, {0, 100}));
    EXPECT_TRUE(wheel({edge - 1, 300}, {0, 100}));
    EXPECT_NEAR(stage().view().scale, std::exp(0.2), 1e-9);
}

TEST_F(OrgChart, WheelNotchesZoomLikeSixteenPixelsWithinOneToThree)
{
    open();
    const QPoint at(200, 150);
    EXPECT_TRUE(wheel(at, {}, {0, 120}));
    const double notch = stage().view().scale;
    EXPECT_NEAR(notch, std::exp(0.032), 1e-9);
    stage().setView(AgentNetwork::View::identity);
    EXPECT_TRUE(wheel(at, {0, 16}));
    EXPECT_NEAR(stage().view().scale, notch, 1e-9);
    // The content under the pointer stays under it.
    EXPECT_NEAR(stage().contentPoint(QPointF(at)).x(), at.x(), 1e-6);
    EXPECT_NEAR(stage().contentPoint(QPointF(at)).y(), at.y(), 1e-6);

    for (int i = 0; i < 20; ++i)
        wheel(at, {0, 200});
    EXPECT_EQ(stage().view().scale, 3);
    for (int i = 0; i < 20; ++i)
        wheel(at, {0, -200});
    EXPECT_EQ(stage().view(), AgentNetwork::View::identity);
}

TEST_F(OrgChart, DragsStopHalfAStageBeyondAndZoomsSnapBackFirst)
{
    open();
    const double w = stage().stageSize().width();
    const QPoint start = emptyPoint();
    drag(start, {3000, 0});
    EXPECT_EQ(stage().view().x, w / 2);
    // A zoom after the over-pull first puts the drawing back inside.
    wheel(start, {0, 50});
    EXPECT_LE(stage().view().x, 0);
    EXPECT_GE(stage().view().x, w * (1 - stage().view().scale));

    stage().setView(AgentNetwork::View::identity);
    drag(start, {-3000, 0});
    EXPECT_EQ(stage().view().x, -w / 2);
    stage().setView({3, 0, 0});
    drag(start, {-6000, 0});
    EXPECT_EQ(stage().view().x, -2.5 * w);
    // A small move is a click, not a drag.
    stage().setView(AgentNetwork::View::identity);
    drag(start, {3, 0});
    EXPECT_EQ(stage().view(), AgentNetwork::View::identity);
}

TEST_F(OrgChart, ClicksPickToggleAndIgnoreTheSecondClickOfADoubleClick)
{
    open();
    const QPoint ada = pixel("ada");
    QTest::mouseDClick(&stage(), Qt::LeftButton, Qt::NoModifier, ada);
    EXPECT_EQ(stage().pick(), NetworkPick::agent("ada"));
    QTest::mouseClick(&stage(), Qt::LeftButton, Qt::NoModifier, ada);
    EXPECT_EQ(stage().pick(), NetworkPick::agent("ada")) << "within the double-click interval";
    h.advance(1s);
    QTest::mouseClick(&stage(), Qt::LeftButton, Qt::NoModifier, ada);
    EXPECT_FALSE(stage().pick().has_value());
    // Two different nodes within the interval: the first, then the second.
    QTest::mouseClick(&stage(), Qt::LeftButton, Qt::NoModifier, ada);
    QTest::mouseClick(&stage(), Qt::LeftButton, Qt::NoModifier, pixel("cy"));
    EXPECT_EQ(stage().pick(), NetworkPick::agent("cy"));
}

TEST_F(OrgChart, DoubleClickOnTheEmptyStageResetsAndClearsThePick)
{
    open();
    stage().setView({2, -100, -50});
    stage().setPick(NetworkPick::agent("bo"));
    QTest::mouseDClick(&stage(), Qt::LeftButton, Qt::NoModifier, emptyPoint());
    EXPECT_FALSE(stage().pick().has_value());
    EXPECT_EQ(stage().view(), AgentNetwork::View::identity);
}

TEST_F(OrgChart, ClickOnALinePicksItsEdgeAndHoverLightsIt)
{
    roster(team().mid(0, 2));
    open();
    const QPointF a = *stage().nodePoint("ada");
    const QPointF b = *stage().nodePoint("bo");
    // A point on the Ada–Bo line, away from both nodes.
    QPointF on;
    for (double t = 0.1; t <= 0.9 && on.isNull(); t += 0.02) {
        const QPointF p = a + (b - a) * t;
        bool clear = NetworkStage::nearestLine(stage().contentPoint(p), stage().edges(), stage().memo().cached())
            == QStringLiteral("msg::ada::bo");
        for (const Agent& agent : stage().agents())
            if (const QPointF d = p - *stage().nodePoint(agent.id); std::abs(d.x()) < 66 && std::abs(d.y()) < 45)
                clear = false;
        if (clear)
            on = p;
    }
    ASSERT_FALSE(on.isNull()) << "nodes too close";
    QTest::mouseMove(&stage(), on.toPoint());
    ASSERT_TRUE(stage().hoveredLine().has_value());
    EXPECT_EQ(*stage().hoveredLine(), "msg::ada::bo");
    QTest::mouseClick(&stage(), Qt::LeftButton, Qt::NoModifier, on.toPoint());
    ASSERT_TRUE(stage().pick().has_value());
    EXPECT_EQ(stage().pick()->kind, NetworkPick::Kind::edge);
    EXPECT_EQ(stage().pick()->edge.key, "msg::ada::bo");
    ASSERT_NE(stage().card(), nullptr);
    EXPECT_FALSE(stage().card()->scrolls());
}

// --- Clock and motion --------------------------------------------------------

TEST_F(OrgChart, TheClockRedrawsActivityEveryFifteenSeconds)
{
    const double now = h.time.nowMs();
    QList<JSON> talking = team();
    talking[0] = orgChartAgent("ada", "Ada", {{"conversationPartnerIds", orgChartPartners({"bo"})}, {"updatedAt", now}});
    talking[1] = orgChartAgent("bo", "Bo", {{"conversationPartnerIds", orgChartPartners({"ada"})}, {"updatedAt", now}});
    roster(talking);
    open();
    EXPECT_EQ(stage().activity("msg::ada::bo"), AgentNetwork::Activity::recent);
    h.advance(2min + 10s);
    EXPECT_EQ(stage().activity("msg::ada::bo"), AgentNetwork::Activity::recent) << "not yet redrawn";
    h.advance(5s);
    EXPECT_EQ(stage().activity("msg::ada::bo"), AgentNetwork::Activity::idle);
}

TEST_F(OrgChart, TalkingLinesFlowOnlyWithoutReduceMotion)
{
    QList<JSON> busy = team();
    busy[0] = orgChartAgent("ada", "Ada", {{"conversationPartnerIds", orgChartPartners({"bo"})}, {"isRunning", true}});
    busy[1] = orgChartAgent("bo", "Bo", {{"conversationPartnerIds", orgChartPartners({"ada"})}, {"isRunning", true}});
    roster(busy);
    open();
    EXPECT_EQ(stage().activity("msg::ada::bo"), AgentNetwork::Activity::talking);
    EXPECT_FALSE(stage().flowing());
    delete chart;
    h.context->theme().setReduceMotion(false);
    open();
    EXPECT_TRUE(stage().flowing());
    roster(team());
    EXPECT_FALSE(stage().flowing());
}

// --- The still picture and what assistive technology reads -------------------

TEST_F(OrgChart, TheStillLinesAreDrawnAgainWhenWhatTheyShowChangesAndOnlyThen)
{
    open();
    // The stage's own drawing, without the card over it.
    auto picture = [](NetworkStage& of) {
        QImage image(of.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        of.render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
        return image;
    };
    const QImage base = picture(stage());
    const int drawn = stage().stillDrawn();
    EXPECT_TRUE(picture(stage()) == base);
    // A rename changes a node, not the lines.
    QList<JSON> renamed = team();
    renamed[2] = orgChartAgent("cy", "Cyrus");
    roster(renamed);
    EXPECT_FALSE(picture(stage()) == base);
    EXPECT_EQ(stage().stillDrawn(), drawn);
    roster(team());
    EXPECT_TRUE(picture(stage()) == base);

    // Each detour lights, recolours or moves lines. There the stage draws
    // what a chart opened afresh draws, and back again what it drew
    // before: lines kept from an earlier picture would show in either.
    QList<JSON> busy = team();
    busy[0] = orgChartAgent("ada", "Ada", {{"conversationPartnerIds", orgChartPartners({"bo"})}, {"isRunning", true}});
    busy[1] = orgChartAgent("bo", "Bo", {{"conversationPartnerIds", orgChartPartners({"ada"})}, {"isRunning", true}});
    QList<JSON> apart = team();
    apart[0] = orgChartAgent("ada", "Ada");
    apart[1] = orgChartAgent("bo", "Bo");
    auto scheme = [&](const QString& choice) {
        h.settings.setValue(Theme::themeKey, choice);
        h.context->theme().applyTheme();
        h.advance(0ms);
    };
    auto size = [&](QSize to) {
        chart->resize(to);
        h.advance(0ms);
    };
    const AgentNetwork::Edge talk{"msg::ada::bo", "ada", "bo", AgentNetwork::EdgeKind::message};
    struct Detour {
        const char* name;
        // Given the stage to set it on, for what the stage keeps itself.
        std::function<void(NetworkStage&)> there;
        std::function<void()> back;
    };
    const QList<Detour> detours{
        {"a picked line", [&](NetworkStage& on) { on.setPick(NetworkPick::line(talk)); },
         [&] { stage().setPick(std::nullopt); }},
        {"a zoom", [&](NetworkStage& on) { on.setView({2, -100, -50}); },
         [&] { stage().setView(AgentNetwork::View::identity); }},
        {"a talking pair", [&](NetworkStage&) { roster(busy); }, [&] { roster(team()); }},
        {"a link fewer", [&](NetworkStage&) { roster(apart); }, [&] { roster(team()); }},
        {"the dark scheme", [&](NetworkStage&) { scheme("dark"); }, [&] { scheme("light"); }},
        {"another size", [&](NetworkStage&) { size({900, 640}); }, [&] { size({1000, 700}); }},
    };
    for (const Detour& detour : detours) {
        detour.there(stage());
        const QImage there = picture(stage());
        EXPECT_FALSE(there == base) << detour.name;
        {
            OrgChartView fresh(networkModels(*h.context), viewerLocks(*h.context), &top);
            fresh.setGeometry(chart->geometry());
            detour.there(*fresh.stage());
            fresh.show();
            h.advance(0ms);
            EXPECT_TRUE(picture(*fresh.stage()) == there) << detour.name;
        }
        detour.back();
        EXPECT_TRUE(picture(stage()) == base) << detour.name;
    }
}

TEST_F(OrgChart, NodesAndLinesAreAccessibleButtons)
{
    QList<JSON> busy = team();
    busy[0] = orgChartAgent("ada", "Ada", {{"conversationPartnerIds", orgChartPartners({"bo"})}, {"isRunning", true}});
    busy[1] = orgChartAgent("bo", "Bo", {{"conversationPartnerIds", orgChartPartners({"ada"})}, {"isRunning", true}});
    roster(busy);
    open();
    QAccessibleInterface* network = QAccessible::queryAccessibleInterface(&stage());
    ASSERT_NE(network, nullptr);
    EXPECT_EQ(network->text(QAccessible::Name), "Agent network");
    auto named = [&](const QString& name) -> QAccessibleInterface* {
        for (int i = 0; i < network->childCount(); ++i)
            if (QAccessibleInterface* child = network->child(i); child && child->text(QAccessible::Name) == name)
                return child;
        return nullptr;
    };
    // Four lines, then four nodes.
    ASSERT_EQ(network->childCount(), 8);
    QAccessibleInterface* ada = named("Ada details");
    ASSERT_NE(ada, nullptr);
    EXPECT_EQ(ada->role(), QAccessible::Button);
    EXPECT_EQ(ada->text(QAccessible::Value), "Working…");
    ASSERT_NE(named("Cy details"), nullptr);
    EXPECT_EQ(named("Cy details")->text(QAccessible::Value), "");
    ASSERT_NE(named("Crew details"), nullptr);
    EXPECT_EQ(named("Crew details")->text(QAccessible::Value), "3 members");
    // Under Reduce Motion the talking line runs no dot but keeps its hint.
    QAccessibleInterface* talk = named("Conversation between Ada and Bo");
    ASSERT_NE(talk, nullptr);
    EXPECT_EQ(stage().activity("msg::ada::bo"), AgentNetwork::Activity::talking);
    EXPECT_FALSE(stage().flowing());
    EXPECT_EQ(talk->text(QAccessible::Description), "Agents are talking now");
    ASSERT_NE(named("Cy is a member of Crew"), nullptr);
    EXPECT_EQ(named("Cy is a member of Crew")->text(QAccessible::Description), "");

    // Where the node is drawn, and what pressing it does.
    const QRect at = ada->rect();
    EXPECT_TRUE(at.contains(stage().mapToGlobal(pixel("ada"))));
    EXPECT_EQ(network->childAt(at.center().x(), at.center().y()), ada);
    EXPECT_FALSE(ada->state().selected);
    ada->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(stage().pick(), NetworkPick::agent("ada"));
    EXPECT_TRUE(ada->state().selected);
    EXPECT_EQ(network->childCount(), 9) << "the card follows the drawing";

    // An agent that leaves takes its node and its line along.
    QList<JSON> rest = busy;
    rest.removeAt(2);
    roster(rest);
    EXPECT_EQ(named("Cy details"), nullptr);
    EXPECT_EQ(named("Cy is a member of Crew"), nullptr);
    EXPECT_EQ(network->childCount(), 3 + 3 + 1);
}

// The chart by keys: given the keyboard it lands on its first node; Tab,
// Shift+Tab and the arrows go through the nodes then the lines, one a
// press, each the focused element a reader is told of; past the last Tab
// leaves the chart, and Shift+Tab comes back to it. Return and Space do
// what a click does; Escape clears the pick, then closes the chart.
TEST_F(OrgChart, TheKeysGoThroughNodesAndLinesAndActAsAClick)
{
    open();
    auto* after = new QPushButton(QStringLiteral("After"), &top);
    after->setFocusPolicy(Qt::TabFocus);
    after->show();
    chart->setFocus(Qt::OtherFocusReason);
    h.advance(0ms);
    ASSERT_TRUE(stage().hasFocus());
    const QList<NetworkPick> order = stage().keyOrder();
    ASSERT_EQ(order.size(), 8) << "four nodes, then four lines";
    EXPECT_EQ(order.first(), NetworkPick::agent("ada"));
    EXPECT_EQ(order[4].kind, NetworkPick::Kind::edge);
    EXPECT_EQ(stage().keyed(), order.first());
    QAccessibleInterface* network = QAccessible::queryAccessibleInterface(&stage());
    auto focusedName = [&] {
        for (int i = 0; i < network->childCount(); ++i)
            if (QAccessibleInterface* child = network->child(i); child && child->state().focused)
                return child->text(QAccessible::Name);
        return QString();
    };
    EXPECT_EQ(focusedName(), "Ada details");
    auto press = [&](Qt::Key key, Qt::KeyboardModifiers held = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget(), key, held);
        h.advance(0ms);
    };
    QStringList heard{focusedName()};
    for (qsizetype i = 1; i < order.size(); ++i) {
        press(Qt::Key_Tab);
        ASSERT_EQ(stage().keyed(), order[i]) << i;
        heard.append(focusedName());
    }
    EXPECT_EQ(heard.mid(0, 4), (QStringList{"Ada details", "Bo details", "Cy details", "Crew details"}));
    EXPECT_TRUE(heard.contains("Conversation between Ada and Bo")) << heard.join(u", ").toStdString();
    EXPECT_TRUE(heard.contains("Cy is a member of Crew")) << heard.join(u", ").toStdString();
    press(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), after) << "Tab past the last element leaves the chart";
    press(Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_TRUE(stage().hasFocus());
    EXPECT_EQ(stage().keyed(), order.last()) << "Shift+Tab comes back to the last element";
    const struct {
        Qt::Key key;
        qsizetype to;
    } moves[] = {{Qt::Key_Left, 6}, {Qt::Key_Up, 5}, {Qt::Key_Home, 0}, {Qt::Key_Right, 1}, {Qt::Key_Down, 2},
                 {Qt::Key_End, 7}};
    for (const auto& move : moves) {
        press(move.key);
        EXPECT_EQ(stage().keyed(), order[move.to]) << move.key;
    }
    EXPECT_EQ(focusedName(), heard.constLast());

    // Return on a node opens its card, as a click does, and closes it again.
    press(Qt::Key_Home);
    EXPECT_EQ(focusedName(), "Ada details");
    press(Qt::Key_Return);
    EXPECT_EQ(stage().pick(), NetworkPick::agent("ada"));
    EXPECT_NE(stage().card(), nullptr);
    press(Qt::Key_Return);
    EXPECT_FALSE(stage().pick());
    // Space on a line picks it; Escape clears the pick, the next closes.
    press(Qt::Key_End);
    press(Qt::Key_Space);
    EXPECT_EQ(stage().pick(), order.last());
    escape();
    EXPECT_FALSE(stage().pick());
    EXPECT_TRUE(h.context->window().orgChart());
    escape();
    EXPECT_FALSE(h.context->window().orgChart());
}

// --- Cards -------------------------------------------------------------------

TEST_F(OrgChart, MemberMarksShowTwelveThenACount)
{
    struct Case {
        int known;
        int unknown;
        qsizetype marks;
        std::optional<QString> more;
        QString label;
    };
    for (const Case& c : {Case{13, 0, 12, "+1", "13 MEMBERS"}, Case{12, 0, 12, std::nullopt, "12 MEMBERS"},
                          Case{3, 2, 3, std::nullopt, "5 MEMBERS"}, Case{1, 0, 1, std::nullopt, "1 MEMBER"}}) {
        QList<JSON> agents;
        QStringList ids;
        for (int i = 0; i < c.known; ++i) {
            ids.append(QStringLiteral("m%1").arg(i));
            agents.append(orgChartAgent(ids.last(), QStringLiteral("Member %1").arg(i)));
        }
        for (int i = 0; i < c.unknown; ++i)
            ids.append(QStringLiteral("gone%1").arg(i));
        agents.append(orgChartAgent("crew", "Crew", {{"isGroup", true}, {"memberIds", orgChartPartners(ids)}}));
        roster(agents);
        if (!chart)
            open();
        stage().setPick(std::nullopt);
        stage().setPick(NetworkPick::agent("crew"));
        ASSERT_NE(stage().card(), nullptr);
        auto* card = qobject_cast<AgentCard*>(stage().card()->content());
        ASSERT_NE(card, nullptr);
        ASSERT_NE(card->memberMarks(), nullptr);
        EXPECT_EQ(card->memberMarks()->marks(), c.marks) << c.known;
        EXPECT_EQ(card->memberMarks()->moreLabel(), c.more) << c.known;
        EXPECT_TRUE(card->texts().contains(c.label)) << c.label.toStdString();
        EXPECT_EQ(card->openButton()->text(), "Open room");
    }
}

TEST_F(OrgChart, AgentCardOpensTheChatAndLeavesTheChart)
{
    roster({orgChartAgent("ada", "Ada",
                          {{"description", "\n\n  Plans launches.  \n"},
                           {"lastEntry", JSON::object({{"kind", "text"}, {"text", "Shipped the notes"}})}}),
            orgChartAgent("bo", "Bo")});
    open();
    SidebarSelection several;
    several.ids = {"bo", "ada"};
    h.context->sidebar().setSelection(several);
    stage().setPick(NetworkPick::agent("ada"));
    auto* card = qobject_cast<AgentCard*>(stage().card()->content());
    ASSERT_NE(card, nullptr);
    const QStringList texts = card->texts();
    EXPECT_TRUE(texts.contains("Ada"));
    EXPECT_TRUE(texts.contains("Idle"));
    EXPECT_TRUE(texts.contains("Plans launches.")) << texts.join('|').toStdString();
    EXPECT_TRUE(texts.contains("ABOUT"));
    EXPECT_TRUE(texts.contains("LAST ACTIVITY"));
    EXPECT_TRUE(texts.contains("Shipped the notes"));
    EXPECT_FALSE(texts.join('|').contains("MEMBER"));
    EXPECT_EQ(card->openButton()->text(), "Open chat");

    const qint64 opened = h.context->window().opened();
    QSignalSpy focus(&h.context->window(), &WindowState::composerFocus);
    QTest::mouseClick(card->openButton(), Qt::LeftButton);
    h.advance(0ms);
    EXPECT_FALSE(h.context->window().orgChart());
    EXPECT_EQ(h.context->window().selected(), "ada");
    EXPECT_TRUE(h.context->sidebar().selection().ids.isEmpty());
    EXPECT_EQ(h.context->sidebar().selection().anchor, "ada");
    EXPECT_EQ(h.context->window().opened(), opened + 1);
    EXPECT_EQ(focus.count(), 1);
}

TEST_F(OrgChart, MembershipCardOpensTheGroupNeverTheMember)
{
    open();
    stage().setPick(NetworkPick::line({"member::crew::cy", "crew", "cy", AgentNetwork::EdgeKind::membership}));
    auto* card = qobject_cast<MembershipCard*>(stage().card()->content());
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->head()->title(), "Crew ⇄ Cy");
    EXPECT_EQ(card->head()->caption(), "Cy is a member of Crew");
    EXPECT_FALSE(card->head()->live());
    EXPECT_EQ(card->openButton()->text(), "Open room");
    QTest::mouseClick(card->openButton(), Qt::LeftButton);
    h.advance(0ms);
    EXPECT_EQ(h.context->window().selected(), "crew");
}

TEST_F(OrgChart, CardKeepsClicksAndItsCloseButtonClearsThePick)
{
    open();
    stage().setPick(NetworkPick::agent("ada"));
    NetworkCard* card = stage().card();
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->geometry().left(), stage().width() - 324);
    QTest::mouseClick(card, Qt::LeftButton, Qt::NoModifier, QPoint(card->width() - 4, card->height() - 3));
    EXPECT_TRUE(stage().pick().has_value());
    QTest::mouseClick(card->closeButton(), Qt::LeftButton);
    h.advance(0ms);
    EXPECT_FALSE(stage().pick().has_value());
}

TEST_F(OrgChart, TheCardsShadowFallsOnTheChartAndIsGoneByItsBottomEdge)
{
    open();
    stage().setPick(NetworkPick::agent("cy"));
    NetworkCard* card = stage().card();
    ASSERT_NE(card, nullptr);
    const QImage image = stage().grab().toImage();
    const QRect panel = card->panel().translated(card->pos());
    const int ground = qRed(h.context->theme().look().ground().rgb());
    auto grey = [&](int x, int y) { return qRed(image.pixel(x, y)); };
    EXPECT_LT(grey(panel.left() - 2, panel.center().y()), ground) << "beside the card, over the chart";
    EXPECT_LT(grey(panel.center().x(), panel.bottom() + 2), ground) << "under the card";
    EXPECT_EQ(grey(panel.center().x(), stage().height() - 1), ground) << "not cut off at the chart's edge";
}

TEST(AgentCardTime, LastActivityAtWinsEvenAtZero)
{
    Agent agent;
    agent.updatedAt = 1'700'000'000'000;
    agent.lastActivityAt = 0;
    EXPECT_FALSE(AgentCard::activityTime(agent).has_value());
    agent.lastActivityAt.reset();
    EXPECT_EQ(AgentCard::activityTime(agent), 1'700'000'000'000);
    agent.updatedAt.reset();
    EXPECT_FALSE(AgentCard::activityTime(agent).has_value());
}

// --- Exchange card -------------------------------------------------------------

class Exchange : public OrgChart {
public:
    const AgentNetwork::Edge edge{"msg::ada::bo", "ada", "bo", AgentNetwork::EdgeKind::message};

    ExchangeCard* pickExchange()
    {
        stage().setPick(NetworkPick::line(edge));
        EXPECT_NE(stage().card(), nullptr);
        return stage().card() ? qobject_cast<ExchangeCard*>(stage().card()->content()) : nullptr;
    }
};

TEST_F(Exchange, NoMessagesReadsSoWithoutRetry)
{
    backend->answer("getAgentTranscriptTail",
                    JSON::array({orgChartMessage("x1", "cy", true), orgChartMessage("x2", "cy", false)}));
    open();
    ExchangeCard* card = pickExchange();
    ASSERT_NE(card, nullptr);
    h.advance(0ms);
    EXPECT_EQ(card->statusText(), "No messages between these two yet.");
    EXPECT_EQ(card->retryButton(), nullptr);
    EXPECT_EQ(backend->lastArgs("getAgentTranscriptTail"), JSON::object({{"agentId", "ada"}, {"limit", 200}}));
}

TEST_F(Exchange, ShowsTheLastThirtyScrolledToTheEnd)
{
    JSON::Array entries;
    for (int i = 0; i < 45; ++i)
        entries.append(orgChartMessage(QStringLiteral("m%1").arg(i), "bo", i % 2 == 0));
    backend->answer("getAgentTranscriptTail", JSON(entries));
    open();
    ExchangeCard* card = pickExchange();
    ASSERT_NE(card, nullptr);
    h.advance(0ms);
    ASSERT_TRUE(card->lines().has_value());
    ASSERT_EQ(card->lines()->size(), 30);
    EXPECT_EQ(card->lines()->first().id, "m15");
    EXPECT_EQ(card->lines()->last().id, "m44");
    EXPECT_TRUE(card->statusText().isEmpty());
    QScrollBar* bar = card->area()->verticalScrollBar();
    EXPECT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), bar->maximum());
}

TEST(ExchangeWithoutBackend, FailsAtOnceAndRetryTriesAgain)
{
    // A roster with no service behind it.
    test::AppHarness h{false};
    Agent ada;
    ada.id = "ada";
    ada.name = "Ada";
    ada.conversationPartnerIds = {"bo"};
    Agent bo;
    bo.id = "bo";
    bo.name = "Bo";
    h.service().apply(BackendEvent(BackendEvent::Agents{{ada, bo}}));
    h.advance(0ms);
    ASSERT_FALSE(h.service().hasBackend());
    ASSERT_EQ(h.roster().agents().size(), 2);
    OrgChartView chart(networkModels(*h.context), viewerLocks(*h.context));
    chart.resize(1000, 700);
    h.advance(0ms);
    chart.stage()->setPick(NetworkPick::line({"msg::ada::bo", "ada", "bo", AgentNetwork::EdgeKind::message}));
    ASSERT_NE(chart.stage()->card(), nullptr);
    auto* card = qobject_cast<ExchangeCard*>(chart.stage()->card()->content());
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->statusText(), "Couldn't load this conversation.");
    ASSERT_NE(card->retryButton(), nullptr);
    EXPECT_EQ(card->retryButton()->text(), "Retry");
    const QString key = card->loadKey();
    QTest::mouseClick(card->retryButton(), Qt::LeftButton);
    h.advance(0ms);
    EXPECT_NE(card->loadKey(), key);
    EXPECT_EQ(card->attempt(), 1);
    EXPECT_TRUE(card->failed());
}

TEST_F(Exchange, AFailingReloadKeepsRowsButNotAnEmptyList)
{
    backend->answer("getAgentTranscriptTail", JSON::array({orgChartMessage("m1", "bo", true)}));
    open();
    ExchangeCard* card = pickExchange();
    ASSERT_NE(card, nullptr);
    h.advance(0ms);
    ASSERT_EQ(card->lines()->size(), 1);

    // Ada's update changes the load key; that read fails.
    backend->fail("getAgentTranscriptTail", std::runtime_error("gateway down"));
    QList<JSON> later = team();
    later[0] = orgChartAgent("ada", "Ada", {{"conversationPartnerIds", orgChartPartners({"bo"})}, {"updatedAt", 5.0}});
    roster(later);
    EXPECT_TRUE(card->loadKey().contains("|5|"));
    h.advance(0ms);
    EXPECT_EQ(card->lines()->size(), 1);
    EXPECT_FALSE(card->failed());
    EXPECT_TRUE(card->statusText().isEmpty());

    // From an empty list, the same failure shows.
    backend->answer("getAgentTranscriptTail", JSON::array({}));
    card->retry();
    h.advance(0ms);
    EXPECT_EQ(card->statusText(), "No messages between these two yet.");
    backend->fail("getAgentTranscriptTail", std::runtime_error("gateway down"));
    card->retry();
    h.advance(0ms);
    EXPECT_EQ(card->statusText(), "Couldn't load this conversation.");
}

TEST_F(Exchange, ANewKeyCancelsTheLoadInFlight)
{
    auto slow = backend->hold("getAgentTranscriptTail");
    open();
    ExchangeCard* card = pickExchange();
    ASSERT_NE(card, nullptr);
    h.advance(0ms);
    EXPECT_EQ(card->statusText(), "Loading conversation…");
    backend->answer("getAgentTranscriptTail", JSON::array({orgChartMessage("new", "bo", true)}));
    card->retry();
    h.advance(0ms);
    ASSERT_TRUE(card->lines().has_value());
    slow->answer(JSON::array({orgChartMessage("old1", "bo", true), orgChartMessage("old2", "bo", true)}));
    h.advance(0ms);
    ASSERT_EQ(card->lines()->size(), 1);
    EXPECT_EQ(card->lines()->first().id, "new");
    EXPECT_EQ(stage().pick()->edge, edge);
    // The caption follows the pair's activity.
    EXPECT_EQ(card->head()->caption(), "Agent-to-agent conversation");
}

} // namespace OrgChartTests
