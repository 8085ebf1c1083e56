/*
 * Exercises the pane's widgets, its column arithmetic and its flight page through real Qt events
 * against a scripted backend. A typical fixture test scripts a reply, builds a widget over the
 * harness's models, puts it in an active window with show(), sends input, and then compares both
 * what the widget displays and which calls the backend recorded. The harness's clock moves when a
 * test advances it, so delayed replies and polls play out in a fixed order, and drainEvents() has
 * to run before results that arrive through the event loop are read. Flight page tests use a
 * harness of their own, without the fixture's roster.
 */
#include "app/kit/NotificationsCard.h"
#include "app/kit/PaneTextArea.h"
#include "app/kit/PlateGroup.h"
#include "app/pane/private/AgentPage.h"
#include "app/pane/private/ChannelsBody.h"
#include "app/pane/private/ChannelsModel.h"
#include "app/kit/AirlineMark.h"
#include "app/pane/private/FlightPage.h"
#include "app/shell/ViewParts.h"
#include "app/state/Pictures.h"
#include "app/state/RemoteLogos.h"
#include "app/pane/private/GroupMembersBody.h"
#include "app/pane/private/PaneHead.h"
#include "app/pane/PanePage.h"
#include "app/pane/private/PaneTabs.h"
#include "app/ui/Theme.h"
#include "app/pane/private/ProfileBody.h"
#include "app/shell/ColumnWidths.h"
#include "app/state/PaneState.h"
#include "app/state/WindowState.h"
#include "core/gateway/GatewayError.h"
#include "core/store/AgentRoster.h"
#include "core/store/AppCatalog.h"
#include "core/store/ServiceLink.h"

#include "app/AppHarness.h"
#include "support/FakeBackend.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace PaneViewsTests {

using namespace pelmar;
using namespace pelmar::test;
using namespace std::chrono_literals;

