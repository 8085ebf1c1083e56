/*
 * Drives the search palette's state through the application harness, against a scripted service
 * and a clock the tests move by hand. The fixture connects the service and checks the roster; a
 * test then opens the palette, types, moves the clock past the pause and reads back a status or
 * the listing. Some calls are held and answered late, to show which answers still count after a
 * newer query or a close. Other tests open rows or run commands and look for the effect in the
 * window, sidebar, pane and settings of the same harness. The last two run on a started harness
 * without the fake.
 */
#include "app/state/PaneState.h"
#include "app/state/SearchState.h"
#include "app/state/SettingsState.h"
#include "app/state/SidebarState.h"
#include "app/state/WindowState.h"
#include "app/ui/Theme.h"

#include "app/AppHarness.h"
#include "support/FakeBackend.h"
#include "core/gateway/GatewayError.h"
#include "core/store/AgentRoster.h"
#include "core/store/ChatBook.h"
#include "core/store/ServiceLink.h"

#include <QDesktopServices>
#include <QKeyEvent>
#include <QPainter>
#include <QSignalSpy>
#include <QUrl>
#include <QWidget>

#include <gtest/gtest.h>

namespace SearchStateTests {

using namespace pelmar;
using namespace std::chrono_literals;
using test::FakeBackend;
using test::run;

// Catches what the palette hands the desktop to open.
class OpenedLinks final : public QObject {
    Q_OBJECT

public:
    // Kept in the order they arrive; the link test compares the whole list, so an extra link, a
    // missing one or a swapped pair fails it.
    QList<QUrl> urls;
public Q_SLOTS:
    // QDesktopServices finds this by the name "open" through the meta-object system, so it has to
    // stay a slot taking a QUrl. Renaming it means changing the setUrlHandler calls too.
    void open(const QUrl& url) { urls.append(url); }
};

// One entry of the scripted listAgents reply. A group always gets a1 and a2 as members, so the
// roster it is used in should hold agents with those ids.
JSON searchStateAgent(const char* id, const char* name, bool group = false)
{
    JSON::Object agent{{"id", id}, {"name", name}};
    if (group) {
        agent.insert("isGroup", true);
        agent.insert("memberIds", JSON::array({"a1", "a2"}));
    }
    return JSON(std::move(agent));
}

JSON messageHits(const QString& agentId, const QString& snippet)
{
    // The entry id comes from the snippet ("old" gives "e-old"), so hits with different snippets
    // are different entries.
    const QString entryId = "e-" + snippet;
    return JSON::array({JSON::object({{"agentId", agentId}, {"entryId", entryId}, {"snippet", snippet}})});
}

// The palette over a scripted service: three agents and a group.
class SearchOverFake : public ::testing::Test {
public:
    // Declared before the backend, whose initializer takes the address of this harness's clock:
    // members are built in declaration order.
    test::AppHarness h{false};
    std::shared_ptr<FakeBackend> backend = std::make_shared<FakeBackend>(&h.time);

    // The connection is run to its end and the four agents are asserted before the test body. A
    // fatal failure here makes gtest skip the body, so no test runs on a half-filled roster.
    void SetUp() override
    {
        backend->setFallback("listAgents",
                             FakeBackend::Reply{JSON::object(
                                 {{"agents", JSON::array({searchStateAgent("a1", "Ada"), searchStateAgent("a2", "Bo"),
                                                          searchStateAgent("a3", "Cy"),
                                                          searchStateAgent("g1", "Crew", true)})}})});
        run(h.service().connect(backend));
        h.advance(0ms);
        ASSERT_EQ(h.roster().agents().size(), 4);
    }
    // Gives up the fixture's own share of the fake before the harness is destroyed; another holder
    // of the shared pointer would still keep it alive.
    void TearDown() override { backend.reset(); }

