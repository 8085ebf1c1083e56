/*
 * Exercises the search panel from its size rules up to whole sessions on a main screen with a
 * scripted backend. The stage fixture connects a service with three agents, and its open() helper
 * opens the search and refreshes the panel. Tests then change the shared SearchState through keys,
 * mouse or direct calls, advance the harness clock so that delayed work runs, and call refresh()
 * before reading rows, tabs or the result area. The row tests at the end need no screen: they
 * prepare a ResultRow from a hand-made listing and read its texts or compare painted pixels.
 */
#include "app/search/private/ResultList.h"
#include "app/search/private/ResultRow.h"
#include "app/search/private/SearchMarks.h"
#include "app/search/SearchPanel.h"
#include "app/search/private/SearchPlaceholders.h"
#include "app/shell/MainScreen.h"
#include "app/state/SearchState.h"
#include "app/state/WindowState.h"
#include "app/ui/Look.h"
#include "app/ui/Theme.h"

#include "app/AppHarness.h"
#include "support/FakeBackend.h"
#include "core/backend/BackendEvent.h"
#include "core/gateway/GatewayError.h"
#include "core/store/AgentRoster.h"
#include "core/store/ServiceLink.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace SearchPanelTests {

using namespace pelmar;
using namespace std::chrono_literals;
using test::FakeBackend;
using test::run;

JSON searchPanelAgent(const char* id, const char* name, bool hidden = false)
{
    JSON::Object agent{{"id", id}, {"name", name}};
    // The key is left out for a visible agent rather than sent as false.
    if (hidden)
        agent.insert("isHidden", true);
    return JSON(std::move(agent));
}

// The main screen over a scripted service with three agents, still (no
// animation), in a window of 1040 × 760.
class SearchPanelStage : public ::testing::Test {
public:
    // Declared first and so destroyed last: the backend keeps a pointer to its clock and the
    // screen is built on its context.
    test::AppHarness h{false};
    std::shared_ptr<FakeBackend> backend = std::make_shared<FakeBackend>(&h.time);
    std::unique_ptr<MainScreen> screen;

    void SetUp() override
    {
        // Without motion the panel appears and goes within a 0 ms step, so most tests need no real
        // waiting. The animation test turns motion on again.
        h.context->theme().setReduceMotion(true);
        // Set before connecting, so the agent list can be answered whenever it is asked for. The
        // order Ada, Bo, Cy is what later tests rely on when they use row or roster indexes.
        backend->setFallback("listAgents",
                             FakeBackend::Reply{JSON::object(
                                 {{"agents", JSON::array({searchPanelAgent("a1", "Ada"), searchPanelAgent("a2", "Bo"),
                                                          searchPanelAgent("a3", "Cy")})}})});
        run(h.service().connect(backend));
        h.advance(0ms);
        screen = std::make_unique<MainScreen>(*h.context);
        screen->resize(1040, 760);
        screen->show();
        // A widget has keyboard focus only inside the active window, so the hasFocus checks depend
        // on this.
        QApplication::setActiveWindow(screen.get());
    }
    void TearDown() override
    {
        // The screen goes while the context and the backend it works with still exist.
        screen.reset();
        backend.reset();
    }

    SearchState& search() { return h.context->search(); }
    SearchLayer* layer() { return static_cast<SearchLayer*>(screen->layer(MainScreen::Layer::search)); }
    // Null while the search is closed, and a new object after each opening, so a pointer taken
    // before a reopening must not be reused.
    SearchPanel* panel() { return layer()->panel(); }
    void open()
    {
        search().open(h.store(), h.context->window());
        h.advance(0ms);
        // A failed ASSERT leaves only this helper; the calling test carries on.
        ASSERT_TRUE(panel());
        panel()->refresh();
    }
};

