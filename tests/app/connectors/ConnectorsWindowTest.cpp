/*
 * Checks the connectors panel from its plain list and row builders up to whole pages and dialogs,
 * with a fake backend in place of the service and a clock moved by hand. The usual path is to set
 * what the backend will answer, start a load or a press, advance the clock so the reply lands, and
 * then read the model or the widgets. Widgets are built from the same harness context the model
 * comes from, so a value set on the model reaches them without passing through the screen. Order
 * matters: answers have to be in place before the load that reads them, and a result is read after
 * the clock has moved past its delay.
 */
#include "app/AppHarness.h"

#include "app/connectors/private/AccountCards.h"
#include "app/connectors/private/DetailPages.h"
#include "app/connectors/private/LineText.h"
#include "app/connectors/private/NoticeBars.h"
#include "app/connectors/private/PageCards.h"
#include "app/connectors/private/PageHead.h"
#include "app/connectors/private/PluginMarks.h"
#include "app/connectors/private/PluginsList.h"
#include "app/connectors/PluginsPanel.h"
#include "app/connectors/private/SetupPage.h"
#include "app/connectors/private/SkillPage.h"
#include "app/kit/PlateGroup.h"
#include "app/shell/ViewParts.h"
#include "app/state/DesktopConnector.h"
#include "app/state/PluginsState.h"
#include "app/state/WindowState.h"
#include "app/ui/Controls.h"
#include "app/ui/Look.h"
#include "app/ui/Theme.h"
#include "core/base/Detach.h"
#include "core/plugins/PluginCalls.h"
#include "core/store/AppCatalog.h"
#include "core/store/ServiceLink.h"
#include "core/wire/JSON.h"
#include "support/FakeBackend.h"

#include <QApplication>
#include <QDialog>
#include <QFontMetrics>
#include <QLabel>
#include <QMenu>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace ConnectorsWindowTests {

using namespace std::chrono_literals;
using namespace pelmar;
using namespace pelmar::test;
using Page = PluginsModel::Page;

// The display name is the id in capitals, so an expected text shows which of the two was used:
// entry "e1" is titled "E1".
JSON windowEntry(const QString& id, const QString& category = QStringLiteral("Tools"))
{
    return JSON::object({{"id", id}, {"name", id}, {"displayName", id.toUpper()}, {"category", category}});
}

// An empty url or pluginId leaves the key out of the row instead of sending an empty string.
// Without a pluginId the row belongs to no catalogue entry and is listed as a connector of its
// own.
JSON windowServer(const QString& id, const QString& status, const QString& url = QString(),
                  const QString& pluginId = QString())
{
    JSON::Object row;
    if (!pluginId.isEmpty())
        row.insert(QStringLiteral("pluginId"), pluginId);
    row.insert(QStringLiteral("id"), id);
    row.insert(QStringLiteral("name"), id.toUpper());
    row.insert(QStringLiteral("status"), status);
    row.insert(QStringLiteral("accountKey"), QStringLiteral("default"));
    if (!url.isEmpty())
        row.insert(QStringLiteral("url"), url);
    return JSON(std::move(row));
}

// Member order is part of the set-up: the backend takes the address of the harness clock, and
// state and model are references into the harness context, so the harness must be built first and
// destroyed last.
class ConnectorsWindowTest : public ::testing::Test {
protected:
    AppHarness h{false};
    // Sharing the harness clock means a reply given a 5s delay arrives when a test advances past
    // it, with no real waiting.
    std::shared_ptr<FakeBackend> backend = std::make_shared<FakeBackend>(&h.time);
    PluginsState& state = h.context->plugins();
    PluginsModel& model = state.model();

    void SetUp() override { model.setStore(&h.store()); }
    // Moves the clock on an hour while the harness and backend still exist, so delayed work a test
    // left behind runs out here and not during destruction.
    void TearDown() override { h.advance(1h); }

    // Connects the service to the fake backend, then advances by zero so that work already due
    // runs before the test goes on. load() calls this too, so a test that loads twice connects
    // twice to the same backend.
    void signIn()
    {
        run(h.service().connect(backend));
        h.advance(0ms);
    }

    // Every read of `action` answers `value` until another is given.
    void answer(const QString& action, JSON value)
    {
        // The action is joined to a fixed prefix: "getCatalog" sets the reply for
        // "rpc:desktopMcp:getCatalog". The reply has no delay, so it is due as soon as the call is
        // made.
        backend->setFallback(QStringLiteral("rpc:desktopMcp:") + action, {std::move(value), nullptr, 0ms, nullptr});
    }

    // Loads a catalogue of `count` entries of one category, and `servers`.
    void load(int count, JSON servers = JSON::array({}))
    {
        signIn();
        JSON::Array entries;
        // Ids count from zero, so load(3) gives e0, e1 and e2, and catalog()[1] is e1.
        for (int i = 0; i < count; ++i)
            entries.append(windowEntry(QStringLiteral("e%1").arg(i)));
        answer("getCatalog", JSON(entries));
        answer("listServers", servers);
        answer("listEffectivePlugins", JSON::array({}));
        // The refresh is started without being waited for; the second of clock time after it is
        // what lets its reads finish before load() returns.
        runDetached(model.refresh(std::nullopt));
        h.advance(1s);
    }