    SearchState& search() { return h.context->search(); }
    WindowState& window() { return h.context->window(); }
    // The zero step lets the calls made on opening go out without using up any of the pause before
    // a search, so a test can still measure that pause from here.
    void open()
    {
        search().open(h.store(), window());
        h.advance(0ms);
    }
    // Sets the text, then announces the change, which is what starts the pause. Nothing has been
    // sent when this returns; the caller has to move the clock 150 ms for the search to go out.
    void type(const QString& text)
    {
        search().setQuery(text);
        search().queryChanged(h.store());
    }
    SearchState::Listing listing() { return search().listing(h.store(), window()); }
    // Counts rows of the listing and not the stored results, so it tells what the palette would
    // show. The listing is built again on every call.
    int messageRows()
    {
        int count = 0;
        for (const Jump::Row& row : listing().rows)
            count += row.asMessage() ? 1 : 0;
        return count;
    }
    // Hands the event straight to the state, with no widget or focus involved. The result tells
    // whether the palette consumed the key; false leaves it to the text field.
    bool key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        const QKeyEvent event(QEvent::KeyPress, key, modifiers);
        return search().handleKey(event, h.store(), window(), h.context->sidebar());
    }
};

// Pins the pause at 150 ms, restarted by each edit, by looking 1 ms before its end and again at
// its end.
TEST_F(SearchOverFake, EditsWithinThePauseMakeOneSearchForTheLastText)
{
    open();
    // An empty query asks for files only, once the pause is over.
    h.advance(149ms);
    EXPECT_EQ(backend->count("rpc:searchMedia"), 0);
    h.advance(1ms);
    EXPECT_EQ(backend->count("rpc:searchAgents"), 0);
    ASSERT_EQ(backend->count("rpc:searchMedia"), 1);
    EXPECT_EQ(backend->lastArgs("rpc:searchMedia"), JSON::object({{"query", ""}}));

    // With "a" typed at 0 ms, "ad" at 50 and " ada " at 100, the pause ends at 250 ms. A pause
    // that was not restarted would have ended at 150, and the count of zero at 249 would fail.
    type("a");
    h.advance(50ms);
    type("ad");
    h.advance(50ms);
    type(" ada ");
    h.advance(149ms);
    EXPECT_EQ(backend->count("rpc:searchAgents"), 0);
    h.advance(1ms);
    EXPECT_EQ(backend->count("rpc:searchAgents"), 1);
    // Two, because the opening's empty query already made one file search.
    EXPECT_EQ(backend->count("rpc:searchMedia"), 2);
    // The spaces around " ada " are trimmed before the text is sent.
    EXPECT_EQ(backend->lastArgs("rpc:searchAgents"), JSON::object({{"query", "ada"}}));
    EXPECT_EQ(backend->lastArgs("rpc:searchMedia"), JSON::object({{"query", "ada"}}));
    // The message search goes first.
    const QStringList names = backend->callNames();
    // The opening's file search is in the list as well, so the last call of each name is compared;
    // the first searchMedia would stand before any searchAgents. An absent name would give -1 and
    // pass, which the counts above rule out.
    EXPECT_LT(names.lastIndexOf("rpc:searchAgents"), names.lastIndexOf("rpc:searchMedia"));
}

TEST_F(SearchOverFake, LateAnswersNeverShowBesideANewerQuery)
{
    open();
    h.advance(200ms);
    // Holds are used up in the order they are taken: the search for "ada" meets the first, the one
    // for "bo" the second.
    auto first = backend->hold("rpc:searchAgents");
    auto second = backend->hold("rpc:searchAgents");
    type("ada");
    h.advance(150ms);
    ASSERT_TRUE(first->reached());
    type("bo");
    h.advance(150ms);
    ASSERT_TRUE(second->reached());
    first->answer(messageHits("a1", "ada said"));
    h.advance(0ms);
    EXPECT_EQ(messageRows(), 0) << "the answer for an older query is dropped";
    // Still Loading, because the dropped answer must not pass for the one "bo" is waiting for.
    EXPECT_EQ(search().messages().status, Jump::Status::Loading);
    second->answer(messageHits("a2", "bo said"));
    h.advance(0ms);
    // The query the stored results belong to, which is how a test can tell whose answer was taken.
    EXPECT_EQ(search().messages().answered, "bo");
    ASSERT_EQ(messageRows(), 1);
}