TEST(SearchPanelGeometry, CardAndListFollowTheWindow)
{
    struct Case {
        qreal width, height, card, list;
    };
    // The card keeps 32 points clear of the window, so 600 gives 568; it stops at 640 and never
    // goes below 0, as a width of 20 shows. The list stays between 240 and 420: heights of 100 and
    // 400 give the lower bound, 1000 the upper, and 500 lands between them at 320.
    for (const Case& c : {Case{600, 400, 568, 240}, Case{1400, 1000, 640, 420}, Case{20, 100, 0, 240},
                          Case{900, 500, 640, 320}}) {
        EXPECT_EQ(SearchPanel::cardWidth(c.width), c.card) << c.width;
        EXPECT_EQ(SearchPanel::listHeight(c.height), c.list) << c.height;
    }
}

TEST(SearchMarks, SymbolsOfCommandsAndFileKinds)
{
    // One name is translated, one passes through as it is, and an unknown one falls back to
    // "circle". File kinds likewise fall back to "doc", and of the three tried only markdown
    // carries a colour.
    EXPECT_EQ(SearchMarks::commandSymbol("organization-filled"), "person.3");
    EXPECT_EQ(SearchMarks::commandSymbol("moon"), "moon");
    EXPECT_EQ(SearchMarks::commandSymbol("unknown"), "circle");
    EXPECT_EQ(SearchMarks::fileKindMark("archive"), (SearchMarks::FileKindMark{"archivebox", std::nullopt}));
    EXPECT_EQ(SearchMarks::fileKindMark("weird"), (SearchMarks::FileKindMark{"doc", std::nullopt}));
    EXPECT_EQ(SearchMarks::fileKindMark("markdown"), (SearchMarks::FileKindMark{"doc.text", QColor(16, 132, 254)}));
}

TEST_F(SearchPanelStage, OpensOverADimmedWindowAndADimClickCloses)
{
    EXPECT_TRUE(layer()->isHidden());
    open();
    EXPECT_TRUE(layer()->isVisible());
    EXPECT_EQ(layer()->geometry(), screen->rect());
    EXPECT_EQ(panel()->width(), 640);
    EXPECT_EQ(panel()->results()->height() + 0, panel()->area()->height());
    // Only the layer is grabbed, so the alpha of the corner pixel comes from what the layer itself
    // paints, not from the window under it.
    const QImage picture = layer()->grab().toImage();
    const QColor dim = picture.pixelColor(4, 4);
    EXPECT_GT(dim.alpha(), 0) << "the window behind is dimmed";

    // Inside the card, outside any control: still open.
    QTest::mouseClick(panel(), Qt::LeftButton, {}, QPoint(panel()->width() - 4, panel()->height() / 2));
    EXPECT_TRUE(search().isOpen());
    QTest::mouseClick(layer(), Qt::LeftButton, {}, QPoint(4, 4));
    EXPECT_FALSE(search().isOpen());
    // The panel is taken down in a later step, not inside the click, so the clock has to move
    // before the layer is seen hidden.
    h.advance(0ms);
    EXPECT_TRUE(layer()->isHidden());
    EXPECT_FALSE(panel());
}

// With motion the card grows into place while it fades in, and leaves the
// same way, taking no clicks while it goes.
TEST_F(SearchPanelStage, TheCardScalesAndFadesInAndOut)
{
    // Undoes the fixture's setting before the panel is opened. The open() helper is not used,
    // because the test has to see the card while it is still entering.
    h.context->theme().setReduceMotion(false);
    search().open(h.store(), h.context->window());
    ASSERT_TRUE(panel());
    EXPECT_TRUE(panel()->graphicsEffect()) << "entering";
    // The graphics effect exists only while the card moves, so its absence marks the end of the
    // animation. The wait runs the real event loop, for up to two seconds, instead of the harness
    // clock.
    EXPECT_TRUE(QTest::qWaitFor([&] { return panel() && !panel()->graphicsEffect(); }, 2000));
    const QImage still = screen->grab().toImage();

    search().close();
    // A QPointer turns null when the panel is deleted, which lets the wait below tell a deleted
    // card from a hidden one.
    QPointer<SearchPanel> leaving = panel();
    ASSERT_TRUE(leaving) << "the card stays while it leaves";
    EXPECT_TRUE(leaving->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !leaving && layer()->isHidden(); }, 2000));

    // Reopening at once builds a fresh card.
    search().open(h.store(), h.context->window());
    QPointer<SearchPanel> first = panel();
    // Closes while the first card is still entering, so the next open meets a card that has not
    // finished leaving and must not take it over.
    search().close();
    search().open(h.store(), h.context->window());
    EXPECT_NE(panel(), first.data());
    EXPECT_TRUE(QTest::qWaitFor([&] { return panel() && !panel()->graphicsEffect(); }, 2000));
    EXPECT_EQ(screen->grab().toImage().size(), still.size());
}