    // Picks headings by whether they carry something to open. Passing false gives the plain
    // headings alone, not the whole set, so a section that changes from one sort to the other
    // moves between the two results.
    static QStringList headings(const QList<ListLine>& lines, bool opening)
    {
        QStringList found;
        for (const ListLine& line : lines) {
            if (line.kind == ListLine::Kind::heading && line.open.has_value() == opening)
                found.append(line.text);
        }
        return found;
    }
    // Counts cells and not lines, because one line can hold several rows side by side. Lines
    // without cells, such as headings, add nothing.
    static int rows(const QList<ListLine>& lines)
    {
        int n = 0;
        for (const ListLine& line : lines)
            n += int(line.cells.size());
        return n;
    }
    // Returns the texts as a list, so comparing with a list of one also proves that no second
    // empty message is shown.
    static QStringList empties(const QList<ListLine>& lines)
    {
        QStringList found;
        for (const ListLine& line : lines) {
            if (line.kind == ListLine::Kind::empty)
                found.append(line.text);
        }
        return found;
    }
};

TEST(ConnectorsWindow, ThePanelFitsTheWindowAndNeverGoesNegative)
{
    // The expected sizes fit 48 off the width and 64 off the height, with the width held at 960:
    // 1040 - 48 = 992 is cut to 960, while 700 - 48 = 652 stands. For 40 by 60 both differences
    // fall below zero and become 0.
    EXPECT_EQ(PluginsLayer::panelSize({1040, 760}), QSizeF(960, 696));
    EXPECT_EQ(PluginsLayer::panelSize({700, 500}), QSizeF(652, 436));
    EXPECT_EQ(PluginsLayer::panelSize({40, 60}), QSizeF(0, 0));
    // The page to drop is in the path twice, and only the last one goes; the earlier visit to the
    // same page stays. A path that does not hold the page comes back at its full length.
    EXPECT_EQ(PluginPages::dropPage({Page{Page::Kind::plugin, "A"}, Page{Page::Kind::skill, "S"},
                                     Page{Page::Kind::plugin, "A"}},
                                    Page{Page::Kind::plugin, "A"}),
              (QList<Page>{Page{Page::Kind::plugin, "A"}, Page{Page::Kind::skill, "S"}}));
    EXPECT_EQ(PluginPages::dropPage({Page{Page::Kind::skill, "S"}}, Page{Page::Kind::plugin, "A"}).size(), 1);
}

TEST_F(ConnectorsWindowTest, OverviewSectionsShowSixAndOpenTheRest)
{
    load(7);
    QList<ListLine> lines = PluginLists::marketplace(model, std::nullopt);
    // Seven entries are one more than an overview section shows, so the heading becomes one that
    // opens the section and the rows stop at six.
    EXPECT_EQ(headings(lines, true), QStringList{"Tools"});
    EXPECT_EQ(rows(lines), 6);
    model.setCategory(QStringLiteral("category:Tools"));
    lines = PluginLists::marketplace(model, std::nullopt);
    // With the category chosen there is nothing further to open: the same heading turns plain and
    // the seventh row appears.
    EXPECT_EQ(headings(lines, false), QStringList{"Tools"});
    EXPECT_EQ(rows(lines), 7);
    EXPECT_EQ(rows(PluginLists::category(model, QStringLiteral("category:Tools"), std::nullopt)), 7);

    // Six is the edge case. The whole section fits, so its heading must not offer to open more.
    // The category from the first half is still set during this load and is cleared before the
    // list is built.
    load(6);
    model.setCategory(std::nullopt);
    lines = PluginLists::marketplace(model, std::nullopt);
    EXPECT_EQ(headings(lines, true), QStringList{});
    EXPECT_EQ(rows(lines), 6);
    // Blanks are no query; a query that matches nothing is quoted.
    model.setQuery(QStringLiteral("   "));
    // Three spaces must leave the list unfiltered, or a stray space in the search field would
    // empty it.
    EXPECT_EQ(rows(PluginLists::marketplace(model, std::nullopt)), 6);
    model.setQuery(QStringLiteral(" zzz "));
    // The message quotes the query without its outer spaces: " zzz " is shown as "zzz".
    EXPECT_EQ(empties(PluginLists::marketplace(model, std::nullopt)), QStringList{"No connectors match \"zzz\""});
    // The query is still set here, so this also fixes which message wins when both a query and a
    // filter are active: the one about filters.
    model.setMarketplaceFilter({PluginFilter::Kind::skills, PluginFilter::Ownership::all});
    EXPECT_EQ(empties(PluginLists::marketplace(model, std::nullopt)),
              QStringList{"No connectors match the current filters"});
}

