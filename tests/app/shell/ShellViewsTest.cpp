/*
 * Tests the main window and its screens over the harness's demo session: colours, zoom, links, the
 * screen for each phase, the sign-in landing, keys, menus as a screen reader gets them, and
 * motion. Most tests share a fixture with a harness that is not started yet; app.start() signs the
 * demo in and brings its roster, and setPhase() reaches the other phases. Keys go straight to a
 * widget, or through the native window where the way there matters, as with the filter that holds
 * keys and posts them again. The effects are then read from the context's state and from the
 * widgets that follow it.
 */
#include "app/composer/MessageField.h"
#include "app/network/OrgChartView.h"
#include "app/network/private/NetworkStage.h"
#include "app/state/KeyHooks.h"
#include "app/pane/AgentPaneColumn.h"
#include "app/pane/PanePage.h"
#include "app/shell/AppRoot.h"
#include "app/shell/MainScreen.h"
#include "app/shell/MainWindow.h"
#include "app/shell/ViewParts.h"
#include "app/signin/SignInScreen.h"
#include "app/state/NewChatState.h"
#include "app/state/PaneState.h"
#include "app/state/SearchState.h"
#include "app/state/SettingsState.h"
#include "app/state/SidebarState.h"
#include "app/state/WindowState.h"
#include "app/ui/Controls.h"
#include "app/ui/LogoShimmer.h"
#include "app/ui/Look.h"
#include "app/ui/Theme.h"
#include "core/computer/ComputerBook.h"

#include "app/AppHarness.h"
#include "support/EventLoop.h"
#include "core/store/AgentRoster.h"
#include "core/store/ComputerStore.h"
#include "core/store/ServiceLink.h"
#include "app/ui/Links.h"

#include <QAccessible>
#include <QApplication>
#include <QAction>
#include <QClipboard>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <optional>