TEST_F(SearchPanelStage, TheFieldTakesTheKeyboardAbout30msAfterOpening)
{
    open();
    QLineEdit* field = panel()->field();
    // 29 ms is one short of the delay and the single millisecond after it completes the 30, so the
    // two checks pin the moment exactly.
    h.advance(29ms);
    EXPECT_FALSE(field->hasFocus());
    h.advance(1ms);
    EXPECT_TRUE(field->hasFocus());

    // Typing goes through the window's keys: the query, a search, the
    // arrows, Return.
    QTest::keyClicks(field, "bo");
    EXPECT_EQ(search().query(), "bo");
    // The request is not sent on each key press but after a pause; once it has passed, the whole
    // query goes out in one piece.
    h.advance(200ms);
    EXPECT_EQ(backend->lastArgs("rpc:searchMedia"), JSON::object({{"query", "bo"}}));
    panel()->refresh();
    ASSERT_FALSE(panel()->listing().rows.isEmpty());
    EXPECT_EQ(panel()->listing().rows.first().id(), "agent:a2");
    // No arrow was pressed, so Return opens the first row, which is Bo, and closes the search.
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_FALSE(search().isOpen());
    EXPECT_EQ(h.context->window().selected(), "a2");
}

TEST_F(SearchPanelStage, TheLitRowIsTheHighlightClamped)
{
    open();
    search().setTab(SearchTab::Agents);
    panel()->refresh();
    ASSERT_EQ(panel()->listing().rows.size(), 3);
    // Three rows have indexes 0 to 2, so 7 lights row 2 and -2 lights row 0. The panel and the
    // list's delegate must agree, since the delegate is what paints the lit row.
    for (const auto& [highlight, lit] : {std::pair{7, 2}, std::pair{-2, 0}, std::pair{1, 1}}) {
        search().setHighlight(highlight);
        EXPECT_EQ(panel()->lit(), lit);
        EXPECT_EQ(panel()->results()->delegate().lit(), lit);
    }
    // A tab not offered shows All as chosen and leaves the state alone.
    search().setGlobalSearch(false);
    // With global search off, Files is not among the offered tabs. The state keeps it all the
    // same, so only what is shown falls back to All.
    search().setTab(SearchTab::Files);
    panel()->refresh();
    EXPECT_TRUE(panel()->tabRow()->button(SearchTab::All)->chosen());
    EXPECT_EQ(search().tab(), SearchTab::Files);
}