TEST_F(ConnectorsWindowTest, EmptyListsSayWhy)
{
    // Nothing has been loaded yet, so an empty catalogue has to read as loading. After load(0) the
    // same empty list means there is nothing to offer, and the text changes.
    EXPECT_EQ(empties(PluginLists::marketplace(model, std::nullopt)), QStringList{"Loading connectors…"});
    load(0);
    EXPECT_EQ(empties(PluginLists::marketplace(model, std::nullopt)),
              QStringList{"Connectors aren't available right now. Check back later."});
    // This list has two parts, each with its own empty message. No agent has been selected in this
    // test, so the second asks for one to be opened.
    EXPECT_EQ(empties(PluginLists::yours(model, std::nullopt)),
              (QStringList{"Nothing added yet. Find connectors in Available.", "Open an agent to see its private skills"}));
}

TEST_F(ConnectorsWindowTest, CatalogueRowsShowTheirAddingSpinnerBeforeAnyMark)
{
    // Server e0 names catalogue entry e0 as its plugin, which marks that entry as added. Server x
    // names none, so it leaves entry e1 open to adding and becomes an item of its own.
    load(2, JSON::array({windowServer("e0", "connected", {}, "e0"), windowServer("x", "needsAuth")}));
    // The facts are gathered once from the model as it is now. The later checks gather them again,
    // since adding an entry changes the model.
    const CatalogFacts facts = CatalogFacts::of(model);
    const RowContent added = PluginRows::catalogRow(model.catalog()[0], facts, model, std::nullopt);
    EXPECT_EQ(added.trailing.kind, RowTrailing::Kind::added);
    EXPECT_EQ(PluginRows::catalogRow(model.catalog()[1], facts, model, std::nullopt).trailing.kind,
              RowTrailing::Kind::plus);
    // The last item is x, which no catalogue entry stands behind: it has no icon id, and its row
    // leads to an installed page, not a plugin page.
    const RowContent bare = PluginRows::installedRow(model.items().last(), model);
    EXPECT_EQ(bare.line, QStringLiteral("1 connector"));
    EXPECT_EQ(bare.iconId, std::nullopt);
    EXPECT_EQ(bare.open, (Page{Page::Kind::installed, "x"}));

    // While an entry is being added its row shows the spinner, in place of
    // the check an added entry would show, and goes back once it is done.
    backend->setFallback(QStringLiteral("rpc:desktopMcp:installEntry"),
                         {JSON::array({windowServer("e0", "connected", {}, "e0")}), nullptr, 5s, nullptr});
    runDetached(model.addEntry(model.catalog()[0], QStringLiteral("agent-1")));
    // Advancing by zero starts the install but leaves its reply 5s away, which holds the model in
    // the adding state for the checks that follow.
    h.advance(0ms);
    ASSERT_EQ(model.adding(), "e0");
    const RowTrailing adding =
        PluginRows::catalogRow(model.catalog()[0], CatalogFacts::of(model), model, std::nullopt).trailing;
    // The backend already lists e0 as connected, so this row has a reason to show the check as
    // well; the spinner has to come first.
    EXPECT_EQ(adding.kind, RowTrailing::Kind::spinner);
    EXPECT_EQ(adding.label, QStringLiteral("Connecting E0"));
    EXPECT_EQ(PluginRows::catalogRow(model.catalog()[1], CatalogFacts::of(model), model, std::nullopt).trailing.kind,
              RowTrailing::Kind::plus)
        << "only the entry being added spins";
    // Six seconds pass the 5s delay of the install, so the adding state ends and the check
    // returns.
    h.advance(6s);
    EXPECT_FALSE(model.adding());
    EXPECT_EQ(PluginRows::catalogRow(model.catalog()[0], CatalogFacts::of(model), model, std::nullopt).trailing.kind,
              RowTrailing::Kind::added);
}