namespace ShellViewsTests {

using namespace pelmar;
using namespace std::chrono_literals;

// Plain fields such as unread are the same in both schemes, while danger() answers by scheme, so
// its colour has to be asked of the look in use and not carried over from another one.
TEST(Look, StoredColoursAreSchemeFreeAndTwinRolesAgree)
{
    const Look light = Look::make(false);
    const Look dark = Look::make(true);
    EXPECT_EQ(light.unread, dark.unread);
    EXPECT_EQ(light.warn, dark.warn);
    EXPECT_EQ(light.yoursText, dark.yoursText);
    EXPECT_EQ(light.onWarn, dark.onWarn);
    EXPECT_NE(light.danger(), dark.danger());
    // These pairs have to stay equal in both schemes, so changing one of them means changing its
    // twin.
    for (const Look& look : {light, dark}) {
        EXPECT_EQ(look.danger(), look.codeText());
        EXPECT_EQ(look.success(), look.green());
    }
    EXPECT_EQ(dark.toggleTint(), QColor(47, 109, 176));
    EXPECT_EQ(light.toggleTint(), QColor(37, 90, 147));
}

// zoomStep() has three kinds of answer: 0.1 up or down, 0.0 for the way back to full size, and
// nullopt for a key that has nothing to do with zoom. A caller must not take 0.0 for "no step".
TEST(Theme, ZoomStepsNeedCtrlAndStayInRange)
{
    EXPECT_EQ(Theme::zoomStep(Qt::Key_Equal, Qt::ControlModifier, "="), 0.1);
    // Shift is let through with plus, since many keyboard layouts need it to type one. With 0 it
    // makes another character, so that is no reset.
    EXPECT_EQ(Theme::zoomStep(Qt::Key_Plus, Qt::ControlModifier | Qt::ShiftModifier, "+"), 0.1);
    EXPECT_EQ(Theme::zoomStep(Qt::Key_Minus, Qt::ControlModifier, "-"), -0.1);
    EXPECT_EQ(Theme::zoomStep(Qt::Key_0, Qt::ControlModifier, "0"), 0.0);
    EXPECT_EQ(Theme::zoomStep(Qt::Key_0, Qt::ControlModifier | Qt::ShiftModifier, ")"), std::nullopt);
    EXPECT_EQ(Theme::zoomStep(Qt::Key_Plus, Qt::ControlModifier | Qt::AltModifier, "+"), std::nullopt);
    // Typed into a field, these are text.
    EXPECT_EQ(Theme::zoomStep(Qt::Key_Minus, Qt::NoModifier, "-"), std::nullopt);
    EXPECT_EQ(Theme::zoomStep(Qt::Key_Plus, Qt::ShiftModifier, "+"), std::nullopt);

    // The result must be exactly 1.5. Adding 0.1 in plain doubles drifts, with 1.2000000000000002
    // after the second step, so zoomed() has to even this out at each step.
    double zoom = 1.0;
    for (int i = 0; i < 5; ++i)
        zoom = Theme::zoomed(zoom, 0.1);
    EXPECT_EQ(zoom, 1.5);
    // The range runs from 0.5 to 3.0, and a step past either end stays at that end. A step of 0.0
    // is a reset and not a pause: 2.3 goes to 1.0.
    EXPECT_EQ(Theme::zoomed(0.5, -0.1), 0.5);
    EXPECT_EQ(Theme::zoomed(3.0, 0.1), 3.0);
    EXPECT_EQ(Theme::zoomed(2.3, 0.0), 1.0);
}

// Letter case counts: "DARK" and "Light" give nullopt just as "system" does, and nullopt leaves
// the decision to the system.
TEST(Theme, OnlyExactChoicesOverrideTheSystem)
{
    EXPECT_EQ(Theme::choiceIsDark("dark"), true);
    EXPECT_EQ(Theme::choiceIsDark("light"), false);
    for (const char* other : {"DARK", "Light", "system", ""})
        EXPECT_EQ(Theme::choiceIsDark(other), std::nullopt) << other;

    test::AppHarness app;
    Theme& theme = app.context->theme();
    QSignalSpy changed(&theme, &Theme::lookChanged);
    const quint64 before = theme.look().generation;
    // Chooses the opposite of the scheme in use, as the test can't know which one the system has
    // given it.
    app.settings.setValue(Theme::themeKey, theme.isDark() ? "light" : "dark");
    // Storing the setting changes nothing by itself; applyTheme() takes it up. So this is still
    // the scheme from before, though it is read after setValue().
    const bool wasDark = theme.isDark();
    theme.applyTheme();
    EXPECT_NE(theme.isDark(), wasDark);
    EXPECT_GT(theme.look().generation, before);
    theme.applyTheme();
    EXPECT_EQ(changed.count(), 1) << "no change, no signal";
    // A zoom is a change of look too and sends the same signal, which brings the count to 2.
    theme.applyZoom(0.1);
    EXPECT_EQ(theme.zoom(), 1.1);
    EXPECT_EQ(changed.count(), 2);
}

TEST(Controls, GlassDiscDrawsItsSymbolAtFourTenths)
{
    test::AppHarness app;
    GlassDiscButton close(app.context->theme(), "xmark", "Close", 32);
    // 0.4 of 32 is 12.8, and the fraction is kept, not rounded to a whole pixel.
    EXPECT_EQ(close.symbolSize(), 12.8);
    EXPECT_EQ(close.size(), QSize(32, 32));
    EXPECT_EQ(close.toolTip(), "Close");
    EXPECT_EQ(close.cursor().shape(), Qt::PointingHandCursor);
    // Disabling has to take the hand away as well, or the button would still look as if it could
    // be pressed.
    close.setEnabled(false);
    EXPECT_EQ(close.cursor().shape(), Qt::ArrowCursor);
}

// Schemes are matched in any letter case, so "HTTPS" and "Tel" pass. The app's own pelmar scheme
// is refused here, and so is an address with no scheme at all.
TEST(Links, OnlyTheAllowedSchemesOpen)
{
    for (const char* yes : {"HTTPS://x", "http://a.b", "mailto:a@b.c", "obsidian://open", "Tel:123"})
        EXPECT_TRUE(Links::allowed(QUrl(QString::fromLatin1(yes)))) << yes;
    for (const char* no : {"file:/etc/passwd", "javascript:alert(1)", "pelmar://app/v1/open", "plain", ""})
        EXPECT_FALSE(Links::allowed(QUrl(QString::fromLatin1(no)))) << no;
}

// A web link names a site: without a host, or not a valid address at all
// (which the system's handler would get as an empty text), it doesn't open.
TEST(Links, WebLinksNeedAValidAddressWithAHost)
{
    // The first three have no host. The last two are not valid addresses: one has a space in its
    // host, the other a bracket that is never closed.
    for (const char* no : {"http:/etc/passwd", "https:relative/path", "http://", "http://exa mple.com", "https://[::1"}) {
        const QUrl url(QString::fromLatin1(no));
        EXPECT_FALSE(Links::allowed(url)) << no << " valid " << url.isValid() << " host " << url.host().toStdString();
    }
    EXPECT_TRUE(Links::allowed(QUrl(QStringLiteral("https://example.com/a?b#c"))));
    // A mail address has no host in its URL, so the rule about hosts must stay with web links.
    EXPECT_TRUE(Links::allowed(QUrl(QStringLiteral("mailto:a@b.c"))));
}

// Each test gets a new harness that is not started: those that need the roster call app.start(),
// those about signing in set the phase. The harness outlives the widgets made in a test's body,
// which refer to its context.
class ShellOverDemo : public ::testing::Test {
protected:
    test::AppHarness app;