TEST_F(SearchPanelStage, OnANarrowCardTheChosenTabIsScrolledIntoSight)
{
    // Resized before opening, so the card is built at 568 points, too narrow for the whole strip.
    screen->resize(600, 400);
    open();
    TabRow* tabs = panel()->tabRow();
    TabButton* actions = tabs->button(SearchTab::Actions);
    ASSERT_TRUE(actions);
    // The button lives inside a strip that scrolls, so its rectangle is mapped into the tab row
    // first. Only a tab lying there completely counts as in sight.
    const auto inSight = [&](TabButton* button) {
        const QRect shown(button->mapTo(tabs, QPoint(0, 0)), button->size());
        return tabs->rect().contains(shown);
    };
    ASSERT_FALSE(inSight(actions)) << "the strip runs past a 568 card";
    // Where tabs run on out of sight, the strip fades into the card's
    // ground, the cut tab under it.
    EXPECT_EQ(tabs->fadedEdges(), Qt::Edges(Qt::RightEdge));
    {
        const QImage shot = screen->grab().toImage();
        QLineEdit* field = panel()->field();
        // A point near the field's right end, clear of the short text at its left, stands for the
        // plain ground of the card.
        const QColor card = shot.pixelColor(field->mapTo(screen.get(), QPoint(field->width() - 4, field->height() / 2)));
        const QColor edge = shot.pixelColor(tabs->mapTo(screen.get(), QPoint(tabs->width() - 1, tabs->height() / 2)));
        EXPECT_EQ(edge.name().toStdString(), card.name().toStdString());
    }
    // All is the first tab, so Left wraps round to Actions at the far end, which forces the strip
    // to scroll all the way.
    EXPECT_TRUE(search().handleKey(QKeyEvent(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier), h.store(),
                                   h.context->window(), h.context->sidebar()));
    panel()->refresh();
    EXPECT_TRUE(actions->chosen());
    EXPECT_TRUE(inSight(actions));
    // At the far end the hidden tabs are on the left, so the fade changes sides; choosing All
    // below brings it back to the right.
    EXPECT_EQ(tabs->fadedEdges(), Qt::Edges(Qt::LeftEdge));
    search().chooseTab(SearchTab::All);
    panel()->refresh();
    EXPECT_TRUE(inSight(tabs->button(SearchTab::All)));
    EXPECT_EQ(tabs->fadedEdges(), Qt::Edges(Qt::RightEdge));

    // On a wide card every tab shows and nothing fades.
    screen->resize(1040, 760);
    // Lets the new window size reach the card before the edges are read.
    h.advance(0ms);
    EXPECT_FALSE(tabs->fadedEdges());
}

