#include "app/call/private/BannerButton.h"
#include "app/call/private/BannerPointer.h"
#include "app/call/private/BannerTranscript.h"
#include "app/call/private/BannerWave.h"
#include "app/call/private/CallBannerCard.h"
#include "app/call/CallBannerWindow.h"
#include "core/agents/Agent.h"
#include "core/store/CallStore.h"
#include "core/store/ServiceLink.h"
#include "core/voice/DemoCall.h"
#include "app/ui/Announcer.h"
#include "app/AppHarness.h"
#include "support/FakeBackend.h"

#include <QAccessible>
#include <QApplication>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

namespace CallBannerTests {

using namespace std::chrono_literals;
using namespace pelmar;
using namespace pelmar::test;

namespace {

// A demo call that counts what the store asked of it.
class CallBannerSpyEngine final : public CallEngine {
public:
    explicit CallBannerSpyEngine(std::shared_ptr<CallEngine> inner) : m_inner(std::move(inner)) {}
    void start(const QString& id, const QString& name, const QString& colour) override
    {
        ++starts;
        m_inner->start(id, name, colour);
    }
    void setMuted(bool muted) override { m_inner->setMuted(muted); }
    void hangUp() override
    {
        ++hangUps;
        m_inner->hangUp();
    }
    void observe(Listener listener) override { m_inner->observe(std::move(listener)); }
    void dismiss() override
    {
        ++dismissals;
        m_inner->dismiss();
    }
    int starts = 0;
    int hangUps = 0;
    int dismissals = 0;

private:
    std::shared_ptr<CallEngine> m_inner;
};

class CallBannerTest : public ::testing::Test {
protected:
    AppHarness app{false};
    std::shared_ptr<FakeBackend> backend = std::make_shared<FakeBackend>(&app.time);
    std::shared_ptr<CallBannerSpyEngine> engine;
    Agent ava;

    void SetUp() override
    {
        engine = std::make_shared<CallBannerSpyEngine>(DemoCall::create(1, &app.time, &app.time));
        backend->engine = engine;
        launch(app.service().connect(backend));
        drainEvents();
        ava.id = QStringLiteral("ava");
        ava.name = QStringLiteral("Ava");
    }

    void TearDown() override
    {
        app.service().resetAll();
        drainEvents();
    }

    CallBannerWindow& banner() { return app.context->callBanner(); }
    CallBannerCard* card() { return banner().card(); }
    AppStore& store() { return app.store(); }

    // A call state put straight into the store.
    void show(CallState state)
    {
        app.calls().applyCallState(state);
        drainEvents();
    }
    static CallState failedCall()
    {
        CallState state;
        state.phase = CallState::Phase::ended;
        state.failed = true;
        state.status = QStringLiteral("The voice service is busy.");
        state.agentId = QStringLiteral("ava");
        state.agentName = QStringLiteral("Ava");
        state.endedAt = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000, Qt::UTC);
        return state;
    }
};

} // namespace

TEST(CallBannerPlacement, TopRightOfTheScreenAndClampedHeights)
{
    EXPECT_EQ(CallBannerWindow::placement(QRect(0, 0, 1440, 900)), QRect(1036, 2, 416, 134));
    // A second screen to the right, below a top bar.
    EXPECT_EQ(CallBannerWindow::placement(QRect(1920, 32, 2560, 1400)), QRect(1920 + 2560 - 404, 34, 416, 134));
    for (const auto& [measured, panel] : {std::pair{77.4, 134}, {20.0, 96}, {900.0, 536}, {78.0, 134}, {40.2, 97}})
        EXPECT_EQ(CallBannerWindow::panelHeight(CallBannerWindow::clampedHeight(measured)), panel) << measured;
}