TEST_F(SearchOverFake, ASearchOfAnEarlierOpeningNeverWritesIntoALaterOne)
{
    // The answers' generations start again at every close, so the late
    // answer's generation comes round again in the next opening.
    open();
    // Holds one call only. The search after the reopening is answered by the fake at once, with no
    // hits.
    auto stale = backend->hold("rpc:searchAgents");
    type("cy");
    h.advance(150ms);
    ASSERT_TRUE(stale->reached());
    // Read before the close, which starts the count again.
    const qint64 generation = search().messages().generation;
    search().close();
    open();
    // The same text as before, so that neither the query nor the generation can tell the late
    // answer from a current one.
    type("cy");
    h.advance(150ms);
    // The case depends on this match. If the generations differed, the late answer could be
    // dropped on that ground alone and the test would prove nothing about openings.
    ASSERT_EQ(search().messages().generation, generation);
    ASSERT_EQ(search().messages().answered, "cy");
    stale->answer(messageHits("a1", "old"));
    h.advance(0ms);
    EXPECT_EQ(messageRows(), 0);
    EXPECT_TRUE(search().messages().results.isEmpty());
}

// The two halves of a search are independent: the file search goes out and becomes Ready although
// the message search failed. One failed half is still enough for the whole listing to read
// Unavailable.
TEST_F(SearchOverFake, AFailedMessageSearchStillAsksForFilesAndReadsUnavailable)
{
    open();
    h.advance(200ms);
    backend->fail("rpc:searchAgents", GatewayError("down", true));
    backend->answer("rpc:searchMedia", JSON::array({JSON::object(
                                           {{"agentId", "a1"}, {"entryId", "f"}, {"fileName", "ada.pdf"},
                                            {"kind", "pdf"}})}));
    type("ada");
    h.advance(150ms);
    EXPECT_EQ(search().messages().status, Jump::Status::Failed);
    EXPECT_EQ(search().files().status, Jump::Status::Ready);
    const SearchState::Listing shown = listing();
    EXPECT_EQ(shown.settled, Jump::Settled::Unavailable);
    EXPECT_TRUE(shown.filtered);
}

TEST_F(SearchOverFake, SearchAcrossChatsTurnedOffNarrowsTheTabsAndSendsNothing)
{
    // Scripted before the opening, which is when the palette asks for it.
    backend->answer("rpc:isGlobalSearchEnabled", JSON(false));
    open();
    h.advance(500ms);
    EXPECT_FALSE(search().globalSearch());
    const QList<SearchTab> tabs{SearchTab::All, SearchTab::Agents, SearchTab::Groups, SearchTab::Actions};
    // Compares the order as well as the set. Messages, Routines and Links are among the tabs that
    // drop out.
    EXPECT_EQ(listing().tabs, tabs);
    type("ada");
    h.advance(500ms);
    // These counts cover the opening and the typed query together; both were given 500 ms, far
    // beyond the 150 ms pause.
    EXPECT_EQ(backend->count("rpc:searchAgents"), 0);
    EXPECT_EQ(backend->count("rpc:searchMedia"), 0);
    EXPECT_EQ(backend->count("rpc:listAllAutomations"), 0);
    // With no request sent there is nothing to wait for, so the listing is settled and not
    // loading.
    EXPECT_EQ(listing().settled, Jump::Settled::Settled);
}

// Routines are asked for as the palette opens, with no pause, so a close can easily overtake their
// answer.
TEST_F(SearchOverFake, ClosingWhileRoutinesLoadStoresNothing)
{
    auto routines = backend->hold("rpc:listAllAutomations");
    open();
    h.advance(0ms);
    ASSERT_TRUE(routines->reached());
    EXPECT_EQ(search().routinesStatus(), Jump::Status::Loading);
    search().close();
    routines->answer(JSON::array(
        {JSON::object({{"agentId", "a1"}, {"automation", JSON::object({{"id", "r1"}, {"name", "Daily"}})}})}));
    h.advance(0ms);
    EXPECT_TRUE(search().routines().isEmpty());
    // Closing puts the status back to Empty; the late answer must neither leave it Loading nor
    // turn it Ready.
    EXPECT_EQ(search().routinesStatus(), Jump::Status::Empty);
}