// In a 520-wide window the strip runs far past the card: a tab cut at an
// edge lies under an arrow, and the arrows and the wheel bring every tab
// into sight without picking one.
TEST_F(SearchPanelStage, InANarrowWindowEveryTabIsReachedByItsArrowsOrTheWheel)
{
    screen->resize(520, 800);
    open();
    TabRow* tabs = panel()->tabRow();
    const auto inSight = [&](SearchTab tab) {
        TabButton* button = tabs->button(tab);
        return tabs->rect().contains(QRect(button->mapTo(tabs, QPoint(0, 0)), button->size()));
    };
    // The pair is left arrow, then right arrow. At the start of the strip only the right one
    // shows, at its end only the left one.
    const auto arrowsShown = [&] {
        return std::pair{tabs->arrow(Qt::LeftEdge)->isVisible(), tabs->arrow(Qt::RightEdge)->isVisible()};
    };
    ASSERT_FALSE(inSight(SearchTab::Actions));
    EXPECT_EQ(arrowsShown(), std::pair(false, true));
    QAbstractButton* more = tabs->arrow(Qt::RightEdge);
    EXPECT_EQ(more->geometry().right(), tabs->rect().right());
    // The arrow takes no focus, so clicking it leaves the keyboard in the search field.
    EXPECT_EQ(more->focusPolicy(), Qt::NoFocus);
    // The arrow hides itself at the end of the strip, which ends the loop. The limit of eight
    // keeps a strip that does not move from looping for ever; the check after it then fails.
    for (int click = 0; click < 8 && more->isVisible(); ++click)
        QTest::mouseClick(more, Qt::LeftButton);
    EXPECT_TRUE(inSight(SearchTab::Actions));
    EXPECT_EQ(arrowsShown(), std::pair(true, false));
    EXPECT_TRUE(tabs->button(SearchTab::All)->chosen()) << "the arrows move the strip only";
    // A wheel turned up brings the first tabs back.
    QWidget* strip = tabs->button(SearchTab::All)->parentWidget();
    // The strip's parent is the fixed window it slides in, and that is the widget the wheel events
    // are sent to.
    const QPoint at = strip->parentWidget()->rect().center();
    for (int turn = 0; turn < 20 && tabs->scrolled() > 0; ++turn) {
        // An angle of 120 is one notch of an ordinary wheel, and positive means turned away from
        // the user. The event is built by hand with no pixel delta, so the strip has to work from
        // the angle.
        QWheelEvent wheel(at, strip->parentWidget()->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(strip->parentWidget(), &wheel);
    }
    EXPECT_EQ(tabs->scrolled(), 0);
    EXPECT_TRUE(inSight(SearchTab::All));
    EXPECT_EQ(arrowsShown(), std::pair(false, true));
}

// The tabs lie on the card's own ground: in the dark look no band of the
// window's colour shows behind them.
TEST_F(SearchPanelStage, TheTabsLieOnTheCardsGround)
{
    // The setting is stored first because applyTheme() takes the look from it; the panel is opened
    // afterwards and so is painted dark from the start.
    h.settings.setValue(Theme::themeKey, QStringLiteral("dark"));
    h.context->theme().applyTheme();
    open();
    const QImage shot = screen->grab().toImage();
    TabRow* tabs = panel()->tabRow();
    QLineEdit* field = panel()->field();
    const QColor card = shot.pixelColor(field->mapTo(screen.get(), QPoint(field->width() - 4, field->height() / 2)));
    // Four pixels in from the row's right end, where the window's colour would show if the row
    // painted its own ground. It is compared with the card's colour beside the field's text.
    const QColor besideTabs = shot.pixelColor(tabs->mapTo(screen.get(), QPoint(tabs->width() - 4, tabs->height() / 2)));
    EXPECT_EQ(besideTabs.name().toStdString(), card.name().toStdString());
}

// Rows keep their layouts by id; a row whose agent changes under the same
// id, place and query is laid out again.
TEST_F(SearchPanelStage, ARowRedrawsWhenItsAgentChangesUnderTheSameId)
{
    open();
    search().setTab(SearchTab::Agents);
    search().setQuery("cy");
    h.advance(200ms);
    panel()->refresh();
    ResultList* list = panel()->results();
    // The width the rows are painted at, so the check meets the kept layout.
    const qreal width = list->viewport()->width() - 2 * 10;
    // Checks on each call that the row is still the single "agent:a3", so a changed title can only
    // come from a new layout and not from a different row.
    const auto first = [&]() -> const ResultRow& {
        EXPECT_EQ(panel()->listing().rows.size(), 1);
        EXPECT_EQ(panel()->listing().rows.first().id(), "agent:a3");
        return list->delegate().layoutFor(0, width);
    };
    EXPECT_EQ(first().title(), "Cy");
    EXPECT_FALSE(first().hiddenBadge());

    // A copy of the roster with its third agent, Cy, changed. The new name still contains the
    // query "cy", so the row stays in the listing.
    QList<Agent> roster = h.roster().agents();
    roster[2].name = "Cyrus";
    roster[2].isHidden = true;
    // Applied as a backend event, the way a change made elsewhere would arrive, rather than by
    // editing the store.
    h.service().apply(BackendEvent(BackendEvent::Agents{roster}));
    h.advance(0ms);
    panel()->refresh();
    EXPECT_EQ(first().title(), "Cyrus");
    EXPECT_TRUE(first().hiddenBadge());
}

TEST_F(SearchPanelStage, HoverNeverScrollsButTheArrowsDo)
{
    open();
    panel()->refresh();
    ResultList* list = panel()->results();
    const int rows = int(panel()->listing().rows.size());
    ASSERT_GE(rows, 8) << "three agents and the commands overflow the list";
    // The last row that shows at least in part.
    int partial = 0;
    // Steps on while the next row still starts above the viewport's foot, so it ends on the last
    // row of which something shows.
    while (partial + 1 < rows && list->visualRect(list->model().index(partial + 1)).top() < list->viewport()->height())
        ++partial;
    const QRect under = list->visualRect(list->model().index(partial));
    // The test needs a row that is cut off: only there could hovering tempt the list to scroll the
    // row fully into view.
    ASSERT_GT(under.bottom(), list->viewport()->height()) << "that row is cut by the list's foot";
    // Two pixels above the foot is inside the visible part of the cut row; its centre might lie
    // below the viewport.
    QTest::mouseMove(list->viewport(), QPoint(under.center().x(), list->viewport()->height() - 2));
    panel()->refresh();
    EXPECT_EQ(search().highlight(), partial);
    EXPECT_EQ(list->verticalScrollBar()->value(), 0);

    // The same highlight, moved by a key, must scroll: the next row starts below the foot and has
    // to end up wholly inside the viewport.
    EXPECT_TRUE(search().handleKey(QKeyEvent(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier), h.store(),
                                   h.context->window(), h.context->sidebar()));
    h.advance(0ms);
    EXPECT_EQ(search().highlight(), partial + 1);
    EXPECT_GT(list->verticalScrollBar()->value(), 0);
    EXPECT_TRUE(list->viewport()->rect().contains(list->visualRect(list->model().index(partial + 1))));
}

TEST_F(SearchPanelStage, HoverLightsARowAndAClickOpensIt)
{
    open();
    search().setTab(SearchTab::Agents);
    panel()->refresh();
    ResultList* list = panel()->results();
    const QRect third = list->visualRect(list->model().index(2));
    QTest::mouseMove(list->viewport(), third.center());
    EXPECT_EQ(search().highlight(), 2);
    // The click goes to the row already lit by the move; its index 2 is Cy, whose id "a3" becomes
    // the window's selection.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, third.center());
    EXPECT_EQ(h.context->window().selected(), "a3");
    EXPECT_FALSE(search().isOpen());
}

TEST_F(SearchPanelStage, TheResultAreaShowsRowsSkeletonOrEmpty)
{
    open();
    h.advance(200ms);
    // Holding the reply keeps the search pending for as long as the test likes, so the skeleton
    // can be watched before and after its delay.
    auto held = backend->hold("rpc:searchAgents");
    QTest::keyClicks(panel()->field(), "zz");
    // The first 150 ms let the search start. The skeleton is then already the chosen area but
    // still transparent, and it takes 150 ms more to appear, so a quick answer never flashes it.
    h.advance(150ms);
    panel()->refresh();
    EXPECT_EQ(panel()->listing().settled, Jump::Settled::Pending);
    EXPECT_EQ(panel()->area(), panel()->skeleton());
    EXPECT_EQ(panel()->skeleton()->opacity(), 0) << "not before 150 ms";
    h.advance(150ms);
    EXPECT_TRUE(panel()->skeleton()->shown());
    // An empty answer settles the search: nothing matches "zz", so the empty area replaces the
    // skeleton.
    held->answer(JSON(JSON::Array()));
    h.advance(0ms);
    panel()->refresh();
    EXPECT_EQ(panel()->area(), panel()->empty());
    EXPECT_EQ(panel()->empty()->title(), "No results");

    // Unavailable with rows: the rows and the note.
    backend->fail("rpc:searchAgents", GatewayError("down", true));
    // Ada is found in the roster at hand, so the failed request leaves rows to show and the
    // failure is told only in the note.
    panel()->field()->setText("ada");
    h.advance(150ms);
    panel()->refresh();
    EXPECT_EQ(panel()->listing().settled, Jump::Settled::Unavailable);
    EXPECT_EQ(panel()->area(), panel()->results());
    EXPECT_TRUE(panel()->note()->isVisibleTo(panel()));
    EXPECT_EQ(panel()->note()->text(), "Search unavailable");

    // Unavailable without rows: the unavailable texts even with letters.
    backend->fail("rpc:searchAgents", GatewayError("down", true));
    // "qqq" matches nothing at hand either, so the empty area takes over and its title names the
    // failure instead of "No results".
    panel()->field()->setText("qqq");
    h.advance(150ms);
    panel()->refresh();
    EXPECT_EQ(panel()->area(), panel()->empty());
    EXPECT_EQ(panel()->empty()->title(), "Search unavailable");
    EXPECT_EQ(panel()->empty()->symbol(), "magnifyingglass");
}

TEST_F(SearchPanelStage, AnEmptyTabShowsItsWholeDetail)
{
    open();
    h.advance(200ms);
    search().chooseTab(SearchTab::Messages);
    panel()->refresh();
    ASSERT_EQ(panel()->area(), panel()->empty());
    EXPECT_EQ(panel()->empty()->title(), "Search messages");
    const auto* detail = panel()->empty()->findChild<QLabel*>("searchEmptyDetail");
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->text(), "Type to find messages across your chats.");
    // The detail has the card's width and its one line all shown.
    const QFontMetrics metrics(detail->font());
    // Measured with the label's own font, so a label squeezed narrower than its text, or lower
    // than one line, is caught on any font.
    EXPECT_GE(detail->width(), metrics.horizontalAdvance(detail->text()));
    EXPECT_GE(detail->height(), metrics.height());
}