// Without a compositing manager the panel is the card alone, in its place:
// no margin of transparent pixels the X server would paint black.
TEST(CallBannerPlacement, WithoutMarginsThePanelIsTheCard)
{
    EXPECT_EQ(CallBannerWindow::placement(QRect(0, 0, 1440, 900), {}), QRect(1440 - 16 - 360, 12, 360, 78));
    EXPECT_EQ(CallBannerWindow::panelHeight(78, {}), 78);
}

TEST_F(CallBannerTest, AScreenWithoutCompositingGetsAPanelWithoutMargin)
{
    for (const bool composited : {false, true}) {
        SCOPED_TRACE(composited ? "composited" : "not composited");
        banner().setCompositing([composited] { return composited; });
        banner().callAgent(ava);
        drainEvents();
        CallBannerPanel* panel = banner().panel();
        ASSERT_TRUE(panel && banner().card());
        EXPECT_EQ(panel->isShadowed(), composited);
        EXPECT_EQ(panel->testAttribute(Qt::WA_TranslucentBackground), composited);
        const QRect card = banner().card()->geometry();
        if (composited) {
            EXPECT_EQ(card.topLeft(), QPoint(CallBannerWindow::sideMargin, CallBannerWindow::topMargin));
            EXPECT_GT(panel->width(), card.width());
        } else {
            EXPECT_EQ(card.topLeft(), QPoint(0, 0));
            EXPECT_EQ(panel->size(), QSize(card.width(), panel->height()));
            EXPECT_EQ(panel->height(), CallBannerWindow::panelHeight(banner().height(), {}));
            EXPECT_FALSE(panel->mask().isEmpty());
        }
        app.calls().hangUp();
        app.advance(2s);
        ASSERT_FALSE(banner().panel());
    }
}