TEST_F(ConnectorsWindowTest, TheOpenPanelReadsConnectorsAndItsBackdropCloses)
{
    load(3);
    PluginsLayer layer(pluginsParts(*h.context));
    layer.resize(1040, 760);
    state.open();
    // The panel is made in answer to the state opening, so the clock is advanced once before it is
    // looked up.
    h.advance(0ms);
    ASSERT_TRUE(layer.panel());
    EXPECT_EQ(layer.panel()->geometry().size(), QSize(960, 696));
    // What scrolls inside stays within the rounded corners.
    const QRegion shown = layer.panel()->mask();
    EXPECT_EQ(shown.boundingRect(), QRect(0, 0, 960, 696));
    // The mask is in the panel's own coordinates, so 959 and 695 are its last column and row. The
    // four corner pixels must be cut away, while the middle of each edge, tested next, must
    // remain.
    for (const QPoint corner : {QPoint(0, 0), QPoint(959, 0), QPoint(0, 695), QPoint(959, 695)})
        EXPECT_FALSE(shown.contains(corner));
    for (const QPoint inside : {QPoint(480, 0), QPoint(0, 348), QPoint(959, 348), QPoint(480, 695)})
        EXPECT_TRUE(shown.contains(inside));
    EXPECT_EQ(layer.panel()->head()->titleText()->text(), QStringLiteral("Connectors"));
    EXPECT_TRUE(layer.panel()->head()->backButton()->isHidden());
    EXPECT_FALSE(layer.panel()->bar()->isHidden());

    // The path is set straight on the model, as a click on a row would leave it. The head then
    // takes the entry's title and a back button, and the search bar gives way to the page.
    model.setPath({Page{Page::Kind::plugin, "e1"}});
    h.advance(0ms);
    // Entry e1 is in the loaded catalogue, so its page is kept; a page the catalogue lacks would
    // be dropped from the path.
    ASSERT_EQ(model.path().size(), 1);
    EXPECT_EQ(layer.panel()->head()->titleText()->text(), QStringLiteral("E1"));
    EXPECT_FALSE(layer.panel()->head()->backButton()->isHidden());
    EXPECT_TRUE(layer.panel()->bar()->isHidden());
    ASSERT_TRUE(layer.panel()->pages());
    EXPECT_EQ(layer.panel()->pages()->shown().kind, PluginPages::Resolution::Kind::plugin);

    // The panel is 80 narrower and 64 shorter than the layer, which leaves a border to press on.
    // Closing must empty the path too, so the page that was open does not stay behind in the
    // model.
    QTest::mouseClick(&layer, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_FALSE(state.isOpen());
    EXPECT_TRUE(model.path().isEmpty());
}

TEST_F(ConnectorsWindowTest, SearchFocusSelectsTheQueryAndTheCategoryMenuFollowsTheCatalogue)
{
    load(3);
    PluginsLayer layer(pluginsParts(*h.context));
    layer.resize(1040, 760);
    layer.show();
    // Qt gives keyboard focus to a widget in the active window, so the layer is shown and made
    // active before focus is asked for.
    QApplication::setActiveWindow(&layer);
    state.open();
    h.advance(0ms);
    ASSERT_TRUE(layer.panel());
    QLineEdit* field = layer.panel()->bar()->search()->field();
    field->setText(QStringLiteral("gma"));
    // Clears any selection first, so the one found below can have come from the focus request
    // alone.
    field->deselect();
    state.focusSearch();
    test::drainEvents();
    EXPECT_EQ(field->selectedText(), QStringLiteral("gma")) << "a focus request selects the query";
    // A click puts the cursor in without choosing the text.
    field->deselect();
    // The field already has focus from the request above. The press must still place the cursor
    // without selecting the query again.
    QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(4, field->height() / 2));
    test::drainEvents();
    EXPECT_TRUE(field->selectedText().isEmpty());

    CategoryButton* button = layer.panel()->bar()->category();
    ASSERT_TRUE(button);
    button->openMenu();
    ASSERT_TRUE(button->menu());
    // The least width is given in look units and passed through px(), so the comparison holds at
    // other scales as well.
    EXPECT_GE(button->menu()->minimumWidth(), h.context->theme().look().px(180));
    const QList<QAction*> actions = button->menu()->actions();
    ASSERT_FALSE(actions.isEmpty());
    EXPECT_EQ(actions.first()->text(), QStringLiteral("All Categories"));
    EXPECT_TRUE(actions.first()->isChecked());
    button->menu()->close();

    model.setCategory(QStringLiteral("category:Tools"));
    // The pair is the button's text and whether a category is chosen. Once the catalogue returns
    // with Finance alone, the choice of Tools no longer stands and the label falls back to the
    // default.
    EXPECT_EQ(CategoryButton::label(model), (std::pair<QString, bool>{QStringLiteral("Tools"), true}));
    // The catalogue comes back without that section.
    answer("getCatalog", JSON::array({windowEntry("e9", "Finance")}));
    runDetached(model.refresh(std::nullopt));
    h.advance(1s);
    EXPECT_EQ(CategoryButton::label(model), (std::pair<QString, bool>{QStringLiteral("All Categories"), false}));
}

TEST_F(ConnectorsWindowTest, DescriptionsStayPlainTextWithRoomBetweenLines)
{
    // The text contains a tag and an ampersand on purpose: read as rich text, the tag would vanish
    // and the word turn bold. The line break gives exactly two lines for the height check.
    const QString text = QStringLiteral("Reads <b>mail</b> & more\nSecond line");
    Description description(h.context->theme(), text);
    description.resize(400, 200);
    EXPECT_EQ(description.text(), text);
    const Look& look = h.context->theme().look();
    const int twoLines = 2 * QFontMetrics(look.font(13)).lineSpacing();
    const int height = description.label()->heightForWidth(400);
    // The label must be taller than two bare lines by at least one gap of 3, but by less than
    // three gaps. The range leaves room for rounding in the font metrics while still catching
    // spacing that is lost or far too large.
    EXPECT_GE(height, twoLines + look.px(3)) << "3 pt between the lines";
    EXPECT_LT(height, twoLines + look.px(3) * 3);
    EXPECT_TRUE(description.label()->textInteractionFlags().testFlag(Qt::TextSelectableByMouse));
}