    // The screen at the window's size, shown and active.
    static void showActive(MainScreen& screen)
    {
        screen.resize(1040, 760);
        screen.show();
        screen.activateWindow();
    }
};

// The root replaces its screen when the phase asks for another one, so screen() is read again
// after each change; a pointer from before belongs to the screen that was replaced.
TEST_F(ShellOverDemo, TheRootShowsTheScreenOfThePhase)
{
    AppRoot root(*app.context);
    root.resize(1040, 760);
    root.show();
    EXPECT_EQ(root.minimumSize(), QSize(512, 520));
    auto* signIn = qobject_cast<SignInScreen*>(root.screen());
    ASSERT_TRUE(signIn);
    EXPECT_FALSE(signIn->showsLanding()) << "starting shows the setting-up line";
    app.start();
    auto* main = qobject_cast<MainScreen*>(root.screen());
    ASSERT_TRUE(main) << "the demo signs in";
    EXPECT_FALSE(main->coverShown()) << "the roster is there";
    app.context->session().setPhase(DesktopSession::Phase::signedOut);
    EXPECT_TRUE(qobject_cast<SignInScreen*>(root.screen()));
}

TEST_F(ShellOverDemo, TheLandingIsMadeWhenFirstShownAndOnce)
{
    // Made before any sign-in, with the session still starting, so the setting-up line is what
    // shows first.
    SignInScreen screen(signInParts(*app.context));
    screen.resize(1040, 760);
    screen.show();
    EXPECT_EQ(screen.landing(), nullptr) << "a start that goes on to the team never needs it";
    EXPECT_TRUE(screen.settingUp()->isVisible());

    app.context->session().setPhase(DesktopSession::Phase::signedOut);
    Landing* landing = screen.landing();
    ASSERT_NE(landing, nullptr);
    EXPECT_TRUE(landing->isVisible());
    EXPECT_FALSE(screen.settingUp()->isVisible());
    EXPECT_EQ(landing->continueButton()->size(), QSize(300, 40));

    // Setting up hides the landing but keeps it: the next phase shows the very same object again,
    // this time with its waiting rows.
    app.context->session().setPhase(DesktopSession::Phase::settingUp);
    EXPECT_TRUE(screen.settingUp()->isVisible());
    EXPECT_FALSE(landing->isVisible());
    app.context->session().setPhase(DesktopSession::Phase::waitingForBrowser);
    EXPECT_EQ(screen.landing(), landing);
    EXPECT_TRUE(landing->isVisible());
    EXPECT_FALSE(landing->waiting()->isHidden());
}

TEST_F(ShellOverDemo, TheCoverStandsWhileTheFirstRosterIsOnItsWay)
{
    MainScreen screen(*app.context);
    screen.resize(1040, 760);
    screen.show();
    // Works out whether a cover is due from the store and the roster, so the check holds in
    // whichever state the harness begins. After start() the roster is there and the cover has to
    // be gone.
    const bool loading = app.service().isLoading() && app.roster().agents().isEmpty();
    EXPECT_EQ(screen.coverShown(), loading);
    app.start();
    EXPECT_FALSE(screen.coverShown());
}

// One computer at most is watched for the window. Selecting a group ends the watch on the agent
// before it and begins none.
TEST_F(ShellOverDemo, TheWindowWatchesTheSelectedAgentsComputerOnly)
{
    app.start();
    MainScreen screen(*app.context);
    screen.show();
    AppStore& store = app.store();
    std::optional<QString> single;
    std::optional<QString> group;
    // Finds the first agent of each sort. The demo must have a single agent; a group is optional,
    // and its half of the test is skipped without one.
    for (const Agent& agent : app.roster().agents()) {
        if (agent.isGroup && !group)
            group = agent.id;
        if (!agent.isGroup && !single)
            single = agent.id;
    }
    ASSERT_TRUE(single);
    app.context->window().select(*single, store);
    EXPECT_EQ(screen.watching(), single);
    EXPECT_TRUE(app.computers().computer().isWatched(*single));
    if (group) {
        app.context->window().select(*group, store);
        EXPECT_EQ(screen.watching(), std::nullopt);
        // The store itself has to have let go of the watch; that watching() no longer names the
        // agent would not prove it.
        EXPECT_FALSE(app.computers().computer().isWatched(*single));
    }
}

// Ctrl+K opens and shuts the palette, Ctrl+N shuts it in favour of the new-agent sheet, and
// Ctrl+Tab steps through the agents without opening one until Ctrl is let go.
TEST_F(ShellOverDemo, KeysOpenThePaletteAndCycleAgents)
{
    app.start();
    MainScreen screen(*app.context);
    showActive(screen);
    // The screen itself gets the keyboard, so that no text field answers the keys first.
    screen.setFocus();
    SearchState& search = app.context->search();
    QTest::keyClick(&screen, Qt::Key_K, Qt::ControlModifier);
    EXPECT_TRUE(search.isOpen());
    EXPECT_TRUE(app.context->flags().paletteShown);
    QTest::keyClick(&screen, Qt::Key_K, Qt::ControlModifier);
    EXPECT_FALSE(search.isOpen());
    QTest::keyClick(&screen, Qt::Key_K, Qt::ControlModifier);
    QTest::keyClick(&screen, Qt::Key_N, Qt::ControlModifier);
    EXPECT_FALSE(search.isOpen());
    EXPECT_TRUE(app.context->newChat().newAgent());
    // The sheet holds the window's keys while it shows.
    QTest::keyClick(&screen, Qt::Key_K, Qt::ControlModifier);
    EXPECT_FALSE(search.isOpen());
    // The sheet is put away, because it would keep the keys of the cycle below to itself.
    app.context->newChat().setNewAgent(false);

    // Ctrl+Tab three times, then Ctrl up: the third agent after the current.
    WindowState& window = app.context->window();
    const QStringList order = app.context->sidebar().shownSections(app.roster(), app.context->sidebarStore());
    // Three steps from index 0 end at index 3, so four agents are the least that will do.
    ASSERT_GE(order.size(), 4);
    window.select(order.at(0), app.store());
    const qint64 opened = window.opened();
    // Presses without a release of Ctrl: that key coming up is what ends a cycle and opens an
    // agent.
    for (int i = 0; i < 3; ++i)
        QTest::keyPress(&screen, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(app.context->sidebar().cycle()->next, order.at(3));
    EXPECT_EQ(window.selected(), order.at(0)) << "nothing opens while Ctrl is held";
    // This release still carries the Ctrl modifier. A later test sends it without one, and the
    // cycle has to end either way.
    QTest::keyRelease(&screen, Qt::Key_Control, Qt::ControlModifier);
    EXPECT_EQ(window.selected(), order.at(3));
    // Three steps, but one opening: the agents passed on the way don't count as opened.
    EXPECT_EQ(window.opened(), opened + 1);

    // Losing the window cancels a cycle.
    QTest::keyPress(&screen, Qt::Key_Tab, Qt::ControlModifier);
    ASSERT_TRUE(app.context->sidebar().cycle());
    // Sent by hand, so the test needs no second window to take the focus away.
    QEvent deactivate(QEvent::WindowDeactivate);
    QCoreApplication::sendEvent(&screen, &deactivate);
    EXPECT_FALSE(app.context->sidebar().cycle());
    EXPECT_EQ(window.selected(), order.at(3));
}

// Ctrl+V with the keyboard away from any text field pastes into the shown
// chat's message field, which takes the keyboard. Finding that field walks
// the whole window, so other keys never ask for it.
TEST_F(ShellOverDemo, CtrlVAwayFromAFieldPastesIntoTheMessageField)
{
    app.start();
    MainScreen screen(*app.context);
    showActive(screen);
    // hasFocus() can be true only in the active window, so the checks further down need this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&screen));
    const QStringList order = app.context->sidebar().shownSections(app.roster(), app.context->sidebarStore());
    ASSERT_FALSE(order.isEmpty());
    app.context->window().select(order.at(0), app.store());
    // The chat is built some time after the selection, so the field is looked for again and again
    // until it exists and is visible.
    MessageField* field = nullptr;
    ASSERT_TRUE(test::waitUntil([&] {
        field = screen.findChild<MessageField*>();
        return field && field->isVisible();
    }));
    KeyHooks& hooks = app.context->keyHooks();
    int asked = 0;
    // Wraps the hook to count its calls and passes each one on. sole is copied from the old hook
    // before the new one takes its place, so the wrapper doesn't end up calling itself.
    hooks.soleComposerField = [&asked, sole = hooks.soleComposerField](QWidget* window) {
        ++asked;
        return sole(window);
    };
    screen.setFocus();
    ASSERT_FALSE(field->hasFocus());
    // Neither of these is a paste: one is a capital letter, the other a move. Each must be dealt
    // with before the window is searched for a field.
    QTest::keyClick(&screen, Qt::Key_K, Qt::ShiftModifier);
    QTest::keyClick(&screen, Qt::Key_Right);
    EXPECT_EQ(asked, 0) << "keys other than a paste";
    QGuiApplication::clipboard()->setText(QStringLiteral("pasted words"));
    QTest::keyClick(&screen, Qt::Key_V, Qt::ControlModifier);
    // At least once; how many times a single paste may ask is left open.
    EXPECT_GT(asked, 0);
    EXPECT_TRUE(field->hasFocus());
    EXPECT_EQ(field->toPlainText(), "pasted words");
}

namespace {

// What Qt's accessibility bridge does while a screen reader listens for
// keys: it holds every key that comes from the window system, asks the
// reader, and posts a copy of the key again (no time stamp) when the
// reader leaves it to the application.
class HeldKeys : public QObject {
public:
    // Qt runs the filter installed last first, so the moment a HeldKeys is made decides whether it
    // sees a key before or after the window's own filter.
    HeldKeys() { qApp->installEventFilter(this); }
    ~HeldKeys() override { qApp->removeEventFilter(this); }
    // Counts presses and releases apart, so a single click of a key adds two.
    int held = 0;

protected:
    bool eventFilter(QObject* target, QEvent* event) override
    {
        // spontaneous() is true only for events from the window system. The copies posted below
        // are not, so they pass through here; without this check each copy would be held and
        // posted again without end.
        if (!event->spontaneous() || (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease))
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        // postEvent() takes ownership of the event, so it has to be made with new and is not
        // deleted here. The copy arrives only when the event loop next runs, which is why the
        // tests drain events after a key.
        QCoreApplication::postEvent(target, new QKeyEvent(key->type(), key->key(), key->modifiers(), key->nativeScanCode(),
                                                          key->nativeVirtualKey(), key->nativeModifiers(), key->text(),
                                                          key->isAutoRepeat(), key->count()));
        ++held;
        // Stops the original here, so that the copy is the only one to reach the target.
        return true;
    }
};

} // namespace

// Keys come through the window system, as a person's do; with the bridge
// holding them (its filter put before or after the window's own), and
// without it, each acts once.
TEST_F(ShellOverDemo, EachKeyActsOnceWhetherOrNotAScreenReaderHoldsIt)
{
    app.start();
    enum class Reader { none, listeningFirst, listeningLater };
    for (const Reader reader : {Reader::none, Reader::listeningFirst, Reader::listeningLater}) {
        SCOPED_TRACE(int(reader));
        // An optional, so that the filter can be put in before the screen is made or after it is
        // shown. It leaves again at the end of each round, after the screen, which is declared
        // later.
        std::optional<HeldKeys> bridge;
        if (reader == Reader::listeningFirst)
            bridge.emplace();
        MainScreen screen(*app.context);
        screen.resize(1040, 760);
        screen.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&screen));
        // Made the active window directly, as the keys below are meant for it.
        QApplication::setActiveWindow(&screen);
        screen.setFocus();
        if (reader == Reader::listeningLater)
            bridge.emplace();
        QWindow* window = screen.windowHandle();
        ASSERT_TRUE(window);
        // Goes to the QWindow and not to a widget: only then does the key take the window system's
        // way in and count as spontaneous. Draining then delivers the copy that a held key has
        // left in the queue.
        auto press = [&](Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
            QTest::keyClick(window, key, modifiers);
            test::drainEvents();
        };

        SearchState& search = app.context->search();
        press(Qt::Key_K, Qt::ControlModifier);
        // A key that acted twice would open the palette and shut it again at once. The two presses
        // further down can't show that by themselves, as the palette would end up shut in that
        // case too.
        EXPECT_TRUE(search.isOpen()) << "Ctrl+K opens the palette and leaves it open";
        // A known start makes the next check exact: a Down that acted twice would go past row 1.
        search.setHighlight(0);
        press(Qt::Key_Down);
        EXPECT_EQ(search.highlight(), 1) << "Down moves one row";
        press(Qt::Key_Escape);
        EXPECT_FALSE(search.isOpen());
        press(Qt::Key_K, Qt::ControlModifier);
        press(Qt::Key_K, Qt::ControlModifier);
        EXPECT_FALSE(search.isOpen()) << "two presses: open, then shut";

        WindowState& state = app.context->window();
        const QStringList order = app.context->sidebar().shownSections(app.roster(), app.context->sidebarStore());
        ASSERT_GE(order.size(), 3);
        state.select(order.at(0), app.store());
        // A press only, with Ctrl not let go, so the cycle can be looked at before it opens an
        // agent.
        QTest::keyPress(window, Qt::Key_Tab, Qt::ControlModifier);
        test::drainEvents();
        ASSERT_TRUE(app.context->sidebar().cycle());
        EXPECT_EQ(app.context->sidebar().cycle()->next, order.at(1)) << "Ctrl+Tab steps one agent";
        QTest::keyRelease(window, Qt::Key_Control, Qt::NoModifier);
        test::drainEvents();
        EXPECT_EQ(state.selected(), order.at(1));
        if (bridge) {
            // The five clicks above hold at least ten events, a press and a release for each.
            // Without this check a filter that held nothing would go unnoticed and the round would
            // prove nothing.
            EXPECT_GT(bridge->held, 8) << "the keys went through the held path";
        }
    }
}