TEST_F(CallBannerTest, ThePanelShowsExactlyWhileTheStoreHasACall)
{
    EXPECT_EQ(banner().followed(), &store());
    EXPECT_FALSE(banner().panel());
    banner().callAgent(ava);
    drainEvents();
    EXPECT_EQ(engine->starts, 1);
    ASSERT_TRUE(banner().panel());
    CallBannerPanel* panel = banner().panel();
    EXPECT_TRUE(panel->isVisible());
    EXPECT_TRUE(panel->windowFlags() & Qt::Tool);
    EXPECT_TRUE(panel->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(panel->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(panel->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_TRUE(panel->testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_EQ(panel->width(), 416);

    // Calling during a call starts none and brings the banner forward.
    banner().callAgent(ava);
    drainEvents();
    EXPECT_EQ(engine->starts, 1);
    EXPECT_EQ(banner().panel(), panel);

    // Hung up, the demo call clears itself and the panel goes.
    app.calls().hangUp();
    app.advance(2s);
    EXPECT_FALSE(app.calls().call());
    EXPECT_FALSE(banner().panel());
}

TEST_F(CallBannerTest, ThePanelFollowsTheCardsHeightWithOneAnimationPerChange)
{
    banner().callAgent(ava);
    drainEvents();
    ASSERT_TRUE(banner().panel());
    const int top = banner().panel()->y();
    const int before = banner().animations();
    banner().resizeBanner(150.2);
    EXPECT_EQ(banner().height(), 151);
    banner().resizeBanner(151);
    EXPECT_EQ(banner().animations(), before + 1);
    ASSERT_TRUE(waitUntil([&] { return banner().panel()->height() == 151 + 56; }));
    EXPECT_EQ(banner().panel()->y(), top); // the top edge stays
}

TEST_F(CallBannerTest, CtrlWHangsUpWhileRingingAndDismissesAfterTheEnd)
{
    banner().callAgent(ava);
    drainEvents();
    ASSERT_TRUE(banner().panel());
    banner().panel()->activateWindow();
    QTest::keyClick(banner().panel(), Qt::Key_W, Qt::ControlModifier);
    drainEvents();
    EXPECT_EQ(engine->hangUps, 1);
    EXPECT_EQ(engine->dismissals, 0);
    ASSERT_TRUE(app.calls().call());
    EXPECT_EQ(app.calls().call()->phase, CallState::Phase::ended);
    ASSERT_TRUE(banner().panel());

    banner().panel()->closeByCommand();
    EXPECT_EQ(engine->hangUps, 1);
    EXPECT_EQ(engine->dismissals, 1);
}

TEST_F(CallBannerTest, QuittingHangsUpOnlyACallNotEnded)
{
    banner().callAgent(ava);
    app.advance(3s);
    ASSERT_EQ(app.calls().call()->phase, CallState::Phase::live);
    banner().quitting();
    drainEvents();
    EXPECT_EQ(engine->hangUps, 1);
    ASSERT_EQ(app.calls().call()->phase, CallState::Phase::ended);
    banner().quitting();
    EXPECT_EQ(engine->hangUps, 1);
    app.advance(2s);
    banner().quitting(); // no call at all
    EXPECT_EQ(engine->hangUps, 1);
}

TEST_F(CallBannerTest, RingingShowsCallingAndTheRedDiscOnly)
{
    banner().callAgent(ava);
    drainEvents();
    ASSERT_TRUE(card());
    EXPECT_EQ(card()->name(), "Ava");
    EXPECT_EQ(card()->status(), "Calling…");
    EXPECT_TRUE(card()->showsHangUpDisc());
    EXPECT_FALSE(card()->showsWave());
    EXPECT_FALSE(card()->showsTranscript());
    EXPECT_TRUE(card()->buttons().isEmpty());
    QTest::mouseClick(card()->hangUpDisc(), Qt::LeftButton);
    EXPECT_EQ(engine->hangUps, 1);
}

TEST_F(CallBannerTest, ALiveCallCountsItsSecondsAndMutes)
{
    banner().callAgent(ava);
    app.advance(2400ms);
    ASSERT_EQ(app.calls().call()->phase, CallState::Phase::live);
    ASSERT_TRUE(card());
    EXPECT_FALSE(card()->showsHangUpDisc());
    EXPECT_TRUE(card()->showsWave());
    QStringList seen{card()->status()};
    for (int i = 0; i < 2; ++i) {
        app.advance(1s);
        seen.append(card()->status());
    }
    EXPECT_EQ(seen, (QStringList{"0:00", "0:01", "0:02"}));

    QStringList titles;
    for (BannerButton* button : card()->buttons())
        titles.append(button->title());
    EXPECT_EQ(titles, (QStringList{"Mute", "Transcript", "End"}));
    // The three share the row's width.
    EXPECT_LE(std::abs(card()->buttons()[0]->width() - card()->buttons()[2]->width()), 1);

    QTest::mouseClick(card()->button("Mute"), Qt::LeftButton);
    drainEvents();
    EXPECT_TRUE(app.calls().call()->isMuted);
    BannerButton* unmute = card()->button("Unmute");
    ASSERT_TRUE(unmute);
    EXPECT_EQ(unmute->colour(), BannerLook::mutedOrange());
    EXPECT_EQ(unmute->glyph()->symbol, "mic.slash.fill");
    EXPECT_FALSE(unmute->isOn());
}

// By keys alone: the banner takes the keyboard on its first control, Tab
// goes through Mute, Transcript and End, Space and Return press them, F6
// gives the keyboard back, and the start and the end of the call are said
// in the window that has the keyboard.
TEST_F(CallBannerTest, TheCallIsHeardAndWorkedByKeys)
{
    QWidget home;
    home.show();
    home.activateWindow();
    ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == &home; }));

    banner().callAgent(ava);
    drainEvents();
    EXPECT_EQ(Announcer::lastSaid(&home), "Call: Ava, Calling…");
    ASSERT_TRUE(card());
    QAccessibleInterface* group = QAccessible::queryAccessibleInterface(card());
    ASSERT_TRUE(group);
    EXPECT_EQ(group->role(), QAccessible::Grouping);
    EXPECT_EQ(group->text(QAccessible::Name), "Call");
    // Ringing, the red disc is where the keyboard lands.
    EXPECT_EQ(card()->firstControl(), card()->hangUpDisc());
    EXPECT_TRUE(card()->hangUpDisc()->focusPolicy() & Qt::TabFocus);

    app.advance(2500ms);
    ASSERT_EQ(app.calls().call()->phase, CallState::Phase::live);
    EXPECT_EQ(Announcer::lastSaid(&home), "Call: Ava, Calling…") << "the connection said again";
    ASSERT_TRUE(banner().takeKeyboard());
    CallBannerPanel* panel = banner().panel();
    ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == panel; }));
    ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == card()->button("Mute"); }));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    drainEvents();
    EXPECT_TRUE(app.calls().call()->isMuted);
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(card()->button("Unmute"))->state().selected);

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), card()->button("Transcript"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    drainEvents();
    EXPECT_TRUE(card()->showsTranscript());

    // F6 leaves for the window the keyboard came from, and comes back.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6);
    ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == &home; }));
    ASSERT_TRUE(banner().takeKeyboard());
    ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == panel; }));

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), card()->button("End"));
    app.advance(3s);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    drainEvents();
    EXPECT_EQ(engine->hangUps, 1);
    ASSERT_EQ(app.calls().call()->phase, CallState::Phase::ended);
    // Its controls gone, the keyboard goes home, where the end is said.
    EXPECT_TRUE(waitUntil([&] { return QApplication::activeWindow() == &home; }));
    EXPECT_TRUE(Announcer::lastSaid(&home).startsWith(u"Call ended · 0:0")) << Announcer::lastSaid(&home).toStdString();
}