TEST_F(SearchOverFake, KeysOverThreeRows)
{
    // One key press: query, tab, highlight and globalSearch are the state before it, consumed is
    // the expected result, and name goes into the failure trace.
    struct Case {
        const char* name;
        int key;
        Qt::KeyboardModifiers modifiers;
        QString query;
        SearchTab tab;
        int highlight;
        bool globalSearch;
        bool consumed;
        // Gets the two counters as they were just before the key, so a check can ask for a rise of
        // exactly one or for none.
        std::function<void(SearchOverFake&, qint64 keyMoves, qint64 opened)> check;
    };
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    // For keys that must neither close the palette nor open a chat, whether they are consumed or
    // left to the field.
    const auto stillOpen = [](SearchOverFake& t, qint64, qint64 opened) {
        EXPECT_TRUE(t.search().isOpen());
        EXPECT_EQ(t.window().opened(), opened);
    };
    // Some cases rest on the numbers. A highlight of 7 over three rows is first brought back to
    // the last index, 2, and Up then makes it 1. Tab from Messages, which is not offered without
    // global search, counts as leaving All and lands on Agents. A query of one space still leaves
    // Left to the text cursor, although searches trim it.
    const QList<Case> cases{
        {"Ctrl+F does nothing", Qt::Key_F, ctrl, "", SearchTab::Agents, 0, true, true, stillOpen},
        {"Ctrl+5 past the rows", Qt::Key_5, ctrl, "", SearchTab::Agents, 0, true, true, stillOpen},
        {"Ctrl+3 opens the third", Qt::Key_3, ctrl, "", SearchTab::Agents, 0, true, true,
         [](SearchOverFake& t, qint64, qint64 opened) {
             EXPECT_EQ(t.window().selected(), "a3");
             EXPECT_EQ(t.window().opened(), opened + 1);
             EXPECT_FALSE(t.search().isOpen());
         }},
        {"Ctrl+0", Qt::Key_0, ctrl, "", SearchTab::Agents, 0, true, false, stillOpen},
        {"Ctrl+Alt+1", Qt::Key_1, ctrl | Qt::AltModifier, "", SearchTab::Agents, 0, true, false, stillOpen},
        {"Left wraps to the last tab", Qt::Key_Left, {}, "", SearchTab::All, 0, true, true,
         [](SearchOverFake& t, qint64, qint64) { EXPECT_EQ(t.search().tab(), SearchTab::Actions); }},
        {"Left over a space moves the cursor", Qt::Key_Left, {}, " ", SearchTab::All, 0, true, false,
         [](SearchOverFake& t, qint64, qint64) { EXPECT_EQ(t.search().tab(), SearchTab::All); }},
        {"Tab from a tab not offered", Qt::Key_Tab, {}, "", SearchTab::Messages, 0, false, true,
         [](SearchOverFake& t, qint64, qint64) { EXPECT_EQ(t.search().tab(), SearchTab::Agents); }},
        {"Shift+Tab goes back", Qt::Key_Backtab, Qt::ShiftModifier, "", SearchTab::Agents, 0, true, true,
         [](SearchOverFake& t, qint64, qint64) { EXPECT_EQ(t.search().tab(), SearchTab::Messages); }},
        {"Down on the last row", Qt::Key_Down, {}, "", SearchTab::Agents, 2, true, true,
         [](SearchOverFake& t, qint64 keyMoves, qint64) {
             EXPECT_EQ(t.search().highlight(), 2);
             // The highlight stays at 2, the last of three rows, yet the press is counted as a key
             // move.
             EXPECT_EQ(t.search().keyMoves(), keyMoves + 1);
         }},
        {"Up past the end comes back in", Qt::Key_Up, {}, "", SearchTab::Agents, 7, true, true,
         [](SearchOverFake& t, qint64, qint64) { EXPECT_EQ(t.search().highlight(), 1); }},
        {"Return with no rows", Qt::Key_Return, {}, "", SearchTab::Routines, 0, true, true, stillOpen},
        {"Escape closes", Qt::Key_Escape, {}, "", SearchTab::All, 0, true, true,
         [](SearchOverFake& t, qint64, qint64) { EXPECT_FALSE(t.search().isOpen()); }},
        {"a letter is the field's", Qt::Key_A, {}, "", SearchTab::All, 0, true, false, stillOpen},
    };
    // All cases share one fixture, so each opens the palette afresh and sets every value it
    // depends on.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open();
        // Past the 150 ms pause, so the opening's own requests are out before the state is set by
        // hand.
        h.advance(200ms);
        // Set without queryChanged, so the text is there for the key to meet but no search is
        // announced.
        search().setQuery(c.query);
        search().setTab(c.tab);
        search().setHighlight(c.highlight);
        search().setGlobalSearch(c.globalSearch);
        // Opening the third row leaves "a3" selected for the cases after it, so the selection is
        // cleared each time.
        window().setSelected(std::nullopt);
        if (c.tab == SearchTab::Agents) {
            // The Agents cases count on exactly a1, a2 and a3: the group is not listed under this
            // tab.
            ASSERT_EQ(listing().rows.size(), 3);
        }
        // Read after the set-up, so that only the key itself can account for a difference.
        const qint64 keyMoves = search().keyMoves();
        const qint64 opened = window().opened();
        EXPECT_EQ(key(c.key, c.modifiers), c.consumed);
        c.check(*this, keyMoves, opened);
        // Escape and Ctrl+3 have already closed it.
        if (search().isOpen())
            search().close();
    }
}