// The banner's fix opens the set-up agent's chat whether or not the
// window is still open, and closes the window only when it is.
TEST_F(ConnectorsWindowTest, TheGitHubFixOpensTheSetUpAgentWithTheWindowOpenOrClosed)
{
    // The agent to open is recognised by its purpose, which is taken from the same function the
    // product code offers, and not by its name or id.
    backend->setFallback("listAgents",
                         {JSON::object({{"agents", JSON::array({JSON::object({{"id", "fixer"},
                                                                              {"name", "Fixer"},
                                                                              {"purpose", PluginCalls::setupAgentPurpose()}})})}}),
                          nullptr, 0ms, nullptr});
    signIn();
    GitHubBanner banner(h.context->theme(), h.context->store(), h.context->plugins(), h.context->window());
    WindowState& window = h.context->window();
    for (const bool open : {false, true}) {
        if (open)
            state.open();
        // In the second round the agent is already selected from the first, so the selection
        // proves nothing by then. The count going up by one shows that the chat was opened again.
        const qint64 opened = window.opened();
        banner.fixWithAgent();
        h.advance(0ms);
        EXPECT_EQ(window.selected(), QStringLiteral("fixer")) << open;
        EXPECT_EQ(window.opened(), opened + 1) << open;
        EXPECT_FALSE(state.isOpen()) << open;
        // The flag must be down again after the first round, since the second uses the same banner
        // and the same model.
        EXPECT_FALSE(model.launchingFix());
    }
}

TEST_F(ConnectorsWindowTest, AMissingPageWaitsForTheCatalogueThenDropsOnlyItself)
{
    signIn();
    model.setPath({Page{Page::Kind::plugin, "A"}, Page{Page::Kind::skill, "S"}, Page{Page::Kind::plugin, "gone"}});
    PluginPages pages(pluginsParts(*h.context), Page{Page::Kind::plugin, "gone"});
    // Before the catalogue has loaded, an entry that cannot be found may still turn up, so the
    // page shows as missing but the path keeps its three steps.
    EXPECT_EQ(pages.shown().kind, PluginPages::Resolution::Kind::missing);
    EXPECT_EQ(model.path().size(), 3);
    answer("getCatalog", JSON::array({windowEntry("A")}));
    answer("listServers", JSON::array({}));
    answer("listEffectivePlugins", JSON::array({}));
    runDetached(model.refresh(std::nullopt));
    h.advance(1s);
    // Now the catalogue has answered without "gone", and that step alone is removed. The skill
    // page stays although no skills were loaded, so an unresolved page lower in the path is not
    // swept away with it.
    EXPECT_EQ(model.path(), (QList<Page>{Page{Page::Kind::plugin, "A"}, Page{Page::Kind::skill, "S"}}));
}

TEST_F(ConnectorsWindowTest, AShownServerPageFollowsItsRowInPlace)
{
    load(1, JSON::array({windowServer("s", "needsAuth", "https://one.example.com/mcp")}));
    PluginPages pages(pluginsParts(*h.context), Page{Page::Kind::installed, "s"});
    ASSERT_EQ(pages.shown().kind, PluginPages::Resolution::Kind::server);
    // A QPointer turns null when its widget is deleted, so a page rebuilt during the steps below
    // fails the comparison instead of leaving a dangling pointer.
    QPointer<QWidget> scroller = pages.content();
    QPointer<ServerPage> page = scroller->findChild<ServerPage*>();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->meta()->text(), "one.example.com");
    ASSERT_TRUE(page->removeGroup()->row());
    EXPECT_EQ(page->removeGroup()->row()->text(), "Uninstall");

    // One new version of the row for server s, with what the page should show after it is read
    // again.
    struct Step {
        const char* what;
        JSON row;
        QString meta;
        QString addressTerm;
        bool removable;
    };
    // This row has a command where the others have an address, and it is required by the team.
    // That empties the meta line, changes the term from URL to Command and takes the uninstall row
    // away.
    const JSON team = JSON::object({{"id", "s"},
                                    {"name", "S"},
                                    {"status", "connected"},
                                    {"accountKey", "default"},
                                    {"isRequired", true},
                                    {"command", "npx s"}});
    // The steps build on one another: the same page lives through them in this order, so a value
    // left over from one step would show up in the next.
    for (const Step& step : {Step{"a status change from a re-read",
                                  windowServer("s", "connected", "https://one.example.com/mcp"), "one.example.com",
                                  "URL", true},
                             Step{"another address", windowServer("s", "connected", "https://two.example.com"),
                                  "two.example.com", "URL", true},
                             Step{"a team command", team, QString(), "Command", false}}) {
        SCOPED_TRACE(step.what);
        answer("listServers", JSON::array({step.row}));
        run(model.reloadServers());
        h.advance(0ms);
        ASSERT_EQ(pages.content(), scroller.data()) << "the page keeps its scroll";
        ASSERT_EQ(scroller->findChild<ServerPage*>(), page.data()) << "and its cards and their folds";
        EXPECT_EQ(page->server(), *PluginServer::decode(step.row));
        EXPECT_EQ(page->meta()->text(), step.meta);
        // The page has not been shown on screen, where isVisible() would be false in either case.
        // Asking for visibility relative to the page tells whether the label itself is hidden.
        EXPECT_EQ(page->meta()->isVisibleTo(page), !step.meta.isEmpty());
        EXPECT_EQ(page->detailPairs()[2]->term()->text(), step.addressTerm);
        EXPECT_EQ(page->removeGroup()->row() != nullptr, step.removable);
    }
    // Read after the loop, so the page still holds the last step, the team's command.
    EXPECT_EQ(page->detailPairs()[2]->value()->text(), "npx s");
    EXPECT_EQ(PageActionView::labelOf(page->pageAction()), "Managed by your team");
}