TEST_F(CallBannerTest, TheTranscriptOpensTallerAndTheFirstLineReplacesTheHint)
{
    banner().callAgent(ava);
    app.advance(2500ms);
    ASSERT_TRUE(card());
    const double shorter = banner().height();
    QTest::mouseClick(card()->button("Transcript"), Qt::LeftButton);
    drainEvents();
    EXPECT_TRUE(card()->showsTranscript());
    EXPECT_TRUE(card()->button("Transcript")->isOn());
    EXPECT_TRUE(card()->transcript()->showsHint());
    EXPECT_GT(banner().height(), shorter);
    app.advance(1s); // the agent's first line
    EXPECT_FALSE(card()->transcript()->showsHint());
    EXPECT_EQ(card()->transcript()->lines().size(), 1);
}

TEST_F(CallBannerTest, AFailedCallShowsCloseAndWaitsWhileThePointerRestsOnIt)
{
    show(failedCall());
    ASSERT_TRUE(card());
    EXPECT_EQ(card()->status(), "The voice service is busy.");
    QStringList titles;
    for (BannerButton* button : card()->buttons())
        titles.append(button->title());
    EXPECT_EQ(titles, QStringList{"Close"});

    banner().pointer().setInside(true);
    app.advance(25s);
    EXPECT_EQ(engine->dismissals, 0);
    banner().pointer().setInside(false); // a fresh 20 s from here
    app.advance(19s);
    EXPECT_EQ(engine->dismissals, 0);
    app.advance(1s);
    EXPECT_EQ(engine->dismissals, 1);

    // A call re-dated meanwhile is not dismissed by the old wait.
    CallState later = failedCall();
    show(later);
    app.advance(10s);
    later.endedAt = later.endedAt->addSecs(5);
    show(later);
    app.advance(10s);
    EXPECT_EQ(engine->dismissals, 1);
    QTest::mouseClick(card()->button("Close"), Qt::LeftButton);
    EXPECT_EQ(engine->dismissals, 2);
}