// The spy adds up over both halves: the first close raises the count to 1, and the second, under
// the open settings, must leave it there.
TEST_F(SearchOverFake, ClosingHandsTheKeyboardBackUnlessAnOverlayCovers)
{
    QSignalSpy focus(&window(), &WindowState::composerFocus);
    open();
    search().close();
    EXPECT_EQ(focus.count(), 1);
    h.context->settingsState().open(SettingsState::Page::general);
    open();
    search().close();
    EXPECT_EQ(focus.count(), 1);
}

TEST_F(SearchOverFake, RowsCloseTheSettingsOverlayWhereTheyShould)
{
    SettingsState& settings = h.context->settingsState();
    SidebarState& sidebar = h.context->sidebar();
    const SearchState::Listing all = listing();
    const auto rowOf = [&](const QString& id) {
        for (const Jump::Row& row : all.rows) {
            if (row.id() == id)
                return row;
        }
        // The lambda returns a row, so a fatal ASSERT, which needs a void function, can't be used.
        // The failure is recorded and the first row returned only to have a value.
        ADD_FAILURE() << "no row " << id.toStdString();
        return all.rows.first();
    };
    settings.open(SettingsState::Page::general);
    open();
    search().openRow(rowOf("command:theme:light"), h.store(), window(), sidebar);
    EXPECT_TRUE(settings.isOpen()) << "a command row leaves the settings open";
    EXPECT_FALSE(search().isOpen());
    // Opening the command row closed the palette, so it is opened again for the next row.
    open();
    search().openRow(rowOf("agent:a2"), h.store(), window(), sidebar);
    EXPECT_FALSE(settings.isOpen());
    EXPECT_EQ(window().selected(), "a2");
    // The sidebar's selection has to move with the window's, or a later range selection would
    // start from another chat.
    EXPECT_EQ(sidebar.selection().anchor, "a2");
}

// Reads the stored theme whenever the window is drawn (a cross-fade grabs
// the window first).
class ThemeWitness final : public QWidget {
public:
    // Keeps a reference, so the settings must outlive the widget; in the test they belong to the
    // fixture's harness.
    explicit ThemeWitness(QSettings& settings) : m_settings(settings) {}
    // One entry for each paint, so the first tells what was stored when the window was first drawn
    // after a clear.
    QStringList seen;

protected:
    void paintEvent(QPaintEvent*) override
    {
        seen.append(m_settings.value(Theme::themeKey).toString());
        QPainter(this).fillRect(rect(), Qt::white);
    }

private:
    QSettings& m_settings;
};