// A key a dialog's or a viewer's own keys answer acts once, whether or not
// a screen reader holds it and posts it again, even when the dialog goes
// with it: Escape on the recovery asked from Settings answers the question
// and leaves Settings open; Escape in the org chart with a node picked
// clears the pick and leaves the chart.
TEST_F(ShellOverDemo, AKeyADialogAnswersActsOnceWhetherOrNotAScreenReaderHoldsIt)
{
    app.start();
    for (const bool reader : {false, true}) {
        SCOPED_TRACE(reader ? "a reader holding the keys" : "no reader");
        MainScreen screen(*app.context);
        screen.resize(1040, 760);
        screen.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&screen));
        QApplication::setActiveWindow(&screen);
        std::optional<HeldKeys> bridge;
        if (reader)
            bridge.emplace();
        QWindow* window = screen.windowHandle();
        auto press = [&](Qt::Key key) {
            QTest::keyClick(window, key);
            test::drainEvents();
        };
        SettingsState& settings = app.context->settingsState();
        WindowState& state = app.context->window();

        // Settings and the question over it are both up, so an Escape that acted twice would close
        // the two of them.
        settings.open(SettingsState::Page::computer);
        state.setComputerAsk(ComputerAsk{ComputerAsk::Kind::recover, false});
        // Lets the dialog come up before the key is sent; the flag asserted next confirms that it
        // has.
        test::drainEvents();
        ASSERT_TRUE(app.context->flags().computerDialogShown);
        press(Qt::Key_Escape);
        EXPECT_FALSE(state.computerAsk());
        // The words after << are printed on failure, so they tell what went wrong and not what is
        // expected.
        EXPECT_TRUE(settings.isOpen()) << "one Escape closed the question and Settings";
        press(Qt::Key_Escape);
        EXPECT_FALSE(settings.isOpen());

        state.setOrgChart(true);
        test::drainEvents();
        auto* chart = screen.findChild<OrgChartView*>();
        ASSERT_TRUE(chart);
        // With nothing picked, the first Escape would leave the chart straight away; any agent of
        // the roster will do for the pick.
        const QString first = app.roster().agents().constFirst().id;
        chart->stage()->setPick(NetworkPick::agent(first));
        press(Qt::Key_Escape);
        EXPECT_TRUE(state.orgChart()) << "one Escape cleared the pick and closed the chart";
        EXPECT_FALSE(chart->stage()->pick());
        press(Qt::Key_Escape);
        EXPECT_FALSE(state.orgChart());
        if (bridge) {
            // Four Escapes are sent, so at least their four presses must have been held.
            EXPECT_GE(bridge->held, 4) << "the keys went through the held path";
        }
    }
}