TEST(BannerWave, BarsRiseAtOnceAndFallByPointEightTwoPerSixtieth)
{
    const QDateTime t0 = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000, Qt::UTC);
    BannerWave::Memory silent;
    for (double h : silent.step({}, true, t0))
        EXPECT_DOUBLE_EQ(h, 2);

    BannerWave::Memory loud;
    const auto heights = loud.step({1.0}, true, t0);
    EXPECT_NEAR(heights[22], 18, 0.01);
    EXPECT_NEAR(heights[23], 18, 0.01);
    EXPECT_NEAR(heights[0], 2.55, 0.01);
    EXPECT_NEAR(heights[45], 2.55, 0.01);
    EXPECT_NEAR(BannerWave::Memory{}.step({1.0}, false, t0)[22], 14, 0.01); // listening: the smaller gain

    // From 1 to 0: six frames, or one late frame, leave 0.82^6.
    BannerWave::Memory frames = loud;
    for (int i = 1; i <= 6; ++i)
        frames.step({0.0}, true, t0.addMSecs(qint64(std::round(i * 1000.0 / 60))));
    BannerWave::Memory late = loud;
    late.step({0.0}, true, t0.addMSecs(100));
    EXPECT_NEAR(frames.levels[22], std::pow(0.82, 6), 0.005);
    EXPECT_NEAR(late.levels[22], std::pow(0.82, 6), 1e-9);
    EXPECT_NEAR(late.levels[22], 0.30, 0.01);

    // Above 1 counts as 1; NaN and negative as 0.
    BannerWave::Memory odd;
    const auto clamped = odd.step({7.0, std::nan(""), -3.0}, true, t0);
    EXPECT_NEAR(odd.levels[22], 1, 1e-9);  // f = 0.0… → level 7
    EXPECT_NEAR(odd.levels[0], 0, 1e-9);   // f = 2.87 → level −3
    EXPECT_NEAR(odd.levels[11], 0, 1e-9);  // f = 1.47 → NaN
    EXPECT_NEAR(clamped[22], 18, 0.01);
}

TEST_F(CallBannerTest, TheWavesFramesRunOnlyWhileItShows)
{
    banner().callAgent(ava);
    drainEvents();
    ASSERT_TRUE(card());
    EXPECT_FALSE(card()->wave()->framesRunning()); // ringing: no wave
    app.advance(2500ms);
    EXPECT_TRUE(card()->wave()->framesRunning());
    app.calls().hangUp();
    drainEvents();
    EXPECT_FALSE(card()->wave()->framesRunning());
}

TEST(BannerTranscript, FollowsItsFootUnlessScrolledUp)
{
    BannerTranscript transcript;
    transcript.resize(360, 100);
    transcript.show();
    EXPECT_TRUE(transcript.showsHint());
    QList<CallLine> lines;
    for (int i = 0; i < 30; ++i)
        lines.append({i % 2 == 0, QStringLiteral("Line %1 of the call, long enough to wrap once or so.").arg(i)});
    transcript.setLines(lines);
    drainEvents();
    EXPECT_FALSE(transcript.showsHint());
    EXPECT_EQ(transcript.height(), int(BannerTranscript::maxHeight));
    QScrollBar* bar = transcript.verticalScrollBar();
    EXPECT_EQ(bar->value(), bar->maximum());

    bar->setValue(bar->maximum() - 100); // scrolled up
    lines.append({false, QStringLiteral("One more.")});
    transcript.setLines(lines);
    drainEvents();
    EXPECT_LT(bar->value(), bar->maximum() - 24);

    bar->setValue(bar->maximum() - 10); // back near the foot
    lines.append({true, QStringLiteral("And another.")});
    transcript.setLines(lines);
    drainEvents();
    EXPECT_EQ(bar->value(), bar->maximum());
}

TEST(TranscriptGlyph, ThreeLinesOnAFifteenthGrid)
{
    const QPainterPath path = TranscriptGlyph::path(QRectF(0, 0, 15, 40));
    EXPECT_EQ(path.elementCount(), 6);
    EXPECT_EQ(QPointF(path.elementAt(0)), QPointF(1.5, 4.5));
    EXPECT_EQ(QPointF(path.elementAt(5)), QPointF(8.5, 10.5));
}

} // namespace CallBannerTests