// --- Rows --------------------------------------------------------------------

Agent searchPanelAgentValue(const QString& id, const QString& name)
{
    Agent agent;
    agent.id = id;
    agent.name = name;
    return agent;
}

// Holds the listing that every Input points into, so the fixture must outlive its inputs and the
// rows must not change while one is in use.
struct RowFixture {
    SearchState::Listing listing;
    ResultRow layout;
    Look look = Look::make(false);

    explicit RowFixture(QList<Jump::Row> rows, QList<Agent> roster = {})
    {
        listing.rows = std::move(rows);
        listing.roster = roster;
        // Rows refer to agents by id, so the lookup table is filled from the same roster; an agent
        // left out of it counts as unknown.
        for (const Agent& agent : roster)
            listing.agentsById.insert(agent.id, agent);
    }
    ResultRow::Input input(int index, const QString& query = {}, SearchTab tab = SearchTab::All,
                           bool shortcuts = false)
    {
        ResultRow::Input in;
        // Points at the stored row without a range check, so `index` must be below the number of
        // rows.
        in.row = &listing.rows[index];
        in.index = index;
        in.listing = &listing;
        in.query = query;
        in.tab = tab;
        in.shortcuts = shortcuts;
        // A fixed moment, so texts that depend on the current time come out the same on every run.
        in.now = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000, Qt::UTC);
        return in;
    }
    QImage picture(const ResultRow::Input& in)
    {
        // Preparing comes first, because paint() draws the texts and runs that prepare() has laid
        // out. The width must be the same in both.
        layout.prepare(in, 600, look);
        QImage image(600, 60, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        layout.paint(painter, QRectF(0, 0, 600, 60), in, look);
        return image;
    }
};