// The same steps as in the Theme test, this time from key events on the screen: five from 1.0 give
// 1.5, and Ctrl+0 goes back to 1.0.
TEST_F(ShellOverDemo, ZoomKeysRescaleTheLook)
{
    app.start();
    AppRoot root(*app.context);
    root.show();
    ASSERT_TRUE(qobject_cast<MainScreen*>(root.screen()));
    for (int i = 0; i < 5; ++i)
        QTest::keyClick(root.screen(), Qt::Key_Equal, Qt::ControlModifier);
    EXPECT_EQ(app.context->theme().zoom(), 1.5);
    QTest::keyClick(root.screen(), Qt::Key_0, Qt::ControlModifier);
    EXPECT_EQ(app.context->theme().zoom(), 1.0);
}

TEST_F(ShellOverDemo, TheAgentMenuCallsTheSelectedAgent)
{
    app.start();
    // The value is read with its spaces trimmed and in any letter case. It takes effect on the
    // window built after it, so it is set before this one and removed before the next; the
    // environment is shared by the whole process.
    qputenv("PELMAR_VOICE_CALLS", "  OFF ");
    {
        MainWindow off(*app.context);
        EXPECT_EQ(off.agentMenu(), nullptr);
    }
    qunsetenv("PELMAR_VOICE_CALLS");
    MainWindow window(*app.context);
    ASSERT_TRUE(window.callAction());
    AppStore& store = app.store();
    const QList<Agent> roster = app.roster().agents();
    for (const Agent& agent : roster) {
        // The menu follows the selection inside this call, as no events are run before its words
        // are read. A group can't be called, so for one the action falls back to its general name
        // and is disabled.
        app.context->window().select(agent.id, store);
        if (agent.isGroup) {
            EXPECT_EQ(window.callAction()->text(), "Call Agent");
            EXPECT_FALSE(window.callAction()->isEnabled());
        } else {
            EXPECT_EQ(window.callAction()->text(), "Call " + agent.name);
            EXPECT_TRUE(window.callAction()->isEnabled());
        }
    }
}