TEST_F(SearchOverFake, CommandsByIdTouchTheirModels)
{
    SidebarState& sidebar = h.context->sidebar();
    PaneState& pane = h.context->pane();

    // The theme is stored before the windows fade.
    ThemeWitness witness(h.settings);
    witness.resize(40, 40);
    witness.show();
    // Drops the paints caused by showing the widget, which came before the command.
    witness.seen.clear();
    search().runCommand("theme:dark", sidebar);
    EXPECT_EQ(h.settings.value(Theme::themeKey).toString(), "dark");
    ASSERT_FALSE(witness.seen.isEmpty());
    // Had the theme been stored only after the fade grabbed the window, the first paint would have
    // read the earlier value.
    EXPECT_EQ(witness.seen.first(), "dark");
    EXPECT_EQ(search().currentTheme(), "dark");

    // A command whose model is gone does nothing.
    {
        // Destroyed at the closing brace while the search state still has it set, so the next
        // command meets a pane that no longer exists.
        PaneState gone(h.settings, h.time);
        search().setPane(&gone);
    }
    search().runCommand("info:members", sidebar);
    EXPECT_FALSE(pane.isOpen());
    // With the living pane set again the same command works, which shows that the missing pane was
    // what stopped it.
    search().setPane(&pane);
    search().runCommand("info:members", sidebar);
    EXPECT_TRUE(pane.isOpen());
    // The command's id and the section differ in name: "info:members" leads to the computer
    // section.
    EXPECT_EQ(pane.section(), PaneState::Section::computer);

    search().runCommand("org-chart", sidebar);
    EXPECT_TRUE(window().orgChart());
    search().runCommand("computer-update", sidebar);
    ASSERT_TRUE(window().computerAsk());
    EXPECT_EQ(window().computerAsk()->kind, ComputerAsk::Kind::update);
    search().runCommand("open-hidden-chats", sidebar);
    EXPECT_TRUE(sidebar.showsHidden());
    search().runCommand("overlay:plugins", sidebar);
    EXPECT_TRUE(h.context->plugins().isOpen());
    search().runCommand("settings:usage", sidebar);
    EXPECT_EQ(h.context->settingsState().page(), SettingsState::Page::usage);
    // The command before this one opened the plugins, so opening the settings has to close them.
    EXPECT_FALSE(h.context->plugins().isOpen());
    // An id that matches no command: the test asks only that the call returns.
    search().runCommand("no:such", sidebar);
}

TEST_F(SearchOverFake, RoutineRowsOpenTheRoutinesSection)
{
    PaneState& pane = h.context->pane();
    SidebarState& sidebar = h.context->sidebar();
    Routine routine;
    routine.id = "r1";
    routine.name = "Daily";
    // Selected beforehand, so the first routine belongs to the chat already shown and the second
    // to another one. The counter is read after this, to leave this selection out of it.
    window().select("a1", h.store());
    const qint64 opened = window().opened();
    open();
    search().openRow(Jump::Row(RoutineHit{"a1", routine, std::nullopt}), h.store(), window(), sidebar);
    EXPECT_EQ(window().selected(), "a1");
    EXPECT_TRUE(pane.isOpen());
    EXPECT_EQ(pane.section(), PaneState::Section::routines);
    EXPECT_EQ(pane.routineRequest(), "r1");
    EXPECT_EQ(pane.keyboardWanted(), PaneState::Section::routines) << "the routine's editor takes the keyboard";
    // The pane could open its section directly for the chat already selected, so no request is
    // left waiting.
    EXPECT_FALSE(pane.request());
    // Counts as an opening even though the selected chat did not change.
    EXPECT_EQ(window().opened(), opened + 1);

    // A new id, so that "r1" left over from the first half can't satisfy the check.
    routine.id = "r2";
    open();
    search().openRow(Jump::Row(RoutineHit{"a2", routine, std::nullopt}), h.store(), window(), sidebar);
    EXPECT_EQ(window().selected(), "a2");
    // For another chat the section is left as a request naming that chat. The extra parentheses
    // keep the macro from splitting its arguments at the comma inside the braces.
    EXPECT_EQ(pane.request(), (PaneState::Request{"a2", PaneState::Section::routines}));
    EXPECT_EQ(pane.routineRequest(), "r2");
    EXPECT_EQ(window().opened(), opened + 2);
}