TEST(ResultRows, OnlyTheMatchedWordIsSemibold)
{
    RowFixture f({Jump::Row(Jump::AgentRow(searchPanelAgentValue("a1", "Foo Bar")))});
    const QImage plain = f.picture(f.input(0, ""));
    // The lower-case query finds "Bar", so matching ignores case while the run keeps the spelling
    // of the name.
    const QImage matched = f.picture(f.input(0, "bar"));
    EXPECT_EQ(f.layout.boldRuns(), QStringList{"Bar"});
    // The grabbed rows differ over "Bar" only: "Foo " keeps its pixels.
    const QFontMetricsF metrics(f.look.font(14));
    // The title starts 60 pixels in, the sum of the three parts.
    const int left = 12 + 36 + 12;
    // Stops a pixel short of where "Bar" begins, since smoothed glyph edges may spill over the
    // border; the second range likewise starts a pixel after it.
    const int fooEnd = left + int(metrics.horizontalAdvance("Foo ")) - 1;
    bool fooSame = true;
    bool barDiffers = false;
    // One differing pixel is enough to spoil fooSame, and one is enough to set barDiffers.
    for (int y = 0; y < 60; ++y) {
        for (int x = left; x < fooEnd; ++x)
            fooSame = fooSame && plain.pixel(x, y) == matched.pixel(x, y);
        for (int x = fooEnd + 1; x < fooEnd + 40; ++x)
            barDiffers = barDiffers || plain.pixel(x, y) != matched.pixel(x, y);
    }
    EXPECT_TRUE(fooSame);
    EXPECT_TRUE(barDiffers);
}