// Entries in `extra` are inserted after the defaults and take their place: passing a title of
// "Chief of Staff" replaces "Helper", while name and description stay as they were.
JSON paneAgent(const QString& id, const QString& name, JSON::Object extra = {})
{
    JSON::Object object{{"id", id}, {"name", name}, {"title", "Helper"}, {"description", "Helps"}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        object.insert(it->key, it->value);
    return JSON(object);
}

// The window's models over a scripted backend with a small roster: two
// agents, the chief of staff and a group of two.
class PaneViews : public ::testing::Test {
protected:
    // Declared before the backend because members are built in order and the backend is handed the
    // address of this harness's clock.
    AppHarness h{false};
    std::shared_ptr<FakeBackend> backend = std::make_shared<FakeBackend>(&h.time);
    std::unique_ptr<QWidget> host;

    void SetUp() override
    {
        // The agent list has to be scripted before connect(), which is what brings it into the
        // roster. The assertion below stops a test from running against an empty roster.
        roster(JSON::array({paneAgent("a1", "Ann", {{"lastActivityAt", 300}}),
                            paneAgent("a2", "Bob", {{"lastActivityAt", 200}}),
                            paneAgent("cos", "Cleo", {{"title", "Chief of Staff"}, {"createdAt", 1}}),
                            paneAgent("g1", "Team", {{"isGroup", true}, {"memberIds", JSON::array({"a1", "a2"})}})}));
        run(h.service().connect(backend));
        h.advance(0ms);
        ASSERT_TRUE(h.roster().agent("a1"));
        // Stock faces given at the first read are not the tests' calls.
        backend->calls.clear();
    }
    void TearDown() override
    {
        // The widgets go first, while the models they refer to are still there. Moving the clock
        // on by a second then lets work that was still waiting finish before the fixture gives up
        // its backend.
        host.reset();
        h.advance(1s);
        backend.reset();
    }
    void roster(const JSON& agents)
    {
        // A fallback answers however many calls come, so a test may call this again with another
        // list and refresh the roster to replace the agents.
        backend->setFallback("listAgents", FakeBackend::Reply{JSON::object({{"agents", agents}})});
    }
    // Puts `widget` in a shown, active window, `width` wide.
    template <typename W>
    W* show(W* widget, int width = 440)
    {
        // Replacing the host deletes the previous one along with its child, so a pointer returned
        // by an earlier show() is dangling after the next call. The host owns the widget; the
        // caller must not delete it.
        host = std::make_unique<QWidget>();
        widget->setParent(host.get());
        host->resize(width, 900);
        widget->setGeometry(0, 0, width, 900);
        host->show();
        // Keyboard focus works only inside the active window, and many tests depend on hasFocus()
        // or on a field losing focus. The drained events deliver the show and activation before
        // the caller goes on.
        QApplication::setActiveWindow(host.get());
        drainEvents();
        return widget;
    }
    // Counts calls recorded under the "rpc:" prefix alone; reads made as "rpcIfAwake:" are
    // recorded separately and have to be counted by their full name.
    int sent(const QString& method) const { return backend->count("rpc:" + method); }
};

TEST(PaneLayout, ColumnsAndBookingKeys)
{
    // At 1040 the collapsed sidebar leaves 1040 − 88 − 480 = 472 for the chat and the pane shows;
    // the full one would leave 1040 − 320 − 480 = 240 and it doesn't. The last row has ample room,
    // so there it is the open new chat that hides the pane.
    const struct {
        double w;
        bool collapsed;
        bool newChat;
        bool shown;
        double sidebar;
        double page;
    } cases[] = {
        {1040, true, false, true, 88, 480},
        {1300, false, false, true, 320, 480},
        {1040, false, false, false, 320, 296},
        {2000, true, true, false, 88, 480},
    };
    for (const auto& c : cases) {
        ColumnWidths::Inputs in;
        in.windowWidth = c.w;
        in.collapsed = c.collapsed;
        in.paneOpen = true;
        in.paneWidth = 480;
        in.newChatOpen = c.newChat;
        const ColumnWidths out = ColumnWidths::of(in);
        EXPECT_EQ(out.paneShown, c.shown) << c.w;
        // A hidden pane takes no width in the window, yet pageWidth below stays above zero: the
        // last case has a pane of 0 and a page of 480.
        EXPECT_EQ(out.paneWidth, c.shown ? 480 : 0) << c.w;
        EXPECT_EQ(out.sidebarWidth, c.sidebar) << c.w;
        EXPECT_EQ(out.pageWidth, c.page) << c.w;
    }
    // 1300 − 320 − 480 leaves the chat 500.
    ColumnWidths::Inputs wide;
    wide.windowWidth = 1300;
    wide.paneOpen = true;
    wide.paneWidth = 480;
    const ColumnWidths both = ColumnWidths::of(wide);
    EXPECT_EQ(1300 - both.sidebarWidth - both.paneWidth, 500);

    FlightOffer bookable;
    bookable.offerId = "off_1";
    // The key is cut at its last colon, since the part before may hold colons itself: "a:b:2"
    // gives "a:b" and 2. What follows must be a number of zero or more, so "x", an empty end and
    // -1 give nothing, and neither does an offer without an id.
    const struct {
        QString key;
        QString offerId;
        std::optional<std::pair<QString, qsizetype>> want;
    } keys[] = {
        {"a:b:2", "off_1", std::pair{QString("a:b"), qsizetype(2)}},
        {"row:0", "off_1", std::pair{QString("row"), qsizetype(0)}},
        {"a:b:x", "off_1", std::nullopt},
        {"a:b:", "off_1", std::nullopt},
        {"a:b:-1", "off_1", std::nullopt},
        {"a:b:2", "", std::nullopt},
    };
    for (const auto& k : keys) {
        FlightOffer offer;
        offer.offerId = k.offerId;
        EXPECT_EQ(PanePage::bookingTarget({k.key, offer, "a"}), k.want) << k.key.toStdString();
    }
}

TEST_F(PaneViews, ThePageFollowsTheSelectionTheFlightAndTheSection)
{
    PaneState& pane = h.context->pane();
    auto* page = show(new PanePage(paneModels(*h.context)));
    EXPECT_EQ(page->kind(), PanePage::Kind::none);
    h.context->window().select("a1", h.store());
    drainEvents();
    ASSERT_EQ(page->kind(), PanePage::Kind::agent);
    // The cast is unchecked and holds only because the assertion above has established that the
    // page's kind is agent.
    auto* agentPage = static_cast<AgentPage*>(page->content());
    EXPECT_EQ(agentPage->head()->nameText(), "Ann");
    EXPECT_EQ(agentPage->head()->titleText(), "Helper");
    EXPECT_TRUE(qobject_cast<ProfileBody*>(agentPage->body()));

    // A flight of another agent waits; its own agent shows it.
    FlightOffer offer;
    offer.from = "SFO";
    offer.to = "JFK";
    // The offer is stored for "a2" while "a1" is selected, so the kind must stay agent here and
    // turn to flight only once the selection moves to "a2".
    pane.showFlight("r:0", offer, "a2", h.context->layout());
    drainEvents();
    EXPECT_EQ(page->kind(), PanePage::Kind::agent);
    h.context->window().select("a2", h.store());
    drainEvents();
    EXPECT_EQ(page->kind(), PanePage::Kind::flight);

    // A group's computer section lists its members; the tabs follow the
    // section, channels selecting none.
    pane.close(h.context->layout());
    h.advance(300ms);
    h.context->window().select("g1", h.store());
    pane.open(PaneState::Section::computer, h.context->layout());
    drainEvents();
    // Fetched again because the selection has changed since the first pointer was taken, and the
    // page may have replaced its content.
    agentPage = static_cast<AgentPage*>(page->content());
    EXPECT_TRUE(qobject_cast<GroupMembersBody*>(agentPage->body()));
    EXPECT_EQ(agentPage->head()->titleText(), "") << "a group has no title line";
    // Tab indices follow the sections: 0 is the profile, 1 the routines and 2 the computer.
    // Channels have no tab, hence the empty optional further down rather than an index.
    EXPECT_EQ(agentPage->tabs()->selected(), 2);
    agentPage->tabs()->button(0)->click();
    EXPECT_EQ(pane.section(), PaneState::Section::profile);
    pane.setSection(PaneState::Section::channels);
    drainEvents();
    EXPECT_EQ(agentPage->tabs()->selected(), std::nullopt);
    // An argument this small gives a width of exactly 0, not a negative one.
    EXPECT_EQ(PaneTabs::tabWidth(6), 0);
}

// Choosing another tab fades the dividers beside it out, the others in,
// and the glyphs' colours over to the new selection; under Reduce Motion
// they change at once.
TEST_F(PaneViews, TabDividersAndGlyphColoursFadeToTheNewSelection)
{
    PaneState& pane = h.context->pane();
    // Set before the tabs are built, so they start settled with no fade running. Divider 1 lies
    // between tabs 0 and 1, divider 2 between tabs 1 and 2, and each is hidden while a tab next to
    // it is selected.
    pane.setSection(PaneState::Section::profile);
    auto* tabs = show(new PaneTabs(h.context->theme(), h.context->pane()));
    // Profile selected: the divider after it hidden, the other shown.
    ASSERT_EQ(tabs->dividerOpacity(1), 0);
    ASSERT_EQ(tabs->dividerOpacity(2), 1);
    ASSERT_EQ(tabs->glyphInk(0), 1);

    pane.setSection(PaneState::Section::computer);
    // Read straight after the change, with no events run in between: a value that jumped to its
    // end would already be 1 here.
    EXPECT_EQ(tabs->dividerOpacity(1), 0) << "the fade starts where it stood";
    EXPECT_EQ(tabs->glyphInk(2), 0);
    // Only this divider is waited for. The other values are read as soon as it reaches 1, so the
    // test also requires all of them to finish in the same fade.
    EXPECT_TRUE(waitUntil([&] { return tabs->dividerOpacity(1) == 1; }));
    EXPECT_EQ(tabs->dividerOpacity(2), 0);
    EXPECT_EQ(tabs->glyphInk(2), 1);
    EXPECT_EQ(tabs->glyphInk(0), 0);

    h.context->theme().setReduceMotion(true);
    // Tab 1 touches both dividers, so both must be gone. No waiting is allowed here: the final
    // values have to be in place when setSection() returns.
    pane.setSection(PaneState::Section::routines);
    EXPECT_EQ(tabs->dividerOpacity(1), 0);
    EXPECT_EQ(tabs->dividerOpacity(2), 0);
    EXPECT_EQ(tabs->glyphInk(1), 1);
    EXPECT_EQ(tabs->glyphInk(2), 0);
    // The channels select no tab: both dividers show.
    pane.setSection(PaneState::Section::channels);
    EXPECT_EQ(tabs->dividerOpacity(1), 1);
    EXPECT_EQ(tabs->dividerOpacity(2), 1);
    EXPECT_EQ(tabs->glyphInk(1), 0);
}

TEST_F(PaneViews, ProfileFieldsCommitTrimmedChangedValuesOnce)
{
    auto* body = show(new ProfileBody(h.roster(), h.edits(), h.context->theme(), "a1"));
    QLineEdit* name = body->nameField()->editor();
    ASSERT_TRUE(name);

    name->setFocus();
    // Selecting everything makes the typed text replace "Ann" instead of being added to it.
    name->selectAll();
    QTest::keyClicks(name, " Bob ");
    QTest::keyClick(name, Qt::Key_Return);
    drainEvents();
    // Return must commit once, although the field has other ways to commit as well. The expected
    // profile carries the stored description beside the trimmed name, and has no title entry.
    EXPECT_EQ(sent("updateAgent"), 1);
    EXPECT_EQ(backend->lastArgs("rpc:updateAgent"),
              JSON::object({{"id", "a1"}, {"profile", JSON::object({{"name", "Bob"}, {"description", "Helps"}})}}));
    EXPECT_EQ(name->text(), "Bob");
    EXPECT_EQ(h.roster().agent("a1")->name, "Bob");

    // The same value again is not sent again.
    name->setFocus();
    // Tries two routes to a commit, the key and a direct call. Neither may send, because the draft
    // equals the stored "Bob"; the count stays at the one call made earlier.
    QTest::keyClick(name, Qt::Key_Return);
    body->nameField()->commitDraft();
    EXPECT_EQ(sent("updateAgent"), 1);

    // A cleared name comes back when the field is left; nothing is sent.
    name->setFocus();
    name->clear();
    // Moving the focus is what ends the edit of the name. An agent can't be left nameless, so the
    // empty draft is dropped and the stored name returns.
    body->titleField()->editor()->setFocus();
    drainEvents();
    EXPECT_EQ(name->text(), "Bob");
    EXPECT_EQ(sent("updateAgent"), 1);

    // Escape reverts; a cleared title is sent empty, with the title.
    QLineEdit* title = body->titleField()->editor();
    // The title still has the focus from the step above, so the "x" becomes a draft there, which
    // Escape throws away in favour of the stored "Helper".
    QTest::keyClicks(title, "x");
    QTest::keyClick(title, Qt::Key_Escape);
    EXPECT_EQ(title->text(), "Helper");
    title->setFocus();
    title->clear();
    // Leaving the title commits it. Unlike the name it may be empty, and the backend must receive
    // "" explicitly, since a missing entry would not say that the title was cleared.
    name->setFocus();
    drainEvents();
    EXPECT_EQ(backend->lastArgs("rpc:updateAgent").value(u"profile")->value(u"title"), JSON(""));
}

TEST_F(PaneViews, GroupsAndTheChiefOfStaffShowTheirOwnFields)
{
    auto* group = show(new ProfileBody(h.roster(), h.edits(), h.context->theme(), "g1"));
    // A group has neither field, and the accessors return null for them, so code that handles any
    // kind of profile must check before using the result.
    EXPECT_FALSE(group->titleField());
    EXPECT_FALSE(group->notifications());
    EXPECT_FALSE(group->descriptionField()->area()->isReadOnly());

    auto* chief = show(new ProfileBody(h.roster(), h.edits(), h.context->theme(), "cos"));
    ASSERT_TRUE(chief->titleField());
    // A read-only title has no editor at all; its words are in text() instead. The name stays
    // editable for the chief, and the description keeps its text area but refuses edits.
    EXPECT_FALSE(chief->titleField()->editor()) << "read-only: shown as selectable text";
    EXPECT_EQ(chief->titleField()->text()->text(), "Chief of Staff");
    EXPECT_TRUE(chief->descriptionField()->area()->isReadOnly());
    EXPECT_TRUE(chief->nameField()->editor());
}

// Each field is read by its own name, not its placeholder, and Tab goes
// Name, Title, Description, the chief's read-only title among them.
TEST_F(PaneViews, ProfileFieldsAreNamedAndReachedByTabInOrder)
{
    for (const char* id : {"a1", "cos"}) {
        SCOPED_TRACE(id);
        auto* body = show(new ProfileBody(h.roster(), h.edits(), h.context->theme(), id));
        QWidget* name = body->nameField()->editor();
        // Picks whichever widget stands for the title: the editor for "a1", the selectable text
        // for "cos". The cast gives both branches of the conditional one type.
        QWidget* title = body->titleField()->editor() ? static_cast<QWidget*>(body->titleField()->editor())
                                                      : body->titleField()->text();
        ASSERT_TRUE(name && title);
        QWidget* about = body->descriptionField()->area();
        for (auto [field, words] : {std::pair{name, "Agent name"}, std::pair{title, "Agent title"},
                                    std::pair{about, "Agent description"}}) {
            QAccessibleInterface* read = QAccessible::queryAccessibleInterface(field);
            ASSERT_TRUE(read);
            EXPECT_EQ(read->text(QAccessible::Name), words);
        }
        name->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(name->hasFocus());
        // Keys go to whatever widget has the focus at that moment, as they would from a keyboard,
        // so a wrong step in the order shows up in the next comparison.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), title);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        PaneTextArea* description = body->descriptionField()->area();
        EXPECT_EQ(QApplication::focusWidget(), description);
        // The description is plain text: Tab goes on past it, typing no
        // tab, and Shift+Tab comes back.
        const QString words = description->text();
        // A text editor normally takes Tab as a character. The text is compared after leaving
        // forwards and again after leaving backwards, so neither direction may insert anything.
        QTest::keyClick(description, Qt::Key_Tab);
        EXPECT_NE(QApplication::focusWidget(), description);
        EXPECT_EQ(description->text(), words);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        EXPECT_EQ(QApplication::focusWidget(), description);
        QTest::keyClick(description, Qt::Key_Backtab);
        EXPECT_EQ(QApplication::focusWidget(), title);
        EXPECT_EQ(description->text(), words);
    }
}

// The chief's typed name and read-only title start at one edge, under
// their headings: a line edit's own inner margin doesn't set the typed
// text off from the shown one.
TEST_F(PaneViews, TypedAndShownFieldsStartAtOneEdge)
{
    auto* chief = show(new ProfileBody(h.roster(), h.edits(), h.context->theme(), "cos"));
    ASSERT_TRUE(chief->nameField()->editor() && chief->titleField()->text());
    // Both fields are read from one picture of the whole profile, with their corners mapped into
    // it, so the two columns found can be compared directly. Widget positions serve as pixel
    // indices, which holds at a device pixel ratio of 1.
    const QImage picture = chief->grab().toImage();
    // The first column, from the left, in which the widget shows any ink.
    const auto inkStart = [&](const QWidget* widget) {
        const QRect area(widget->mapTo(chief, QPoint()), widget->size());
        // The background is sampled at the right edge, halfway down, where short text doesn't
        // reach. A pixel counts as ink when its grey differs by more than 60: on a ground of 255,
        // a grey of 200 is passed over and 190 counts. This keeps faint smoothing at a letter's
        // edge from setting the result.
        const int ground = qGray(picture.pixel(area.right(), area.center().y()));
        for (int x = area.left(); x <= area.right(); ++x)
            for (int y = area.top(); y <= area.bottom(); ++y)
                if (std::abs(qGray(picture.pixel(x, y)) - ground) > 60)
                    return x;
        // Marks a widget without ink; the checks below reject it, as two blank fields would
        // otherwise compare as equal.
        return -1;
    };
    const int typed = inkStart(chief->nameField()->editor());
    const int shown = inkStart(chief->titleField()->text());
    ASSERT_GE(typed, 0);
    ASSERT_GE(shown, 0);
    // Both texts begin with a "C", so the shape of the first letter hardly adds to the difference;
    // one pixel is allowed for rounding.
    EXPECT_LE(std::abs(typed - shown), 1) << "the name's text at " << typed << ", the title's at " << shown;
}

TEST_F(PaneViews, TheDescriptionGrowsWithItsText)
{
    PaneTextArea area;
    area.setMetrics(QFont(), 20, QSizeF(0, 0));
    area.resize(300, 100);
    area.show();
    QSignalSpy heights(&area, &PaneTextArea::heightChanged);
    drainEvents();
    // Empty text still takes one line of 20. Three lines then make 3 × 20 = 60, with no extra size
    // added by the zero QSizeF.
    EXPECT_EQ(area.reportedHeight(), 20);
    area.setText("one\ntwo\nthree");
    drainEvents();
    EXPECT_EQ(area.reportedHeight(), 60);

    auto* body = show(new ProfileBody(h.roster(), h.edits(), h.context->theme(), "a1"));
    PaneDescriptionField* description = body->descriptionField();
    drainEvents();
    EXPECT_EQ(description->boxHeight(), 27);
    description->area()->setFocus();
    // Twenty lines and the empty one after the last newline are 21. They add only 143 − 27 = 116
    // to the box that held one line, under 6 for each further line, so the box has stopped at a
    // limit instead of holding all the text.
    description->area()->setText(QString("line\n").repeated(20));
    drainEvents();
    EXPECT_EQ(description->boxHeight(), 143);
    EXPECT_FALSE(description->placeholder()->isVisible());
}

// Text set before a layout has given the editor its width is measured at
// that width once it comes, never at the width a new widget starts with:
// the box it sizes doesn't grow for a frame and shrink back.
TEST_F(PaneViews, TheTextIsMeasuredAtTheWidthTheLayoutGives)
{
    QWidget box;
    auto* column = new QVBoxLayout(&box);
    column->setContentsMargins(0, 0, 0, 0);
    auto* area = new PaneTextArea(&box);
    column->addWidget(area);
    area->setMetrics(QFont(), 20, QSizeF(0, 0));
    QSignalSpy heights(area, &PaneTextArea::heightChanged);
    // The text arrives while the area still has the size it was created with. Draining events here
    // gives a premature measurement the chance to be reported, and the signal count below would
    // then show it.
    area->setText("one two three four five six");
    drainEvents();
    box.resize(400, 100);
    box.show();
    drainEvents();
    ASSERT_EQ(area->width(), 400);
    // These two checks make the test meaningful: the text needs one line at 400 but wraps at 100,
    // the width Qt gives a new child widget. Measuring too early would therefore report more than
    // 20.
    ASSERT_EQ(area->textHeight(400), 20);
    ASSERT_GT(area->textHeight(100), 20) << "the text wraps at a new widget's width";
    // Exactly one report is allowed, and it must already be the final height; a tall value
    // followed by a correction would make two.
    ASSERT_EQ(heights.size(), 1);
    EXPECT_EQ(heights.first().first().toReal(), 20);
    EXPECT_EQ(area->reportedHeight(), 20);

    // Laid out again narrower, it measures again.
    box.resize(100, 100);
    drainEvents();
    EXPECT_EQ(area->reportedHeight(), area->textHeight(100));
}

TEST_F(PaneViews, TheNotificationSwitchWaitsForTheStoreAndARefusalMovesItBack)
{
    auto* body = show(new ProfileBody(h.roster(), h.edits(), h.context->theme(), "a1"));
    NotificationsCard* card = body->notifications();
    ASSERT_TRUE(card);
    EXPECT_TRUE(card->toggle()->isOn()) << "no flag reads as on";

    // Flipped by Space: while the store answers the switch asks nothing
    // more and keeps the keyboard.
    QApplication::setActiveWindow(body->window());
    ASSERT_TRUE(QTest::qWaitForWindowActive(body->window()));
    card->toggle()->setFocus(Qt::TabFocusReason);
    // Holds the reply back until the test fails it by hand, so the state between the request and
    // its outcome can be examined.
    auto pending = backend->hold("rpc:setAgentNotifyOnUpdates");
    QTest::keyClick(card->toggle(), Qt::Key_Space);
    drainEvents();
    EXPECT_FALSE(card->toggle()->isOn());
    // The switch is held rather than disabled, because Qt takes the keyboard focus away from a
    // disabled widget. It already shows the new value while it waits.
    EXPECT_TRUE(card->toggle()->isHeld());
    EXPECT_EQ(QApplication::focusWidget(), card->toggle());
    // A second press during the wait must neither flip the switch nor queue another request, so
    // the count stays at 1.
    QTest::keyClick(card->toggle(), Qt::Key_Space);
    drainEvents();
    EXPECT_EQ(backend->count("rpc:setAgentNotifyOnUpdates"), 1);
    pending->fail(GatewayError("offline", true));
    drainEvents();
    EXPECT_FALSE(card->toggle()->isHeld());
    EXPECT_EQ(QApplication::focusWidget(), card->toggle());
    // Back on, because the refusal restores the value from before the press. The service's problem
    // text ends with the error's own message, "offline".
    EXPECT_TRUE(card->toggle()->isOn());
    EXPECT_EQ(h.service().problem(), QStringLiteral("Couldn't change notifications: offline"));
}

// Builds the reply to getAgentChannels: manifests name the channels that exist, connections give
// the state of those the agent has set up. The two are matched by platform.
JSON paneChannels(const JSON::Array& manifests, const JSON::Array& connections)
{
    return JSON::object({{"manifests", manifests}, {"connections", connections}});
}

// Three bodies are shown in turn, each replacing the last. Each reads its channels after it is
// built, so the reply has to be scripted before the constructor runs.
TEST_F(PaneViews, ChannelRowsShowTheServiceState)
{
    // No answer: nothing at all.
    backend->fail("rpc:getAgentChannels", GatewayError("down", true));
    auto* body = show(new ChannelsBody(h.apps(), h.context->theme(), h.context->sleeper(), "a1"));
    drainEvents();
    // A failed read leaves the model without a view, which is different from a view with no
    // manifests: the empty text would wrongly claim that there are no connectors.
    EXPECT_FALSE(body->model().view());
    EXPECT_TRUE(body->rows().isEmpty());
    EXPECT_FALSE(body->emptyText()->isVisibleTo(body));

    // Empty manifests: only the empty text, whatever the connections.
    backend->answer("rpc:getAgentChannels",
                    paneChannels({}, {JSON::object({{"platform", "slack"}, {"status", "connected"}})}));
    body = show(new ChannelsBody(h.apps(), h.context->theme(), h.context->sleeper(), "a1"));
    drainEvents();
    EXPECT_TRUE(body->emptyText()->isVisibleTo(body));
    EXPECT_EQ(body->emptyText()->text(), "No connectors available.");
    EXPECT_TRUE(body->rows().isEmpty());

    // Each manifest leads to a different case. "teams" is connected but has no availability, and
    // availability decides, so its row says soon. "matrix" brings its own credential label, shown
    // with a capital as "Access token". "irc" has a connection with an empty status, which reads
    // as still in progress and gives a spinner.
    backend->answer(
        "rpc:getAgentChannels",
        paneChannels({JSON::object({{"platform", "slack"}, {"displayName", "Slack"}, {"availability", "available"}}),
                      JSON::object({{"platform", "discord"}, {"displayName", "Discord"}, {"availability", "available"}}),
                      JSON::object({{"platform", "teams"}, {"displayName", "Teams"}}),
                      JSON::object({{"platform", "matrix"}, {"credentialLabel", "access token"},
                                    {"availability", "available"}}),
                      JSON::object({{"platform", "irc"}, {"availability", "available"}})},
                     {JSON::object({{"platform", "discord"}, {"status", "error"}}),
                      JSON::object({{"platform", "teams"}, {"status", "connected"}}),
                      JSON::object({{"platform", "irc"}, {"status", ""}})}));
    body = show(new ChannelsBody(h.apps(), h.context->theme(), h.context->sleeper(), "a1"));
    drainEvents();
    ASSERT_EQ(body->rows().size(), 5);
    // An empty detail means that the detail is not compared for that row, whereas an empty prompt
    // is compared and must really be empty.
    const struct {
        QString platform;
        ChannelRow::Control control;
        bool actions;
        QString detail;
        QString prompt;
        QStringList menu;
    } rows[] = {
        {"slack", ChannelRow::Control::plus, false, "Channels and DMs", "App token and bot token", {}},
        {"discord", ChannelRow::Control::reconnect, true, "Couldn't connect", "Bot token", {"Disconnect"}},
        {"teams", ChannelRow::Control::soon, false, "", "", {}},
        {"matrix", ChannelRow::Control::plus, false, "", "Access token", {}},
        {"irc", ChannelRow::Control::spinner, true, "", "", {"Refresh", "Disconnect"}},
    };
    for (const auto& r : rows) {
        ChannelRow* row = body->row(r.platform);
        ASSERT_TRUE(row) << r.platform.toStdString();
        EXPECT_EQ(row->control(), r.control) << r.platform.toStdString();
        EXPECT_EQ(row->hasActions(), r.actions) << r.platform.toStdString();
        if (!r.detail.isEmpty()) {
            EXPECT_EQ(row->detailText(), r.detail);
        }
        EXPECT_EQ(row->tokenField()->placeholderText(), r.prompt) << r.platform.toStdString();
        if (r.actions) {
            // The menu is made without a parent, so nothing else deletes it and the test has to
            // own it. The titles are compared in order: Refresh stands before Disconnect for
            // "irc", and "discord" offers Disconnect alone.
            std::unique_ptr<QMenu> menu(row->makeMenu(nullptr));
            QStringList titles;
            for (QAction* action : menu->actions())
                titles.append(action->text());
            EXPECT_EQ(titles, r.menu) << r.platform.toStdString();
        }
    }

    // A blank token keeps Save disabled; a padded one is sent trimmed, the
    // form closes and the field is cleared.
    ChannelRow* slack = body->row("slack");
    slack->plusButton()->click();
    ASSERT_TRUE(slack->isFormOpen());
    drainEvents();

    // The field's border (grey 20 over its white fill) is 0.2 strong while
    // it has the keyboard and 0.1 without.
    QLineEdit* field = slack->tokenField();
    // Takes a fresh picture on every call and reads the middle of the top row, which lies on the
    // border and away from the corners.
    auto topEdge = [field] {
        const QImage shot = field->grab().toImage();
        return qGray(shot.pixel(shot.width() / 2, 0));
    };
    ASSERT_TRUE(field->hasFocus()) << "the field takes the keyboard when it shows";
    // White is 255 and the border 20, a span of 235. With the keyboard the edge is 255 − 47 = 208,
    // without it 255 − 23.5 = 231.5, so a tolerance of 4 can't confuse the two.
    EXPECT_NEAR(topEdge(), 255 - 0.2 * 235, 4);
    slack->setFocus();
    ASSERT_FALSE(field->hasFocus());
    EXPECT_NEAR(topEdge(), 255 - 0.1 * 235, 4);
    field->setFocus();
    EXPECT_NEAR(topEdge(), 255 - 0.2 * 235, 4);
    QTest::keyClicks(slack->tokenField(), "   ");
    EXPECT_FALSE(slack->saveButton()->isEnabled());
    // Return is a second way to submit and must obey the same rule as the disabled button: three
    // spaces trim to nothing, so no call is made.
    QTest::keyClick(slack->tokenField(), Qt::Key_Return);
    EXPECT_EQ(sent("connectChannel"), 0);
    // Held so that the row can be seen while the change is under way: the form has closed and the
    // token has left the field before any answer arrives.
    auto connecting = backend->hold("rpc:connectChannel");
    slack->tokenField()->setText("  xoxb-secret \n");
    slack->saveButton()->click();
    drainEvents();
    EXPECT_FALSE(slack->isFormOpen());
    EXPECT_TRUE(slack->tokenField()->text().isEmpty());
    EXPECT_EQ(backend->lastArgs("rpc:connectChannel"),
              JSON::object({{"id", "a1"}, {"platform", "slack"}, {"token", "xoxb-secret"}}));
    EXPECT_EQ(slack->control(), ChannelRow::Control::spinner) << "busy while the change runs";
    // Letting the call succeed ends the waiting change within the test instead of leaving it to
    // the teardown.
    connecting->answer(JSON::object({}));
    drainEvents();
}

TEST_F(PaneViews, TheNewestChannelsAnswerWinsAndTheBackgroundIsNotPolled)
{
    const JSON older = paneChannels({JSON::object({{"platform", "old"}, {"availability", "available"}})}, {});
    const JSON newer = paneChannels({JSON::object({{"platform", "new"}, {"availability", "available"}})}, {});
    ChannelsModel model;
    // Replies are used in the order they were scripted. The first load gets the older answer after
    // 300 ms and the second the newer one after 100 ms, so the outdated answer arrives last and
    // must not overwrite the view.
    backend->answer("rpc:getAgentChannels", older, 300ms);
    backend->answer("rpc:getAgentChannels", newer, 100ms);
    launch(ChannelsModel::load(&model, h.apps().connectors(), "a1", true));
    launch(ChannelsModel::load(&model, h.apps().connectors(), "a1", true));
    h.advance(1s);
    ASSERT_TRUE(model.view());
    EXPECT_EQ(model.view()->manifests.first().platform, "new");

    // In the background the page reads once, then never again; the front
    // brings one read.
    backend->setFallback("rpc:getAgentChannels", FakeBackend::Reply{newer});
    bool active = false;
    auto* body = new ChannelsBody(h.apps(), h.context->theme(), h.context->sleeper(), "a1");
    // The check refers to a local variable, so it must not run after the test returns. TearDown()
    // deletes the body before it moves the clock, which ends the polling in time.
    body->setActiveCheck([&active] { return active; });
    show(body);
    h.advance(20s);
    // Three is the two loads made directly on the model above plus the body's first read; 20
    // seconds in the background add none. Both prefixes are summed so that a read of either kind
    // would be noticed.
    EXPECT_EQ(backend->count("rpc:getAgentChannels") + backend->count("rpcIfAwake:getAgentChannels"), 3);
    active = true;
    h.advance(4s);
    EXPECT_EQ(backend->count("rpcIfAwake:getAgentChannels"), 1) << "a poll never wakes the computer";
}

TEST_F(PaneViews, MembersListTheRulesAndAFailedRemovalKeepsTheAlert)
{
    auto* body = show(
        new GroupMembersBody(h.store(), h.roster(), h.edits(), h.context->theme(), h.context->window(), "g1"));
    ASSERT_EQ(body->rows().size(), 2);
    ASSERT_TRUE(body->addRow());
    EXPECT_FALSE(body->note()->isVisibleTo(body));
    // Candidates: latest activity first; the chief has none (time 0).
    std::unique_ptr<QMenu> menu(body->makeAddMenu(nullptr));
    // "Ann" and "Bob" are already members and the group can't join itself, which leaves the chief
    // as the one candidate.
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions().first()->text(), "Cleo");

    // A failed removal keeps the alert open, says so, and enables both buttons.
    backend->fail("rpc:setGroupMembers", GatewayError("offline", true));
    QMessageBox* alert = body->confirmRemoval(*h.roster().agent("a2"));
    EXPECT_EQ(alert->text(), "Remove Bob from this conversation?");
    // Becomes null when the alert is deleted, which makes it possible to ask afterwards whether
    // the alert is gone; the plain pointer can't be used for that.
    QPointer<QMessageBox> alive(alert);
    QAbstractButton* remove = nullptr;
    for (QAbstractButton* button : alert->buttons()) {
        if (button->text() == "Remove")
            remove = button;
    }
    ASSERT_TRUE(remove);
    // A plain QMessageBox closes on any button click. This one has to stay open until the store
    // has answered, so that a failure can be reported in it.
    QTest::mouseClick(remove, Qt::LeftButton);
    drainEvents();
    ASSERT_TRUE(alive);
    EXPECT_TRUE(alert->isVisible());
    EXPECT_EQ(alert->informativeText(), "Removing failed. Check your connection and try again.");
    for (QAbstractButton* button : alert->buttons())
        EXPECT_TRUE(button->isEnabled()) << button->text().toStdString();
    EXPECT_EQ(h.roster().agent("g1")->memberIds, QStringList({"a1", "a2"}));
    // Return in the alert repeats the removal, so the user can try again without opening it anew.
    // The roster changes only after this second attempt.
    QTest::keyClick(alert, Qt::Key_Return);
    drainEvents();
    EXPECT_FALSE(alive) << "a removal that goes through closes the alert";
    EXPECT_EQ(h.roster().agent("g1")->memberIds, QStringList({"a1"}));
}