// How the plugin is installed decides its page's badge and its last row.
TEST_F(ConnectorsWindowTest, APluginPageOffersWhatItsInstallAllows)
{
    // The install mode as the backend names it, with the badge and the removal row it should lead
    // to; nullopt stands for one that is not shown.
    struct Case {
        const char* mode;
        std::optional<QString> badge;
        std::optional<QString> removeRow;
    };
    load(2);
    for (const Case& c : {Case{"user", std::nullopt, QStringLiteral("Uninstall")},
                          Case{"team-default", QStringLiteral("Added by your team"), QStringLiteral("Remove")},
                          Case{"team-required", QStringLiteral("Managed by your team"), std::nullopt}}) {
        // The row is matched to the catalogue by pluginId, so e1 is the entry whose page is built
        // below, at index 1 of the two loaded.
        answer("listEffectivePlugins", JSON::array({JSON::object(
            {{"pluginId", "e1"}, {"installMode", c.mode}, {"isEnabled", true}})}));
        run(model.reloadPlugins());
        PluginPage page(pluginsParts(*h.context), model.catalog().at(1));
        EXPECT_EQ(PageActionView::labelOf(page.pageAction()), c.badge) << c.mode;
        // The group itself exists in each of the three modes. For a required plugin it holds no
        // row, which the next check turns into nullopt for the comparison.
        ASSERT_TRUE(page.removeGroup()) << c.mode;
        EXPECT_EQ(page.removeGroup()->row() ? std::optional<QString>(page.removeGroup()->row()->text()) : std::nullopt,
                  c.removeRow)
            << c.mode;
    }
}

TEST_F(ConnectorsWindowTest, TheRenameDialogSendsOnlyARealChange)
{
    const QString url = QStringLiteral("https://api.example/desktop/api/apps/mcp/gmail");
    backend->answer(QStringLiteral("api:apps/gmail/accounts"),
                    JSON::object({{"accounts", JSON::array({JSON::object({{"id", "a"}, {"name", "Work Mail"}}),
                                                            JSON::object({{"id", "b"}})})},
                                  {"max", 5}}));
    load(0, JSON::array({windowServer("gmail", "connected", url)}));
    AppAccountsCard card(h.context->theme(), model, h.store(), h.service(), h.apps(), h.context->connector(),
                         QStringLiteral("gmail"), QStringLiteral("Gmail"), std::nullopt);
    h.advance(1s);
    ASSERT_TRUE(card.shown().list);
    // The second account came without a name, so it is titled by its place: index 1 gives "Account
    // 2".
    EXPECT_EQ(card.shown().accounts[1].title, QStringLiteral("Account 2"));
    // Two accounts are connected of at most five, so there is room and the card offers a button to
    // add another.
    EXPECT_EQ(card.shown().add, AppAccountsCard::AddRow::button);

    // Opens the dialog for the first account, types the text and presses Rename. A failed ASSERT
    // leaves this lambda and not the test around it, so the checks after the call still run.
    auto renameTo = [&](const QString& text) {
        card.rename(0);
        QDialog* dialog = card.renameDialog();
        ASSERT_TRUE(dialog);
        auto* field = dialog->findChild<QLineEdit*>();
        EXPECT_EQ(field->placeholderText(), QStringLiteral("Account name"));
        field->setText(text);
        for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
            if (button->text() == u"Rename")
                button->click();
        }
        h.advance(1s);
    };
    // With outer spaces removed and inner runs reduced to one, this is "Work Mail", the name the
    // account already has, so no request may be sent.
    renameTo(QStringLiteral("  Work   Mail "));
    EXPECT_EQ(backend->count(QStringLiteral("api:apps/gmail/accounts/a")), 0);
    backend->answer(QStringLiteral("api:apps/gmail/accounts/a"), JSON::object({{"accounts", JSON::array({})}}));
    renameTo(QStringLiteral("Home"));
    EXPECT_EQ(backend->lastArgs(QStringLiteral("api:apps/gmail/accounts/a")),
              JSON::object({{"method", "PATCH"}, {"body", JSON::object({{"name", "Home"}})}}));
}