// A link row opens as every link of the window does (http and https among
// the allowed schemes); any other text only closes the palette.
TEST_F(SearchOverFake, LinkRowsOpenAsTheWindowsLinksDo)
{
    OpenedLinks opened;
    QDesktopServices::setUrlHandler("https", &opened, "open");
    QDesktopServices::setUrlHandler("http", &opened, "open");
    // Caught here too, so that a file link wrongly opened would show up in the list instead of
    // going to the desktop.
    QDesktopServices::setUrlHandler("file", &opened, "open");
    SidebarState& sidebar = h.context->sidebar();
    for (const QString link : {"http://example.com/a", "file:///etc/passwd", "not a link", "https://example.com/b"}) {
        open();
        search().openRow(Jump::Row(Jump::LinkRow{link}), h.store(), window(), sidebar);
        EXPECT_FALSE(search().isOpen());
    }
    // Handlers are registered for the whole process, so they are taken away before the local
    // object goes out of scope.
    QDesktopServices::unsetUrlHandler("https");
    QDesktopServices::unsetUrlHandler("http");
    QDesktopServices::unsetUrlHandler("file");
    EXPECT_EQ(opened.urls, (QList<QUrl>{QUrl("http://example.com/a"), QUrl("https://example.com/b")}));
}

TEST(SearchOverDemo, TheDemoServiceAnswersAQuery)
{
    test::AppHarness h;
    h.start();
    SearchState& search = h.context->search();
    search.open(h.store(), h.context->window());
    h.advance(300ms);
    EXPECT_EQ(search.routinesStatus(), Jump::Status::Ready);
    EXPECT_FALSE(search.routines().isEmpty());
    search.setQuery("launch");
    search.queryChanged(h.store());
    // Covers both the pause and the time the service takes to answer.
    h.advance(1s);
    EXPECT_EQ(search.messages().status, Jump::Status::Ready);
    const SearchState::Listing listing = search.listing(h.store(), h.context->window());
    EXPECT_EQ(listing.settled, Jump::Settled::Settled);
    qsizetype messages = 0;
    for (const Jump::Row& row : listing.rows)
        messages += row.asMessage() ? 1 : 0;
    // Asks for some message rows and no fixed number, which would tie the test to the demo's
    // content.
    EXPECT_GT(messages, 0);
    search.close();
}

// The open chat's links are read once and read again when its transcript
// changes.
TEST(SearchOverDemo, ALinkWrittenWhileOpenJoinsTheLinks)
{
    test::AppHarness h;
    h.start();
    SearchState& search = h.context->search();
    WindowState& window = h.context->window();
    const QString chat = h.roster().agents().first().id;
    window.select(chat, h.store());
    search.open(h.store(), window);
    h.advance(300ms);
    search.setTab(SearchTab::Links);
    // Builds the listing anew on each call and keeps the link rows, so calls before and after the
    // message can be compared.
    const auto links = [&] {
        QStringList found;
        for (const Jump::Row& row : search.listing(h.store(), window).rows) {
            if (const auto* link = std::get_if<Jump::LinkRow>(&row.value))
                found.append(link->link);
        }
        return found;
    };
    const QString link = "https://docs.pelmar.example/handbook";
    // Shows that the link is new, and also makes the listing read the chat's links once before the
    // message, so the later check needs a second reading.
    ASSERT_FALSE(links().contains(link));
    // Written as a Markdown link; the row is expected to hold the bare target without the label.
    h.chats().sendMessage("See [the handbook](" + link + ")", chat);
    h.advance(3s);
    EXPECT_TRUE(links().contains(link));
    search.close();
}

} // namespace SearchStateTests

#include "SearchStateTest.moc"