TEST_F(PaneViews, SixMembersLeaveNoAddRow)
{
    roster(JSON::array({paneAgent("a1", "Ann"), paneAgent("a2", "Bob"),
                        paneAgent("g1", "Team", {{"isGroup", true},
                                                 {"memberIds", JSON::array({"a1", "x2", "x3", "x4", "x5", "x6"})}})}));
    // The fixture connected with the original roster, so the new list takes effect only once it is
    // read again.
    run(h.service().refreshRoster());
    h.advance(0ms);
    auto* body = show(
        new GroupMembersBody(h.store(), h.roster(), h.edits(), h.context->theme(), h.context->window(), "g1"));
    // The limit counts the ids in the group, not the rows: one known agent and five unknown ids
    // make six, so the group is full although a single row shows.
    EXPECT_EQ(body->rows().size(), 1) << "unknown ids count but get no row";
    EXPECT_FALSE(body->addRow());
    EXPECT_EQ(body->note()->text(), "Groups can have up to 6 members.");
}

TEST(FlightPageTexts, WaysSummaryAndTimes)
{
    test::AppHarness h(false);
    FlightLeg out;
    out.from = "SFO";
    out.to = "ORD";
    // Shown as "Sat, 12 Jul at 9:30pm": the day comes from departDay, the time loses its space and
    // capitals, and the "+1" is dropped.
    out.depart = "9:30 PM +1";
    out.departDay = "Sat, 12 Jul";
    out.layover = "1h 10m in Chicago";
    // The copies keep the layover text, so all three legs carry it. That is what lets the last
    // check tell whether it is shown in the right place.
    FlightLeg hop = out;
    hop.from = "ORD";
    hop.to = "JFK";
    FlightLeg back = out;
    // A heading starts a new journey. The first leg has none and gets "Outbound" with the date,
    // and the second leg, also without one, continues that journey.
    back.heading = "Return · Sun, 20 Jul";
    back.from = "JFK";
    back.to = "SFO";
    FlightOffer offer;
    // Only the part before the separator is kept, and the duration is closed up with two-digit
    // minutes: "1 stop · X" and "9h 5m" become "1 stop · 9h05m".
    offer.stops = "1 stop · X";
    offer.duration = "9h 5m";
    offer.date = "Sat, 12 Jul";
    offer.price = "$420";
    offer.legs = {out, hop, back};
    FlightPage page(h.context->theme(), h.context->logos(), offer);
    const QStringList texts = page.texts();
    EXPECT_TRUE(texts.contains("1 stop · 9h05m"));
    EXPECT_TRUE(texts.contains("Outbound · Sat, 12 Jul"));
    EXPECT_TRUE(texts.contains("Return · Sun, 20 Jul"));
    EXPECT_TRUE(texts.contains("Sat, 12 Jul at 9:30pm"));
    // The summary runs from the first leg's start to the last leg's end, so a round trip names the
    // same airport twice.
    EXPECT_TRUE(texts.contains("SFO → SFO"));
    // The layover belongs between the first two legs. The second and third legs are different
    // journeys and nothing follows the third, so their copies of the text must not appear.
    EXPECT_EQ(texts.count("1h 10m layover in Chicago"), 1) << "only between legs of one journey";
}