TEST_F(ConnectorsWindowTest, SetupMarksMissingFieldsOnlyAfterAPressAndSendsTrimmedValues)
{
    PluginEntry entry;
    // The three fields cover the cases: key is required and secret, host is required and has a
    // hint, team is optional with nothing else set.
    entry.id = QStringLiteral("acme");
    entry.displayName = QStringLiteral("Acme");
    entry.fields = QList<PluginEntry::Field>{
        {QStringLiteral("key"), QStringLiteral("Key"), true, true, std::nullopt, std::nullopt, std::nullopt},
        {QStringLiteral("host"), QStringLiteral("Host"), true, false, std::nullopt, QStringLiteral("Your host"),
         std::nullopt},
        {QStringLiteral("team"), QStringLiteral("Team"), false, false, std::nullopt, std::nullopt, std::nullopt}};
    SetupPage page(h.context->theme(), h.context->plugins(), h.context->window(), entry, false);
    EXPECT_EQ(page.fields()[0]->echoMode(), QLineEdit::Password);
    // No placeholder was given for this field, and it shows the key "key" rather than the label
    // "Key".
    EXPECT_EQ(page.fields()[0]->placeholderText(), QStringLiteral("key"));
    EXPECT_FALSE(page.fields()[0]->isInvalid());
    EXPECT_EQ(page.noteOf(1), QStringLiteral("Your host"));
    // Return in the optional field counts as pressing the button. It marks both required fields at
    // once, and for host the error takes the place of the hint.
    QTest::keyClick(page.fields()[2], Qt::Key_Return);
    EXPECT_TRUE(page.fields()[0]->isInvalid());
    EXPECT_TRUE(page.fields()[1]->isInvalid());
    EXPECT_EQ(page.noteOf(1), QStringLiteral("Host is required"));
    EXPECT_EQ(page.missingLine()->text(), QStringLiteral("Fill in the required fields to continue"));

    // Filled in: the install carries the values trimmed, without the blank
    // optional one, and the secret leaves its field with them.
    signIn();
    answer("installEntry", JSON::object({{"servers", JSON::array({})}}));
    model.setSetup(PluginsModel::Setup{QStringLiteral("acme"), false});
    // The values are typed with spaces around them, and the optional field gets nothing but
    // spaces, to show what is cleaned up on the way out.
    QTest::keyClicks(page.fields()[0], QStringLiteral("  sk-1  "));
    QTest::keyClicks(page.fields()[1], QStringLiteral(" h.example "));
    QTest::keyClicks(page.fields()[2], QStringLiteral("   "));
    QTest::keyClick(page.fields()[1], Qt::Key_Return);
    h.advance(1s);
    JSON::Array installs;
    // Several actions travel in the same kind of call, so installs are picked out by their action
    // argument; calls without one are passed over.
    for (const FakeBackend::Call& call : backend->calls) {
        const JSON* named = call.args.find(u"action");
        if (named && named->stringValue() == u"installEntry")
            installs.append(call.args);
    }
    // Stops the test when the list is empty, as first() may not be called on an empty list.
    ASSERT_EQ(installs.size(), 1);
    EXPECT_EQ(*installs.first().find(u"args"),
              JSON::array({JSON::object({{"entryId", "acme"},
                                         {"values", JSON::object({{"key", "sk-1"}, {"host", "h.example"}})}})}));
    EXPECT_TRUE(page.fields()[0]->text().isEmpty());
    // Trimming applies to what is sent, not to the field, which keeps the text as typed. The
    // secret field, by contrast, is emptied.
    EXPECT_EQ(page.fields()[1]->text(), QStringLiteral(" h.example "));
}

TEST_F(ConnectorsWindowTest, TheSkillHeaderShowsTheStoredSkillAfterASaveOrAReload)
{
    // Id and body are fixed, so a change seen in the header can come from the name, the
    // description or the source alone.
    auto skillJSON = [](const QString& name, const QString& description, const QString& source) {
        return JSON::object({{"id", "k"},
                             {"name", name},
                             {"description", description},
                             {"body", "Write it down"},
                             {"source", source},
                             {"publishedByCurrentUser", true}});
    };
    signIn();
    // The page takes the agent it saves to from the window's selection, so one is selected before
    // the skills are loaded.
    h.context->window().select(QStringLiteral("agent"), h.store());
    backend->setFallback(QStringLiteral("rpc:getAgentWorkflows"),
                         {JSON::array({skillJSON("Notes", "Use when noting", "workflow")}), nullptr, 0ms, nullptr});
    run(model.loadSkills(QStringLiteral("agent")));
    PluginPages pages(pluginsParts(*h.context), Page{Page::Kind::skill, "k"});
    QPointer<SkillPage> page = pages.content()->findChild<SkillPage*>();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->headName()->text(), "Notes");
    EXPECT_EQ(page->headSource()->text(), "Private skill");
    EXPECT_EQ(page->headDescription()->text(), "Use when noting");

    // A save that renames it: the header follows the stored skill.
    page->nameField()->line()->setText(QStringLiteral("Notebook"));
    // QLineEdit does not report setText() as an edit by the user, so the signal that typing would
    // cause is sent by hand.
    Q_EMIT page->nameField()->edited();
    backend->answer(QStringLiteral("rpc:updateAgentWorkflow"),
                    JSON::array({skillJSON("Notebook", "Use when writing", "workflow")}));
    // The reply also carries a new description that was not typed here. Finding it in the header
    // proves that the header follows what was stored, not the text in the fields.
    QTest::mouseClick(page->saveButton(), Qt::LeftButton);
    h.advance(1s);
    // The same page object has to survive the save; a rebuilt one would lose what is being edited
    // in it.
    ASSERT_EQ(pages.content()->findChild<SkillPage*>(), page.data());
    EXPECT_EQ(page->headName()->text(), "Notebook");
    EXPECT_EQ(page->headDescription()->text(), "Use when writing");

    // A reload that changes its origin and empties its description.
    backend->setFallback(QStringLiteral("rpc:getAgentWorkflows"),
                         {JSON::array({skillJSON("Notebook", "", "plugin")}), nullptr, 0ms, nullptr});
    run(model.loadSkills(QStringLiteral("agent")));
    h.advance(0ms);
    ASSERT_EQ(pages.content()->findChild<SkillPage*>(), page.data());
    EXPECT_EQ(page->headSource()->text(), "Shared with your team");
    // An empty description hides its label instead of leaving a blank line in the header.
    EXPECT_FALSE(page->headDescription()->isVisibleTo(page));
}