// What a screen reader is given for an item's keys, as the bridge joins
// them: "<mnemonic>;<path>;<accelerator>", the shortcut in the third part
// (where it is spoken), the bar's menus with Alt and their letter.
TEST_F(ShellOverDemo, MenuItemsGiveTheirKeysInTheThreePartsScreenReadersRead)
{
    app.start();
    MainWindow window(*app.context);
    QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(window.menuBar());
    ASSERT_TRUE(bar);
    // Joins the bindings of the item's first action. An item without an action name and one
    // without bindings both come out as an empty string.
    auto keys = [](QAccessibleInterface* item) {
        QAccessibleActionInterface* actions = item->actionInterface();
        EXPECT_TRUE(actions) << item->text(QAccessible::Name).toStdString();
        if (!actions || actions->actionNames().isEmpty())
            return QString();
        return actions->keyBindingsForAction(actions->actionNames().constFirst()).join(u';');
    };
    // Compares accessible names, which don't carry the mnemonic's mark: the menu titled "&View" is
    // found as "View".
    auto childNamed = [](QAccessibleInterface* parent, const QString& name) -> QAccessibleInterface* {
        for (int i = 0; i < parent->childCount(); ++i)
            if (QAccessibleInterface* child = parent->child(i); child && child->text(QAccessible::Name) == name)
                return child;
        return nullptr;
    };

    QAccessibleInterface* view = childNamed(bar, QStringLiteral("View"));
    ASSERT_TRUE(view);
    EXPECT_EQ(view->role(), QAccessible::MenuItem);
    // Only the first part is filled for an entry of the bar. The two separators stay, so that a
    // reader can still tell which part it has been given.
    EXPECT_EQ(keys(view), "Alt+V;;");
    // An entry of the bar has one child, the menu itself, and the items are a level below that.
    ASSERT_EQ(view->childCount(), 1);
    QAccessibleInterface* viewMenu = view->child(0);
    ASSERT_TRUE(viewMenu);
    // The way up has to agree with the way down, or a reader that goes back from the menu would
    // end up somewhere else.
    EXPECT_EQ(viewMenu->parent()->object(), view->object());

    const struct {
        const char* menu;
        const char* item;
        const char* keys;
    } items[] = {{"View", "Reload", ";;Ctrl+R"},
                 {"File", "New Chat", ";;Ctrl+Shift+N"},
                 {"Pelmar", "Settings…", ";;Ctrl+,"},
                 // Without keys of its own, nothing: the bridge then gives
                 // nothing either.
                 {"Pelmar", "About Pelmar", ""}};
    for (const auto& [menuName, itemName, expected] : items) {
        SCOPED_TRACE(itemName);
        QAccessibleInterface* top = childNamed(bar, QString::fromUtf8(menuName));
        ASSERT_TRUE(top && top->childCount() == 1);
        QAccessibleInterface* item = childNamed(top->child(0), QString::fromUtf8(itemName));
        ASSERT_TRUE(item);
        EXPECT_EQ(item->role(), QAccessible::MenuItem);
        EXPECT_EQ(item->parent()->object(), top->child(0)->object());
        auto* menu = qobject_cast<QMenu*>(top->child(0)->object());
        ASSERT_TRUE(menu);
        // The place among the children must be the one in the menu's own list of actions, which
        // counts separators too.
        EXPECT_EQ(top->child(0)->indexOfChild(item), menu->actions().indexOf(qobject_cast<QAction*>(item->object())));
        EXPECT_EQ(keys(item), QString::fromUtf8(expected));
        // section(';', 2) gives everything from the third part on: ";;Ctrl+R" becomes "Ctrl+R",
        // and an empty text stays empty.
        EXPECT_EQ(item->text(QAccessible::Accelerator), QString::fromUtf8(expected).section(u';', 2));
    }

    // The item's press is the action's.
    QAccessibleInterface* settings = childNamed(childNamed(bar, QStringLiteral("Pelmar"))->child(0),
                                                QStringLiteral("Settings…"));
    ASSERT_TRUE(settings);
    settings->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(app.context->settingsState().isOpen());
}

// F10 and Alt with a letter open a menu with its first item lit. With a
// screen reader listening, the chord's own Alt press reaches the open menu
// only after its letter opened it: that one is not taken for the Alt that
// closes a menu; a later one still is.
TEST_F(ShellOverDemo, MenusOpenByKeysWithTheirFirstItemLitAndALateAltKeepsThemOpen)
{
    app.start();
    MainWindow window(*app.context);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // Keys go to whatever holds the focus, as typed ones would, and to the window when nothing
    // does.
    QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : &window;
    // Asks the application for its open popup, so a menu counts only while it is really up,
    // whichever way it was opened.
    auto openMenu = [] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); };

    QTest::keyClick(focus, Qt::Key_F10);
    ASSERT_TRUE(test::waitUntil([&] { return openMenu() != nullptr; }, 5000));
    EXPECT_EQ(openMenu()->title(), "&Pelmar");
    // A lit first item lets the arrow keys and Return work at once, with no extra Down to get into
    // the menu.
    EXPECT_EQ(openMenu()->activeAction(), openMenu()->actions().constFirst());
    openMenu()->close();
    ASSERT_TRUE(test::waitUntil([&] { return openMenu() == nullptr; }, 5000));
    // Sent to the bar itself, so that the next chord starts with the keyboard gone from it.
    QTest::keyClick(window.menuBar(), Qt::Key_Escape);

    // The letter's press alone, as the window sees it first when the Alt
    // press is held back.
    QTest::simulateEvent(focus, true, Qt::Key_V, Qt::AltModifier, QStringLiteral("v"), false);
    ASSERT_TRUE(test::waitUntil([&] { return openMenu() != nullptr; }, 5000));
    QMenu* view = openMenu();
    EXPECT_EQ(view->title(), "&View");
    EXPECT_EQ(view->activeAction(), view->actions().constFirst());
    // The two Alt presses are made alike, so it is only their order that tells them apart: the
    // first after the letter is let pass, the second closes the menu.
    QKeyEvent late(QEvent::KeyPress, Qt::Key_Alt, Qt::AltModifier);
    QApplication::sendEvent(view, &late);
    EXPECT_TRUE(view->isVisible()) << "the chord's own Alt closed the menu";
    QKeyEvent again(QEvent::KeyPress, Qt::Key_Alt, Qt::AltModifier);
    QApplication::sendEvent(view, &again);
    EXPECT_FALSE(view->isVisible()) << "a second Alt left the menu open";
}