TEST(ResultRows, TrailingCapsKindsAndBadges)
{
    QList<Jump::Row> rows;
    // Agents a0 to a9, of which only the last is hidden. Index 9 therefore checks the badge and
    // the missing shortcut together, and the routine appended below gets index 10.
    for (int i = 0; i < 10; ++i)
        rows.append(Jump::Row(Jump::AgentRow(searchPanelAgentValue(QString("a%1").arg(i), "Agent"), i == 9)));
    Routine routine;
    routine.id = "r";
    routine.name = "Daily";
    rows.append(Jump::Row(RoutineHit{"a0", routine, 1'699'990'000'000.0}));
    RowFixture f(rows);
    f.layout.prepare(f.input(0, {}, SearchTab::All, true), 600, f.look);
    EXPECT_EQ(f.layout.caps(), (QStringList{"Ctrl", "1"}));
    f.layout.prepare(f.input(8, {}, SearchTab::All, true), 600, f.look);
    EXPECT_EQ(f.layout.caps(), (QStringList{"Ctrl", "9"}));
    // Shortcuts run from 1 to 9 for indexes 0 to 8. The tenth row has none, so its trailing place
    // shows the kind of row instead.
    f.layout.prepare(f.input(9, {}, SearchTab::All, true), 600, f.look);
    EXPECT_TRUE(f.layout.caps().isEmpty());
    EXPECT_EQ(f.layout.trailingText(), "Agent");
    EXPECT_TRUE(f.layout.hiddenBadge());
    // Inside the Agents tab every row is an agent, so the kind would say nothing and is dropped.
    f.layout.prepare(f.input(9, {}, SearchTab::Agents, true), 600, f.look);
    EXPECT_TRUE(f.layout.trailingText().isEmpty());
    f.layout.prepare(f.input(10, {}, SearchTab::Routines, true), 600, f.look);
    EXPECT_FALSE(f.layout.trailingText().isEmpty()) << "a routine shows the date it was created";

    // Key caps: one character is 20 × 20, "Ctrl" gets 4 points each side.
    EXPECT_EQ(Keycap::size("3", f.look), QSizeF(20, 20));
    const qreal text = QFontMetricsF(f.look.font(12)).horizontalAdvance("Ctrl");
    // The width is the text plus 4 on each side but at least 20, which is why a single digit stays
    // square.
    EXPECT_EQ(Keycap::size("Ctrl", f.look).width(), std::max<qreal>(20, text + 8));
}

TEST(ResultRows, LeadingMarksAndLinkTitles)
{
    const Agent ada = searchPanelAgentValue("a1", "Ada");
    const QString link = "https://example.org/guide/start";
    RowFixture f({Jump::Row(MessageHit{"gone", "e1", true, "hello", std::nullopt}),
                  Jump::Row(MessageHit{"a1", "e2", true, "hi", std::nullopt}), Jump::Row(Jump::LinkRow{link})},
                 {ada});
    // The agent "gone" is not in the roster, so its message falls back to a bubble. Ada is known
    // and gets no symbol, and a link has its own.
    EXPECT_EQ(Leading::symbol(f.listing.rows[0], f.listing), "bubble.left");
    EXPECT_EQ(Leading::symbol(f.listing.rows[1], f.listing), "");
    EXPECT_EQ(Leading::symbol(f.listing.rows[2], f.listing), "link");

    f.layout.prepare(f.input(2), 600, f.look);
    EXPECT_EQ(f.layout.title(), "example.org/guide/start");
    EXPECT_TRUE(f.layout.subtitle().isEmpty());
    // A blank title is not learnt; a real one is, once.
    QSignalSpy learnt(&LinkTitle::shared(), &LinkTitle::titlesChanged);
    // Blank text is ignored, so the address stays the title and no signal is sent.
    LinkTitle::shared().learn(link, "  \n ");
    LinkTitle::shared().learn(link, " Getting started ");
    // Titles are trimmed before they are compared, so this equals the one just learnt and the
    // signal count stays at 1.
    LinkTitle::shared().learn(link, "Getting started");
    EXPECT_EQ(learnt.count(), 1);
    // The layout is prepared again to pick up the learnt title; the address, still without its
    // scheme, moves down to the subtitle.
    f.layout.prepare(f.input(2), 600, f.look);
    EXPECT_EQ(f.layout.title(), "Getting started");
    EXPECT_EQ(f.layout.subtitle(), "example.org/guide/start");
}

} // namespace SearchPanelTests
