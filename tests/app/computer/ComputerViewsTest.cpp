#include "app/computer/private/ComputerBar.h"
#include "app/computer/ComputerFullView.h"
#include "app/computer/private/ComputerPlaceholderView.h"
#include "app/computer/private/ComputerScreenView.h"
#include "app/computer/private/ComputerStreamLog.h"
#include "app/computer/private/ComputerTopBar.h"
#include "app/computer/private/HandoffBanner.h"
#include "app/computer/private/HelperStrip.h"
#include "app/computer/private/ScreenEvents.h"
#include "app/shell/ViewParts.h"
#include "app/state/ViewHooks.h"
#include "app/state/WindowState.h"
#include "app/ui/Theme.h"
#include "core/backend/BackendEvent.h"

#include "app/AppHarness.h"
#include "app/computer/FakeScreenWeb.h"
#include "core/store/AgentRoster.h"
#include "core/store/ServiceLink.h"
#include "support/FakeBackend.h"

#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

namespace ComputerViewsTests {

using namespace pelmar;
using namespace pelmar::test;
using namespace std::chrono_literals;

const QString screenAddress = QStringLiteral("https://box.example/vnc/index.html?path=websockify%3Ftoken%3Dt");

// A harness over a fake backend, with one agent "a1" named Ada.
class ComputerViews : public ::testing::Test {
protected:
    AppHarness h{false};
    std::shared_ptr<FakeBackend> backend = std::make_shared<FakeBackend>(&h.time);
    FakeScreenWebs webs;

    void SetUp() override
    {
        h.context->viewHooks().liveScreens = [this] { return &webs; };
        backend->setFallback("listAgents",
                             FakeBackend::Reply{JSON::object({{"agents", JSON::array({JSON::object(
                                                                             {{"id", "a1"}, {"name", "Ada"}})})}})});
        run(h.service().connect(backend));
        h.advance(0ms);
        ASSERT_TRUE(h.roster().agent("a1"));
    }
    void TearDown() override { backend.reset(); }