TEST_F(ShellOverDemo, AWindowClosedOverTheOrgChartBuildsNoChatOnItsWayOut)
{
    app.start();
    // Held by a unique_ptr, so that the window can be destroyed in mid-test while the state it
    // worked on stays to be checked.
    auto window = std::make_unique<MainWindow>(*app.context);
    window->show();
    WindowState& state = app.context->window();
    state.select(app.roster().agents().first().id, app.store());
    state.setOrgChart(true);
    // Runs what setOrgChart() has queued, so that the chart's view is there to be found.
    app.advance(std::chrono::milliseconds(0));
    ASSERT_NE(window->findChild<OrgChartView*>(), nullptr);
    // Closing clears the chart's flag; the centre must not answer it with a
    // chat pane in a window half taken apart.
    window.reset();
    EXPECT_FALSE(state.orgChart());
}

TEST_F(ShellOverDemo, TheLandingOffersTwoPillsAndReturnContinues)
{
    app.context->session().setPhase(DesktopSession::Phase::signedOut);
    SignInScreen screen(signInParts(*app.context));
    screen.resize(1040, 760);
    screen.show();
    ASSERT_TRUE(screen.showsLanding());
    Landing* landing = screen.landing();
    SignInPill* go = landing->continueButton();
    SignInPill* up = landing->signUpButton();
    EXPECT_EQ(go->size(), QSize(300, 40));
    EXPECT_EQ(up->size(), QSize(300, 40));
    // Both pills are placed in the same parent, so this is the gap from the bottom of the first to
    // the top of the second: 10 px.
    EXPECT_EQ(up->y() - (go->y() + go->height()), 10);
    EXPECT_TRUE(landing->messageLabel()->isHidden());

    QSignalSpy continued(go, &QAbstractButton::clicked);
    QSignalSpy signedUp(up, &QAbstractButton::clicked);
    // Sent to the landing and not to a pill, so the landing has to turn it into a click. Counting
    // both pills shows that only the first one gets it.
    QTest::keyClick(landing, Qt::Key_Return);
    EXPECT_EQ(continued.count(), 1);
    EXPECT_EQ(signedUp.count(), 0);

    // The tags are there to check that a message is shown as it is written. Under a label's
    // automatic format Qt would take it for rich text and make it bold.
    app.context->session().setPhase(DesktopSession::Phase::signedOut, QStringLiteral("<b>Sign-in did not finish.</b>"));
    EXPECT_FALSE(landing->messageLabel()->isHidden());
    EXPECT_EQ(landing->messageLabel()->textFormat(), Qt::PlainText);

    app.context->session().setPhase(DesktopSession::Phase::waitingForBrowser);
    EXPECT_FALSE(landing->waiting()->isHidden());
    // Escape cancels the wait for the browser: the phase goes back to signedOut, and the message
    // from before does not come back with it.
    QTest::keyClick(landing, Qt::Key_Escape);
    EXPECT_EQ(app.context->session().phase(), DesktopSession::Phase::signedOut);
    EXPECT_EQ(app.context->session().message(), std::nullopt);
}

// The card never holds the keyboard itself (its ring would frame the whole
// card): its first control does, from the moment it shows, and the first of
// the waiting rows while the browser sign-in runs, and the pills again after
// Cancel.
TEST_F(ShellOverDemo, TheLandingsFirstControlHoldsTheKeyboard)
{
    app.context->session().setPhase(DesktopSession::Phase::signedOut);
    SignInScreen screen(signInParts(*app.context));
    screen.resize(1040, 760);
    screen.show();
    Landing* landing = screen.landing();
    ASSERT_TRUE(landing);
    EXPECT_EQ(landing->focusPolicy(), Qt::NoFocus);
    // focusWidget() on the screen names the child that was last given the focus, even while the
    // window is not active, so this test needs no wait for activation.
    EXPECT_EQ(screen.focusWidget(), landing->continueButton());

    app.context->session().setPhase(DesktopSession::Phase::waitingForBrowser);
    EXPECT_EQ(screen.focusWidget(), landing->waiting()->reopenButton());
    // Leaves the keyboard on a button that is about to be hidden: after the cancel it must move to
    // a pill and not stay there out of sight.
    landing->waiting()->cancelButton()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(landing->waiting()->cancelButton(), Qt::Key_Escape);
    ASSERT_EQ(app.context->session().phase(), DesktopSession::Phase::signedOut);
    EXPECT_EQ(screen.focusWidget(), landing->continueButton());

    // Tabbed on to "Sign up", the keyboard stays there when a message comes.
    landing->signUpButton()->setFocus(Qt::TabFocusReason);
    // The phase is the same as before and only the message is new, so this must not be treated as
    // a fresh showing that sends the keyboard to the first pill.
    app.context->session().setPhase(DesktopSession::Phase::signedOut, QStringLiteral("Sign-in did not finish."));
    EXPECT_EQ(screen.focusWidget(), landing->signUpButton());
}