// Records the logos the marks ask for.
class PaneLogos final : public RemoteLogos {
public:
    // Asks nothing of its pictures (it answers every ask itself).
    PaneLogos() : RemoteLogos(pictures) {}
    Pictures pictures{nullptr};
    QStringList asked;
    // Answers without any network and without suspending. The address is noted first, so `asked`
    // lists the requests in the order they were made.
    QCoro::Task<std::optional<QImage>> image(QUrl url, bool) override
    {
        asked.append(url.toString());
        QImage square(32, 32, QImage::Format_ARGB32);
        // A new QImage has undefined pixels until it is filled.
        square.fill(Qt::red);
        co_return square;
    }
};

// Each leg's card shows its airline's logo: the leg's own, else the
// offer's.
TEST(FlightPageMarks, EachLegShowsItsLogoElseTheOffers)
{
    test::AppHarness h(false);
    PaneLogos logos;
    FlightLeg own;
    own.from = "SEA";
    own.to = "SMF";
    own.carrier = "Southwest Airlines";
    own.logo = "https://logos.example.com/wn-leg.png";
    // Copies the carrier too, so after its logo is cleared below the second leg differs from the
    // first in what matters here: it has to fall back on the offer's logo.
    FlightLeg plain = own;
    plain.from = "SMF";
    plain.to = "LAX";
    plain.logo.clear();
    FlightOffer offer;
    offer.airline = "Southwest Airlines";
    offer.logo = "https://logos.example.com/wn.png";
    offer.legs = {own, plain};
    {
        FlightPage page(h.context->theme(), logos, offer);
        drainEvents();
        const QList<FlightLegCard*> cards = page.findChildren<FlightLegCard*>();
        ASSERT_EQ(cards.size(), 2);
        // One request per leg, in leg order. The offer's logo is asked for on behalf of the second
        // leg alone; a leg with its own logo must not request the offer's as well.
        EXPECT_EQ(logos.asked, (QStringList{"https://logos.example.com/wn-leg.png", "https://logos.example.com/wn.png"}));
        for (FlightLegCard* card : cards) {
            ASSERT_TRUE(card->mark());
            EXPECT_TRUE(card->mark()->picture()) << "the logo shows in place of the initials";
        }
    }
}

} // namespace PaneViewsTests