    void runningComputer(JSON extra = JSON::object({}))
    {
        JSON::Object status{{"agentId", "a1"}, {"state", "running"}, {"vncUrl", screenAddress}};
        if (const JSON::Object* more = extra.objectPtr()) {
            for (auto it = more->begin(); it != more->end(); ++it)
                status.insert(it->key, it->value);
        }
        h.service().apply(BackendEvent::Computer{JSON(status)});
        h.advance(0ms);
    }
    void helpers(int n)
    {
        QList<JSON> list;
        for (int i = 1; i <= n; ++i)
            list << JSON::object({{"subagentId", QString("h%1").arg(i)},
                                  {"status", "running"},
                                  {"subagentType", "computerUse"},
                                  {"title", QString("Helper %1").arg(i)}});
        h.service().apply(BackendEvent::Subagents{"a1", list});
        h.advance(0ms);
    }
    // Keeps the lines a screen view hands its stream log, still passing
    // them on. Read here rather than from the log's file, which every test
    // program of the machine shares and each empties as it starts.
    static void recordLog(ScreenEvents& events, QStringList& lines)
    {
        events.onLog = [toLog = events.onLog, &lines](const QString& line) {
            lines << line;
            toLog(line);
        };
    }
};

TEST_F(ComputerViews, ScreenViewSearchesForItsSocket)
{
    const auto unanswered = backend->hold("screenURL");
    backend->answer("screenURL", JSON());
    backend->answer("screenURL", JSON("wss://box.example/websockify?token=t"));
    auto events = std::make_shared<ScreenEvents>();
    ComputerScreenView view(h.computers(), h.service(), h.context->sleeper(), h.context->clock(), screenAddress, true,
                            events, h.context->viewHooks().liveScreens);
    QStringList phases;
    QObject::connect(&view, &ComputerScreenView::phaseWritten, [&](const QString& p) { phases << p; });
    h.advance(0ms);
    EXPECT_EQ(backend->count("screenURL"), 1);
    // The search has started, and set where its lines go.
    QStringList logged;
    recordLog(*events, logged);
    unanswered->answer(JSON());
    h.advance(0ms);
    EXPECT_FALSE(view.socket());
    h.advance(2999ms);
    EXPECT_EQ(backend->count("screenURL"), 1);
    h.advance(1ms);
    EXPECT_EQ(backend->count("screenURL"), 2);
    h.advance(3000ms);
    EXPECT_EQ(backend->count("screenURL"), 3);
    EXPECT_EQ(logged.filter(QStringLiteral("box reachability outcome=network method=screenSocket")).size(), 1)
        << logged.join(u'\n').toStdString();
    ASSERT_TRUE(view.socket());
    EXPECT_EQ(*view.socket(), QUrl("wss://box.example/websockify?token=t"));
    EXPECT_EQ(phases, QStringList{"starting"});
    LiveScreen* first = view.liveScreen();
    ASSERT_TRUE(first);
    EXPECT_FALSE(first->viewOnly());

    // The event stream coming back searches again: the same address keeps
    // the screen, a new one replaces it.
    backend->answer("screenURL", JSON("wss://box.example/websockify?token=t"));
    h.service().apply(BackendEvent::Connection{true});
    h.advance(0ms);
    EXPECT_EQ(backend->count("screenURL"), 4);
    EXPECT_EQ(view.liveScreen(), first);
    EXPECT_EQ(phases.size(), 1);
    backend->answer("screenURL", JSON("wss://box.example/websockify?token=u"));
    h.service().apply(BackendEvent::Connection{false});
    h.advance(0ms);
    EXPECT_NE(view.liveScreen(), first);
    EXPECT_EQ(phases, (QStringList{"starting", "starting"}));
}

TEST_F(ComputerViews, ScreenViewGivesUpAfterTwentyTries)
{
    backend->setFallback("screenURL", FakeBackend::Reply{JSON()});
    ComputerScreenView view(h.computers(), h.service(), h.context->sleeper(), h.context->clock(), screenAddress, false,
                            nullptr, h.context->viewHooks().liveScreens);
    h.advance(0ms);
    for (int i = 0; i < 30; ++i)
        h.advance(3000ms);
    EXPECT_EQ(backend->count("screenURL"), ComputerScreenView::maxTries);
    EXPECT_FALSE(view.socket());
}

TEST(ComputerBar, PercentsAndStillness)
{
    AppHarness h;
    ComputerBar bar(h.context->theme());
    bar.setPercent(150);
    EXPECT_EQ(bar.percentText(), "150%");
    bar.setPercent(42.5);
    EXPECT_EQ(bar.percentText(), "43%");
    EXPECT_EQ(bar.accessibleName(), "43%");

    // A full track at 150: the fill reaches the end of the bar (drawn on
    // a clear image, so only the bar's own alpha counts).
    const auto draw = [&bar] {
        QImage image(bar.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        bar.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    };
    bar.setColour(Qt::red);
    bar.resize(237, 18);
    bar.setPercent(150);
    const QImage full = draw();
    bar.setPercent(50);
    const QImage half = draw();
    const int barEnd = 237 - QFontMetrics(h.context->theme().look().font(13)).horizontalAdvance("150%") - 8 - 4;
    EXPECT_GT(qAlpha(full.pixel(barEnd, 9)), 200);
    EXPECT_LT(qAlpha(half.pixel(barEnd, 9)), 100);
    EXPECT_GT(qAlpha(half.pixel(4, 9)), 200);

    bar.setPercent(std::nullopt);
    EXPECT_EQ(bar.accessibleName(), "Loading");
    EXPECT_NE(bar.segmentOffset(0.7), 0);
    h.context->theme().setReduceMotion(true);
    EXPECT_EQ(bar.segmentOffset(0.7), 0);
    ScreenSpinner spinner(h.context->theme(), Qt::white, 16);
    spinner.show();
    EXPECT_EQ(spinner.angle(0.3), -135);
    EXPECT_FALSE(spinner.animating());
}

TEST(ComputerPlaceholderView, FailureLineFollowsTheReason)
{
    AppHarness h;
    test::TempDir dir;
    ComputerStreamLog log(dir.filePath("Pelmar"));
    int retried = 0;
    ComputerPlaceholderView view(h.context->theme(), log, ComputerPlaceholderView::Tone::cover, [&] { ++retried; });
    view.setCopy({"Can't reach Ada's screen", std::nullopt, false, true});
    EXPECT_EQ(view.message(), "Can't reach Ada's screen");
    EXPECT_EQ(view.failureLine(), "The computer's status could not be read. Try again in a little while.");
    log.write("guest renderer gone reason=crashed");
    EXPECT_EQ(view.failureLine(), "The computer's status could not be read. The screen page crashed.");
    view.resize(600, 400);
    view.show();
    QTest::mouseClick(view.retryButton(), Qt::LeftButton);
    EXPECT_EQ(retried, 1);
    view.setCopy({"Booting up the computer", std::nullopt, true, false});
    EXPECT_TRUE(view.failureLine().isEmpty());
    EXPECT_FALSE(view.bar()->isHidden());
    EXPECT_TRUE(view.retryButton()->isHidden());
}

TEST_F(ComputerViews, FullViewWithoutAScreenShowsThePlaceholder)
{
    h.context->window().setComputer(WindowState::ComputerOpen{"nobody", std::nullopt});
    ComputerFullView view(computerModels(*h.context), *h.context->window().computer());
    EXPECT_EQ(view.title(), "This agent");
    ASSERT_TRUE(view.placeholder());
    EXPECT_EQ(view.placeholder()->copy().message, "Switching to This agent's screen…");
    EXPECT_FALSE(view.screen());
    EXPECT_EQ(view.screenKey(), "setup");
    EXPECT_EQ(view.accessibleName(), "This agent's screen");
}

TEST_F(ComputerViews, ArrowKeysAndPicksSwitchHelpers)
{
    h.context->window().setComputer(WindowState::ComputerOpen{"a1", QString("h3")});
    ComputerFullView view(computerModels(*h.context), *h.context->window().computer());
    runningComputer();
    helpers(3);
    EXPECT_EQ(view.activeId(), "h3");
    EXPECT_EQ(view.helperTitle(), "Helper 3");
    ASSERT_TRUE(view.strip());
    EXPECT_EQ(view.strip()->helpers().size(), 2);
    EXPECT_EQ(view.strip()->helpers().first().subagentId, "h1");
    const auto follow = [&] { view.setOpen(*h.context->window().computer()); };
    view.hostKey("ArrowRight");
    follow();
    EXPECT_EQ(view.activeId(), "h1");
    EXPECT_EQ(view.phase(), "starting");
    view.hostKey("ArrowUp");
    follow();
    EXPECT_EQ(view.activeId(), "h3");
    view.pickHelper("h2");
    follow();
    EXPECT_EQ(view.activeId(), "h2");
    EXPECT_EQ(view.screenKey(), "h2");
}

// The clipboard crosses on gestures only, never echoes, and reaches this
// computer only while the large screen has the keyboard.
TEST_F(ComputerViews, ClipboardCrossesOnGestures)
{
    QWidget window;
    window.resize(1040, 760);
    h.context->window().setComputer(WindowState::ComputerOpen{"a1", std::nullopt});
    auto* view = new ComputerFullView(computerModels(*h.context), *h.context->window().computer(), &window);
    view->resize(1040, 760);
    backend->setFallback("screenURL", FakeBackend::Reply{JSON("wss://box.example/websockify?token=t")});
    runningComputer();
    h.advance(0ms);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(webs.last());
    auto page = webs.last();
    page->focused = true;
    QClipboard* clipboard = QApplication::clipboard();
    clipboard->setText("before");
    h.advance(0ms);
    page->callbacks.message({{"phase", "connected"}});
    EXPECT_EQ(view->phase(), "connected");
    // Connecting offers the local clipboard once and gives the screen the keys.
    ASSERT_EQ(page->scripts.size(), 1);
    EXPECT_TRUE(page->scripts.last().contains("pelmarClipboardIn([\"before\"][0])"));
    EXPECT_EQ(page->focusCalls, 1);

    // A remote copy is written once and not sent back on the next click.
    page->callbacks.message({{"clipboard", "remote"}});
    h.advance(0ms);
    EXPECT_EQ(clipboard->text(), "remote");
    h.advance(1000ms);
    page->callbacks.pointerDown();
    EXPECT_EQ(page->scripts.size(), 1);
    page->callbacks.message({{"clipboard", "remote"}});
    EXPECT_EQ(view->bridge().sentToDesktop, "remote");

    // Focus outside the screen: nothing is written.
    page->focused = false;
    page->callbacks.message({{"clipboard", "outside"}});
    EXPECT_EQ(clipboard->text(), "remote");
    page->focused = true;

    // Two clicks 0.1 s apart after a local copy send once; a click 0.2 s
    // after the first sends the newer text.
    clipboard->setText("local one");
    h.advance(1000ms);
    page->callbacks.pointerDown();
    h.advance(100ms);
    clipboard->setText("local two");
    page->callbacks.pointerDown();
    EXPECT_EQ(page->scripts.size(), 2);
    EXPECT_TRUE(page->scripts.last().contains("local one"));
    h.advance(100ms);
    page->callbacks.pointerDown();
    EXPECT_EQ(page->scripts.size(), 3);
    EXPECT_TRUE(page->scripts.last().contains("local two"));

    // Ctrl+V: unchanged clipboard → keys only; changed → the text first.
    page->callbacks.pasteKey(false);
    EXPECT_EQ(page->scripts.last(), "window.pelmarPasteKeys && window.pelmarPasteKeys(null,false)");
    clipboard->setText("pasted");
    page->callbacks.pasteKey(true);
    EXPECT_EQ(page->scripts.last(), "window.pelmarPasteKeys && window.pelmarPasteKeys([\"pasted\"][0],true)");
    // Not connected: taken, nothing sent.
    page->callbacks.message({{"phase", "disconnected"}});
    const qsizetype sent = page->scripts.size();
    clipboard->setText("later");
    page->callbacks.pasteKey(false);
    page->callbacks.pointerDown();
    EXPECT_EQ(page->scripts.size(), sent);
}

TEST_F(ComputerViews, StripShowsFourTilesOrThreeAndMore)
{
    struct Case {
        int helpers;
        int tiles;
        QString more;
    };
    const Case cases[] = {{1, 1, {}}, {4, 4, {}}, {5, 4, "and 2 more"}, {9, 4, "and 6 more"}};
    for (const Case& c : cases) {
        QList<ComputerHelper> list;
        for (int i = 1; i <= c.helpers; ++i)
            list << ComputerHelper{QString("h%1").arg(i), QString("Helper %1").arg(i)};
        QStringList picked;
        HelperStrip strip(computerModels(*h.context), list, std::nullopt, [&](const QString& id) { picked << id; });
        EXPECT_EQ(strip.tiles().size(), c.tiles) << c.helpers;
        if (c.more.isEmpty()) {
            EXPECT_FALSE(strip.moreTile());
            continue;
        }
        ASSERT_TRUE(strip.moreTile());
        const int hidden = c.helpers - 3;
        EXPECT_EQ(strip.moreTile()->toolTip(), QString("%1 more screens").arg(hidden));
        EXPECT_EQ(strip.moreTile()->accessibleName(), QString("Show %1 more screens").arg(hidden));
        EXPECT_TRUE(strip.moreTile()->findChildren<QWidget*>().size() > 0);
        std::unique_ptr<QMenu> menu(strip.makeMoreMenu(nullptr));
        ASSERT_EQ(menu->actions().size(), hidden);
        EXPECT_EQ(menu->actions().first()->text(), "Helper 4");
        menu->actions().last()->trigger();
        EXPECT_EQ(picked, QStringList{QString("h%1").arg(c.helpers)});
        QTest::mouseClick(strip.tiles().first(), Qt::LeftButton);
    }
}

TEST_F(ComputerViews, HandoffAnswersHandBackAndCloseAtOnce)
{
    EXPECT_EQ(HandoffBanner::textFor("Ada", " \n "), "Ada needs you");
    EXPECT_EQ(HandoffBanner::textFor("Ada", "  Sign in  "), "  Sign in  ");
    struct Case {
        bool skip;
        QString trigger;
    };
    for (const Case& c : {Case{true, "dismissed"}, Case{false, "button"}}) {
        h.context->window().setComputer(WindowState::ComputerOpen{"a1", std::nullopt});
        ComputerFullView view(computerModels(*h.context), *h.context->window().computer());
        runningComputer(JSON::object({{"handoff", JSON::object({{"requestId", "r1"}, {"instruction", "  "}})}}));
        ASSERT_TRUE(view.banner());
        EXPECT_EQ(view.banner()->text(), "Ada needs you");
        auto held = backend->hold("rpc:handBackZezidudBox");
        if (c.skip)
            view.banner()->skipStep();
        else
            view.banner()->finishStep();
        EXPECT_FALSE(h.context->window().computer());
        EXPECT_TRUE(held->reached());
        const JSON args = backend->lastArgs("rpc:handBackZezidudBox");
        EXPECT_EQ(args, JSON::object({{"id", "a1"}, {"trigger", c.trigger}}));
        held->answer();
        h.advance(0ms);
        h.service().apply(BackendEvent::Computer{JSON::object({{"agentId", "a1"}, {"state", "running"}})});
    }
}

TEST_F(ComputerViews, LayerFollowsTheWindowsComputer)
{
    QWidget screen;
    screen.resize(1040, 760);
    auto* layer = new ComputerLayer(computerModels(*h.context), &screen);
    layer->setGeometry(screen.rect());
    screen.show();
    layer->show();
    EXPECT_TRUE(layer->isHidden());
    h.context->window().setComputer(WindowState::ComputerOpen{"a1", std::nullopt});
    EXPECT_TRUE(h.context->flags().computerIsOpen);
    ASSERT_TRUE(layer->view());
    EXPECT_FALSE(layer->isHidden());
    ComputerFullView* first = layer->view();
    h.context->window().setComputer(WindowState::ComputerOpen{"a1", QString("h1")});
    EXPECT_EQ(layer->view(), first);
    QTest::mouseClick(first->topBar()->exitButton(), Qt::LeftButton);
    EXPECT_FALSE(h.context->window().computer());
    EXPECT_TRUE(layer->isHidden());
    EXPECT_EQ(first->topBar()->leadingInset(), 8);
}

} // namespace ComputerViewsTests