TEST_F(ShellOverDemo, TheSignInGreysFollowTheScheme)
{
    app.context->session().setPhase(DesktopSession::Phase::signedOut);
    SignInScreen screen(signInParts(*app.context));
    screen.resize(800, 600);
    screen.show();
    for (const char* scheme : {"dark", "light"}) {
        app.settings.setValue(Theme::themeKey, scheme);
        app.context->theme().applyTheme();
        // Compares painted pixels and not the theme's values, so a backdrop that kept its old
        // colour after the change of scheme would fail here.
        const QImage shot = screen.grab().toImage();
        // The backdrop is grey 7 in the dark scheme and 252 in the light one. The pill below is
        // 252 and 20, so the light scheme is not an exact mirror of the dark.
        const int ground = std::string(scheme) == "dark" ? 7 : 252;
        EXPECT_EQ(shot.pixelColor(5, 5), QColor(ground, ground, ground)) << scheme;
        // The filled pill is the reverse of the backdrop.
        SignInPill* go = screen.landing()->continueButton();
        // 12 px in from the left at half height: past the pill's rounded end and, with the words
        // centred, before they begin.
        const QPoint inside = go->mapTo(&screen, QPoint(12, go->height() / 2));
        const int ink = std::string(scheme) == "dark" ? 252 : 20;
        EXPECT_EQ(shot.pixelColor(inside), QColor(ink, ink, ink)) << scheme;
    }
}

TEST_F(ShellOverDemo, TheMarkLightsUpOnTheSessionsTime)
{
    // Runs on the harness's time, so app.advance() moves the mark on and the test waits for
    // nothing.
    LogoShimmer mark(app.context->theme(), app.time, app.time);
    mark.resize(32, 32);
    mark.show();
    // Gives the highest alpha of any pixel: 0 means that nothing at all was painted, 255 that some
    // part is fully solid. What is transparent around the shape doesn't lower it.
    auto opaque = [&mark] {
        const QImage shot = mark.grab().toImage();
        int most = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                most = std::max(most, qAlpha(shot.pixel(x, y)));
        return most;
    };
    app.advance(150ms);
    EXPECT_EQ(opaque(), 0) << "invisible for the first 0.2 s";
    // With the 150 ms before it this makes 2.9 s since the start, by which time the mark must be
    // solid and done.
    app.advance(2750ms);
    EXPECT_GE(opaque(), 250);
    EXPECT_TRUE(mark.isDone());

    app.context->theme().setReduceMotion(true);
    // A second mark, made with Reduce Motion already on. No time passes before it is grabbed, so
    // its very first picture has to be solid.
    LogoShimmer still(app.context->theme(), app.time, app.time);
    still.resize(32, 32);
    still.show();
    const QImage shot = still.grab().toImage();
    int most = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            most = std::max(most, qAlpha(shot.pixel(x, y)));
    EXPECT_GE(most, 250) << "solid at once under Reduce Motion";
}

TEST_F(ShellOverDemo, ThePaneSlidesOpenAndShutWithItsPageFading)
{
    app.start();
    MainScreen screen(*app.context);
    screen.resize(1400, 800);
    screen.show();
    AppStore& store = app.store();
    for (const Agent& agent : app.roster().agents()) {
        if (!agent.isGroup) {
            app.context->window().select(agent.id, store);
            break;
        }
    }
    auto* column = static_cast<AgentPaneColumn*>(screen.paneColumn());
    PaneState& pane = app.context->pane();
    // px() scales the stored width by the look's zoom, which makes this the width of the column
    // once it is fully open.
    const int full = app.context->theme().look().px(pane.width());
    // The round with motion comes first and leaves the column shut, which is where the round
    // without motion starts.
    for (const bool still : {false, true}) {
        app.context->theme().setReduceMotion(still);
        pane.open(PaneState::Section::profile, app.context->layout());
        if (still) {
            EXPECT_EQ(column->width(), full) << "at once under Reduce Motion";
            EXPECT_EQ(column->pageOpacity(), 1.0);
        } else {
            // Read straight after open(), before the event loop can carry the motion on, so
            // neither the width nor the opacity may have arrived yet.
            EXPECT_LT(column->width(), full) << "the column opens over time";
            EXPECT_LT(column->pageOpacity(), 1.0);
            // Both are waited for in one condition, since the slide and the fade need not end at
            // the same moment.
            EXPECT_TRUE(QTest::qWaitFor([&] { return column->width() == full && column->pageOpacity() == 1.0; }, 2000));
        }
        ASSERT_TRUE(column->page());
        // A graphics effect makes Qt paint the page through an off-screen picture, so it is wanted
        // only for the fade and has to be removed once the page is opaque.
        EXPECT_FALSE(column->page()->graphicsEffect()) << "an opaque page paints straight";

        pane.close(app.context->layout());
        if (still) {
            // Hidden within the call to close(), with no events run in between.
            EXPECT_TRUE(column->isHidden());
        } else {
            // Hiding comes at the end of the motion. A column hidden as soon as close() is called
            // would jump shut and its fade would not be seen.
            EXPECT_TRUE(column->isVisible()) << "the column narrows before it goes";
            EXPECT_TRUE(QTest::qWaitFor([&] { return column->isHidden() && column->pageOpacity() == 0.0; }, 2000));
        }
    }
}

} // namespace ShellViewsTests