TEST_F(ConnectorsWindowTest, ASkillReloadKeepsWhatTheUserTyped)
{
    AgentSkill skill;
    skill.id = QStringLiteral("k");
    skill.name = QStringLiteral("Notes");
    skill.description = QStringLiteral("Use when noting");
    skill.body = QStringLiteral("Write it down");
    skill.source = QStringLiteral("workflow");
    h.context->window().select(QStringLiteral("agent"), h.store());
    SkillPage page(h.context->theme(), h.context->plugins(), h.context->window(), skill);
    ASSERT_TRUE(page.saveButton());
    EXPECT_FALSE(page.saveButton()->isEnabled());
    page.nameField()->line()->setText(QStringLiteral("Notebook"));
    Q_EMIT page.nameField()->edited();
    EXPECT_TRUE(page.saveButton()->isEnabled());
    // Typing the stored name back in disables saving again, so the button goes by a comparison
    // with the skill and not by whether the field was ever touched.
    page.nameField()->line()->setText(QStringLiteral("Notes"));
    Q_EMIT page.nameField()->edited();
    EXPECT_FALSE(page.saveButton()->isEnabled());

    page.nameField()->line()->setText(QStringLiteral("Notebook"));
    AgentSkill reloaded = skill;
    reloaded.name = QStringLiteral("Notes v2");
    reloaded.body = QStringLiteral("Write it all down");
    // Fields are settled one by one. The name differs from the skill the page held, so the typed
    // "Notebook" stays; the body was untouched, so it takes the reloaded text.
    page.setSkill(reloaded);
    EXPECT_EQ(page.nameField()->text(), QStringLiteral("Notebook"));
    EXPECT_EQ(page.instructionsField()->text(), QStringLiteral("Write it all down"));

    // Two quick presses send one update of exactly the three texts.
    signIn();
    h.context->window().select(QStringLiteral("agent"), h.store());
    // Holding the reply keeps the first save under way while the second press arrives, which is
    // the moment a double send could happen.
    auto held = backend->hold(QStringLiteral("rpc:updateAgentWorkflow"));
    SkillPage editing(h.context->theme(), h.context->plugins(), h.context->window(), skill);
    editing.nameField()->line()->setText(QStringLiteral(" Notebook "));
    Q_EMIT editing.nameField()->edited();
    QTest::mouseClick(editing.saveButton(), Qt::LeftButton);
    QTest::mouseClick(editing.saveButton(), Qt::LeftButton);
    h.advance(0ms);
    EXPECT_FALSE(editing.saveButton()->isEnabled());
    // Makes sure the request has arrived before it is answered, so a save that was not sent fails
    // here.
    ASSERT_TRUE(held->reached());
    held->answer(JSON::array({}));
    h.advance(1s);
    EXPECT_EQ(backend->count(QStringLiteral("rpc:updateAgentWorkflow")), 1);
    // The name goes out trimmed, " Notebook " becoming "Notebook", and the two unedited texts are
    // sent along with it.
    EXPECT_EQ(backend->lastArgs(QStringLiteral("rpc:updateAgentWorkflow")),
              JSON::object({{"id", "agent"},
                            {"workflowId", "k"},
                            {"spec", JSON::object({{"name", "Notebook"},
                                                   {"description", "Use when noting"},
                                                   {"body", "Write it down"}})}}));

    // A managed skill can be read but not changed: the save button and delete row are not built at
    // all, while the name field is there but disabled.
    AgentSkill managed = skill;
    managed.source = QStringLiteral("managed");
    SkillPage readOnly(h.context->theme(), h.context->plugins(), h.context->window(), managed);
    EXPECT_FALSE(readOnly.saveButton());
    EXPECT_FALSE(readOnly.deleteRow());
    EXPECT_FALSE(readOnly.nameField()->line()->isEnabled());
}

} // namespace ConnectorsWindowTests
