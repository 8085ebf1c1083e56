/*
 * Tests the desktop shell's window-level pieces with real widgets over a fake backend: the tray
 * menu's items, the starter-pack and deep-link cards, the stacking of the root's overlays, and the
 * offer that registers the app for its links. The pack tests ask DesktopServices for a team by
 * link or id, let FakeBackend answer at once or hold the reply, then read packAsk() or the layer's
 * dialog. Queued work runs in h.advance(), so an answer is looked for after an advance, while card
 * motion and the offer's work are awaited with waitUntil. The offer tests keep their files and XDG
 * folders inside a temporary directory.
 */
#include "app/AppHarness.h"

#include "app/kit/AppLogoTile.h"
#include "app/shell/AppRoot.h"
#include "app/shell/DeepLinksLayer.h"
#include "app/shell/DesktopEntryOffer.h"
#include "app/shell/MenuBarMenu.h"
#include "app/shell/StarterPackLayer.h"
#include "app/ui/SheetRoom.h"
#include "app/state/AccountState.h"
#include "app/state/DesktopServices.h"
#include "app/state/WindowState.h"
#include "app/ui/CardMotion.h"
#include "app/ui/Controls.h"
#include "app/ui/Theme.h"
#include "core/localexec/LocalToolApprovals.h"
#include "core/localexec/LocalToolSettings.h"
#include "core/store/ServiceLink.h"
#include "desktop/DesktopLocalHands.h"
#include "desktop/DesktopLocalPermission.h"
#include "support/FakeBackend.h"
#include "app/shell/ViewParts.h"

#include <QAccessible>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLayout>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace PlatformViewsTests {

using namespace std::chrono_literals;
using namespace pelmar;
using namespace pelmar::test;
using Kind = MenuBarMenu::Item::Kind;

// The name is the id in capitals, so an expected "A" beside "a" shows that the menu takes its
// words from the name and its target from the id. The flag and the count are set independently,
// which lets a roster hold a count without the flag, or the flag with a count of 0.
Agent menuAgent(const QString& id, bool hasUnread = false, qint64 count = 0, bool hidden = false)
{
    Agent a;
    a.id = id;
    a.name = id.toUpper();
    a.hasUnread = hasUnread;
    a.unreadCount = count;
    a.isHidden = hidden;
    return a;
}

// Keeps order and duplicates, so comparing the result also checks where the separators stand and
// how many agents are listed.
QList<Kind> kinds(const QList<MenuBarMenu::Item>& items)
{
    QList<Kind> out;
    for (const auto& item : items)
        out.append(item.kind);
    return out;
}

TEST(MenuBarMenu, AgentsOnlyWhileSignedIn)
{
    using Phase = DesktopSession::Phase;
    // One agent for each case: a is read, b has a count of 3 without the flag, c is unread but
    // hidden, d has the flag with a count of 0. Signed in, that gives three agent rows, a unmarked
    // and b and d marked.
    const QList<Agent> roster{menuAgent("a"), menuAgent("b", false, 3), menuAgent("c", true, 0, true),
                              menuAgent("d", true)};
    for (const Phase phase : {Phase::signedOut, Phase::starting, Phase::waitingForBrowser, Phase::settingUp,
                              Phase::firstRun}) {
        // The full roster is passed in these phases too, so the short menu comes from the phase
        // and not from a lack of agents.
        const auto items = MenuBarMenu::items(phase, roster);
        EXPECT_EQ(kinds(items), (QList<Kind>{Kind::open, Kind::separator, Kind::quit}));
        EXPECT_EQ(items.front().title, "Open Pelmar");
        EXPECT_EQ(items.back().title, "Quit Pelmar");
    }
    // With no agents there is one separator, not two in a row: the second comes only with the
    // agents' block.
    EXPECT_EQ(kinds(MenuBarMenu::items(Phase::signedIn, {})),
              (QList<Kind>{Kind::open, Kind::newAgent, Kind::separator, Kind::quit}));
    const auto items = MenuBarMenu::items(Phase::signedIn, roster);
    // An ASSERT, since the reads at 3, 4 and 5 below need all eight items to be there.
    ASSERT_EQ(kinds(items), (QList<Kind>{Kind::open, Kind::newAgent, Kind::separator, Kind::agent, Kind::agent,
                                         Kind::agent, Kind::separator, Kind::quit}));
    // The hidden agent is left out; a count without the flag still marks.
    EXPECT_EQ(items.at(3), (MenuBarMenu::Item{Kind::agent, "A", "a", false}));
    EXPECT_EQ(items.at(4), (MenuBarMenu::Item{Kind::agent, "B", "b", true}));
    EXPECT_EQ(items.at(5), (MenuBarMenu::Item{Kind::agent, "D", "d", true}));
    // Zero leaves the bare name, with no count after it.
    EXPECT_EQ(DesktopTray::tooltip(0), "Pelmar");
    EXPECT_EQ(DesktopTray::tooltip(4), "Pelmar: 4 unread");
}

// A team with one full member and one sparse one: Bo has no title, no apps and an empty summary,
// so decoding has to accept missing keys. The id is the caller's, which lets a test answer a
// request under another id. appNames maps an app's id to the words shown for it.
JSON packJSON(const QString& id, const QString& folder = "Sales")
{
    return JSON::object({{"id", id},
                         {"folder", folder},
                         {"title", "Sales team"},
                         {"summary", "Three agents that find and close deals."},
                         {"agents", JSON::array({JSON::object({{"name", "Ava"},
                                                               {"title", "Researcher"},
                                                               {"summary", "Finds leads."},
                                                               {"apps", JSON::array({"gmail"})}}),
                                                 JSON::object({{"name", "Bo"}, {"summary", ""}})})},
                         {"appNames", JSON::object({{"gmail", "Gmail"}})}});
}

// Signed-in services over a fake backend. The harness is declared first because the members after
// it are built from its folder and its time. Members are destroyed in reverse order, so permission
// and hands, which services gets as raw pointers, outlive it.
class StarterPackFlow : public ::testing::Test {
protected:
    AppHarness h{false};
    // Shared by permission and hands below, so both work on the same set of approvals.
    std::shared_ptr<LocalToolApprovals> approvals = std::make_shared<LocalToolApprovals>(h.dir.filePath(".pelmar"));
    DesktopLocalPermission permission{LocalToolSettings(h.dir.filePath("local.conf")), approvals};
    // Answers Ask on every query, whatever local.conf holds, and takes both of its time arguments
    // from the harness.
    DesktopLocalHands hands{{approvals, [] { return LocalToolPermission::Ask; }, &h.time, &h.time}};
    std::shared_ptr<FakeBackend> backend = std::make_shared<FakeBackend>(&h.time);
    std::unique_ptr<DesktopServices> services;

    // Configures the services, then connects the backend, and only then signs in, so the signed-in
    // phase is reached with a backend in place. The last advance runs what these steps queued
    // before a test's body starts.
    void SetUp() override
    {
        DesktopServices::Setup setup;
        setup.permission = &permission;
        setup.hands = &hands;
        setup.focused = [] { return true; };
        services = std::make_unique<DesktopServices>(desktopServicesModels(*h.context), setup);
        services->configure();
        run(h.service().connect(backend));
        h.context->session().setPhase(DesktopSession::Phase::signedIn);
        h.advance(0ms);
    }
    // Runs after the test's body, so the layers made there, which refer to *services, are already
    // gone when services is dropped.
    void TearDown() override
    {
        services.reset();
        backend.reset();
    }
};

TEST_F(StarterPackFlow, ASecondLinkWhileLoadingShowsTheSecond)
{
    // hold() keeps the reply open until answer() or fail() is called on what it returns, so the
    // ask can be looked at while it loads.
    auto first = backend->hold("api:packs/one");
    services->handleURL("pelmar://app/v1/pack/add?id=one");
    ASSERT_TRUE(services->packAsk());
    // Equal to an ask made of an id alone: no pack, no failure and not adding. That is the loading
    // state.
    EXPECT_EQ(*services->packAsk(), (PackAsk{"one"}));
    backend->answer("api:packs/two", packJSON("two"));
    services->handleURL("pelmar://app/v1/pack/add?id=two");
    h.advance(0ms);
    ASSERT_TRUE(services->packAsk() && services->packAsk()->pack);
    EXPECT_EQ(services->packAsk()->id, "two");
    // The overtaken reply comes in last. Both teams carry the same title, so it is the id that
    // shows whether the late one has replaced the second.
    first->answer(packJSON("one"));
    h.advance(0ms);
    EXPECT_EQ(services->packAsk()->id, "two");
    EXPECT_EQ(services->packAsk()->pack->title, "Sales team");

    // An answer under another id is not this team.
    backend->answer("api:packs/three", packJSON("four"));
    services->askForPack("three");
    h.advance(0ms);
    // Asked for three, answered with four: the pack is dropped and the ask ends as a failure,
    // worded as for a team that no longer exists.
    EXPECT_EQ(services->packAsk()->pack, std::nullopt);
    EXPECT_EQ(services->packAsk()->failure, QString("This team isn't available anymore."));
}

// Takes one ask through loaded, adding, failed and closed. In the adding state closePack() leaves
// it in place; after the failure the same call clears it.
TEST_F(StarterPackFlow, CloseWhileAddingIsIgnoredAndAFailedAddSaysWhy)
{
    backend->answer("api:packs/sales", packJSON("sales"));
    services->askForPack("sales");
    h.advance(0ms);
    auto creating = backend->hold("createAgent");
    services->addPack();
    h.advance(0ms);
    ASSERT_TRUE(services->packAsk() && services->packAsk()->adding);
    services->closePack(*services->packAsk());
    EXPECT_TRUE(services->packAsk());
    // The team has two members. This fails the createAgent call already under way, and the next
    // line does so for any that follow, so no member can be made.
    creating->fail(std::runtime_error("no room"));
    backend->fail("createAgent", std::runtime_error("no room"));
    h.advance(0ms);
    ASSERT_TRUE(services->packAsk());
    EXPECT_FALSE(services->packAsk()->adding);
    // A failed add gives up the pack as well as the adding mark, so the ask now holds only its
    // reason.
    EXPECT_EQ(services->packAsk()->pack, std::nullopt);
    ASSERT_TRUE(h.service().problemWords());
    // The reason is taken from the store's own problem words when there are any; the next test has
    // the case without.
    EXPECT_EQ(services->packAsk()->failure, h.service().problemWords());
    // Failed: it closes.
    services->closePack(*services->packAsk());
    EXPECT_EQ(services->packAsk(), std::nullopt);
}

// Covers the fallback words: no agent is made, yet the store has no problem to quote.
TEST_F(StarterPackFlow, AnAddThatMakesNothingWithoutAProblemHasItsOwnWords)
{
    backend->answer("api:packs/sales", packJSON("sales"));
    services->askForPack("sales");
    h.advance(0ms);
    // Signed out meanwhile: nothing can be made, and the store has no banner.
    h.service().resetAll();
    h.advance(0ms);
    // A condition of the test, not its result: with problem words present the ask would show
    // those, and the fallback would not be reached.
    ASSERT_EQ(h.service().problemWords(), std::nullopt);
    services->addPack();
    h.advance(0ms);
    ASSERT_TRUE(services->packAsk());
    EXPECT_EQ(services->packAsk()->failure, QString("Couldn't add the team. Try again."));
}

// The team card keeps its 720 pt where the window has room for it; in a
// smaller one it takes the window less a margin on either side, its close
// button and "Add to Pelmar" inside it.
TEST_F(StarterPackFlow, InASmallWindowTheCardStaysInside)
{
    StarterPackLayer layer(*h.context, *services);
    layer.resize(1040, 760);
    layer.show();
    // This answer has no appNames at all and still loads, as the add button asserted below shows.
    backend->answer("api:packs/sales",
                    JSON::object({{"id", "sales"},
                                  {"folder", "Sales"},
                                  {"title", "Sales team"},
                                  {"agents", JSON::array({JSON::object({{"name", "Ava"},
                                                                        {"title", "Researcher"},
                                                                        {"summary", "Finds leads."},
                                                                        {"apps", JSON::array({"gmail"})}})})}}));
    services->askForPack("sales");
    h.advance(0ms);
    ASSERT_TRUE(layer.dialog() && layer.dialog()->addButton());
    const Look& look = h.context->theme().look();
    // The card's width is the smaller of 720 and the window less two margins. At a scale of 1, a
    // window of 512 is narrower than 720 by itself, so there the margin decides. 512 by 520 is
    // also the smallest size the root allows.
    for (const QSize size : {QSize(1040, 760), QSize(512, 520)}) {
        SCOPED_TRACE(size.width());
        layer.resize(size);
        // Lets queued resize and layout events run before any geometry is read.
        test::drainEvents();
        StarterPackDialog* dialog = layer.dialog();
        EXPECT_EQ(dialog->width(), std::min(look.px(720), size.width() - 2 * SheetRoom::margin(look)));
        EXPECT_TRUE(layer.rect().contains(dialog->geometry()));
        for (QWidget* button : {static_cast<QWidget*>(dialog->closeButton()), static_cast<QWidget*>(dialog->addButton())}) {
            // Mapped into the layer's coordinates to match the dialog's geometry; the button's own
            // geometry() would be relative to its direct parent.
            const QRect at(button->mapTo(&layer, QPoint(0, 0)), button->size());
            EXPECT_TRUE(dialog->geometry().contains(at)) << button->metaObject()->className();
        }
    }
}

// Follows one card from no ask through loading and loaded to closed. The layer's visibility and
// the packAskShown() hook have to agree with the ask along the way.
TEST_F(StarterPackFlow, TheDialogFollowsTheRequest)
{
    StarterPackLayer layer(*h.context, *services);
    layer.resize(1040, 760);
    layer.show();
    // The layer spans the whole window, so while it has no card it must let the mouse through to
    // what lies below.
    EXPECT_TRUE(layer.testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(layer.dialog(), nullptr);
    EXPECT_FALSE(h.context->keyHooks().packAskShown());
    // With no card, nothing of the window-wide layer is shown to paint.
    EXPECT_FALSE(layer.isVisible());

    auto loading = backend->hold("api:packs/sales");
    services->askForPack("sales");
    // No advance is needed here: the card comes up inside askForPack(), with the reply still held.
    ASSERT_NE(layer.dialog(), nullptr);
    EXPECT_TRUE(layer.isVisible());
    EXPECT_TRUE(h.context->keyHooks().packAskShown());
    // Without a pack there is nothing to add yet, so the button is absent and not merely disabled.
    EXPECT_EQ(layer.dialog()->addButton(), nullptr);
    // Return while loading is taken and does nothing.
    QTest::keyClick(layer.dialog(), Qt::Key_Return);
    loading->answer(packJSON("sales"));
    h.advance(0ms);
    ASSERT_NE(layer.dialog()->addButton(), nullptr);
    EXPECT_EQ(layer.dialog()->buttonText(), "Add to Pelmar");
    EXPECT_LE(layer.dialog()->height(), 760);

    // Ctrl+Return is not the card's; Escape closes.
    QTest::keyClick(layer.dialog(), Qt::Key_Return, Qt::ControlModifier);
    // Zero covers both keys: the plain Return sent while loading and the Ctrl+Return just now.
    EXPECT_EQ(backend->count("createAgent"), 0);
    QTest::keyClick(layer.dialog(), Qt::Key_Escape);
    EXPECT_EQ(services->packAsk(), std::nullopt);
    // The ask is gone at once, but the card is not: it moves to leavingDialog() and stays there
    // until its motion ends.
    h.advance(0ms);
    EXPECT_EQ(layer.dialog(), nullptr);
    // Hidden again once the card has left.
    EXPECT_TRUE(test::waitUntil([&] { return !layer.leavingDialog(); }));
    EXPECT_FALSE(layer.isVisible());

    // A click on the backdrop closes too.
    backend->answer("api:packs/sales", packJSON("sales"));
    services->askForPack("sales");
    h.advance(0ms);
    // A point close to the layer's corner, clear of the card.
    QTest::mouseClick(&layer, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(services->packAsk(), std::nullopt);
}

// A member's apps are their brand marks, each named in its tooltip; the
// apps row reads as the names listed in words, and the member's row as all
// it shows. A member without apps keeps an empty apps row.
TEST_F(StarterPackFlow, MembersShowTheirAppsMarksAndReadAsOneLine)
{
    StarterPackLayer layer(*h.context, *services);
    layer.resize(1040, 760);
    layer.show();
    backend->answer("api:packs/sales",
                    JSON::object({{"id", "sales"},
                                  {"folder", "Sales"},
                                  {"title", "Sales team"},
                                  {"agents", JSON::array({JSON::object({{"name", "Ava"},
                                                                        {"title", "Researcher"},
                                                                        {"summary", "Finds leads."},
                                                                        {"apps", JSON::array({"gmail", "slack"})}}),
                                                          JSON::object({{"name", "Bo"}, {"summary", ""}})})},
                                  {"appNames", JSON::object({{"gmail", "Gmail"}, {"slack", "Slack"}})}}));
    services->askForPack("sales");
    h.advance(0ms);
    ASSERT_TRUE(layer.dialog() && layer.dialog()->addButton());
    // Found by object name, so a view that renames starterMember or starterApps has to be changed
    // together with this test.
    const QList<QWidget*> members = layer.dialog()->findChildren<QWidget*>("starterMember");
    ASSERT_EQ(members.size(), 2);
    // Built with the default locale, since the words between the names depend on it; in English
    // this reads "Gmail and Slack".
    const QString bothApps = QLocale().createSeparatedList({"Gmail", "Slack"});
    EXPECT_EQ(members[0]->accessibleName(), "Ava, Researcher, Finds leads., " + bothApps);
    // Bo's missing title and apps and the empty summary leave no stray commas behind.
    EXPECT_EQ(members[1]->accessibleName(), "Bo");
    const QList<AppLogoTile*> tiles = members[0]->findChildren<AppLogoTile*>();
    ASSERT_EQ(tiles.size(), 2);
    EXPECT_EQ(tiles[0]->toolTip(), "Gmail");
    EXPECT_FALSE(tiles[0]->markFile().isEmpty()) << "the brand's mark, not a letter";
    EXPECT_EQ(tiles[0]->size(), QSize(20, 20));
    auto* apps = members[0]->findChild<QWidget*>("starterApps");
    ASSERT_TRUE(apps);
    EXPECT_EQ(apps->accessibleName(), bothApps);
    auto* none = members[1]->findChild<QWidget*>("starterApps");
    ASSERT_TRUE(none) << "the apps row is there without apps";
    EXPECT_TRUE(none->findChildren<AppLogoTile*>().isEmpty());
    ASSERT_TRUE(none->layout());
    // Even without tiles the row keeps the 5 px above it.
    EXPECT_EQ(none->layout()->contentsMargins().top(), 5);

    // A screen reader hears each row once: by its name, its labels, mark
    // and tiles left out; the faces over the title are not read at all.
    for (QWidget* row : {members[0], static_cast<QWidget*>(apps)}) {
        QAccessibleInterface* element = QAccessible::queryAccessibleInterface(row);
        ASSERT_TRUE(element);
        EXPECT_EQ(element->text(QAccessible::Name), row->accessibleName());
        EXPECT_EQ(element->childCount(), 0) << row->objectName().toStdString();
        EXPECT_EQ(element->role(), QAccessible::StaticText);
    }
    QAccessibleInterface* card = QAccessible::queryAccessibleInterface(layer.dialog());
    ASSERT_TRUE(card);
    QStringList heard;
    // A std::function because the lambda has to call itself, which a plain auto lambda can't do by
    // its own name. An invisible element ends the walk for everything below it too.
    std::function<void(QAccessibleInterface*)> walk = [&](QAccessibleInterface* element) {
        if (element->state().invisible)
            return;
        heard.append(element->text(QAccessible::Name));
        for (int i = 0; i < element->childCount(); ++i)
            if (QAccessibleInterface* child = element->child(i))
                walk(child);
    };
    walk(card);
    // Exactly one, so a row that is missing fails as well as one read twice. The joined list of
    // names is printed on failure.
    EXPECT_EQ(heard.count(u"Ava, Researcher, Finds leads., " + bothApps), 1) << heard.join(u'|').toStdString();
    EXPECT_FALSE(heard.contains(u"Ava")) << "the name label is not read apart";
    EXPECT_FALSE(heard.contains(u"Gmail")) << "nor a tile";
}

// The card fades in growing to its size over the fading dim, and leaves the
// same way; another team's card replaces it with the same motion. Under
// Reduce Motion it is at once there or gone.
TEST_F(StarterPackFlow, TheCardComesAndGoesWithItsMotion)
{
    StarterPackLayer layer(*h.context, *services);
    layer.resize(1040, 760);
    layer.show();
    backend->answer("api:packs/sales", packJSON("sales"));
    backend->answer("api:packs/ops", packJSON("ops"));
    services->askForPack("sales");
    ASSERT_TRUE(layer.dialog());
    // Read straight after the ask, while the card is still on its way in: shown() starts below 1
    // and rests at exactly 1.
    EXPECT_TRUE(layer.dialog()->motion()->isMoving());
    EXPECT_LT(layer.dialog()->motion()->shown(), 1);
    ASSERT_TRUE(waitUntil([&] { return layer.dialog()->motion()->shown() == 1; }));

    // Kept only to compare addresses. The replaced card lives on as leavingDialog() while it
    // fades; once that is empty, first must not be followed any more.
    StarterPackDialog* first = layer.dialog();
    services->askForPack("ops");
    ASSERT_TRUE(layer.dialog());
    EXPECT_NE(layer.dialog(), first);
    EXPECT_EQ(layer.leavingDialog(), first);
    ASSERT_TRUE(waitUntil([&] { return !layer.leavingDialog(); }));

    // Lets the reply for ops arrive, so that closePack() is given the loaded ask.
    h.advance(0ms);
    services->closePack(*services->packAsk());
    EXPECT_FALSE(layer.dialog());
    ASSERT_TRUE(layer.leavingDialog());
    EXPECT_TRUE(layer.testAttribute(Qt::WA_TransparentForMouseEvents)) << "clicks pass while it fades";
    ASSERT_TRUE(waitUntil([&] { return !layer.leavingDialog(); }));

    // Switched on for a layer that has already shown motion, so the setting has to reach cards
    // made later and not only layers made later.
    h.context->theme().setReduceMotion(true);
    services->askForPack("sales");
    ASSERT_TRUE(layer.dialog());
    EXPECT_FALSE(layer.dialog()->motion()->isMoving());
    EXPECT_EQ(layer.dialog()->motion()->shown(), 1);
    h.advance(0ms);
    services->closePack(*services->packAsk());
    // Checked without a wait: no fading card may be left behind, not even for a moment.
    EXPECT_FALSE(layer.leavingDialog());
}

// Drives the dialog by setAsk() alone, without services or a backend, so its words can come only
// from the ask and the second argument.
TEST(StarterPackDialog, ButtonWords)
{
    AppHarness h;
    StarterPackDialog dialog(h.context->theme(), [] {}, [] {});
    // decode() gives an optional; dereferencing it here relies on packJSON() being a complete
    // team.
    StarterPack pack = *StarterPack::decode(packJSON("sales"));
    pack.folder.clear();
    // With true passed, the button offers to open the folder and quotes its name. The title is
    // still "Sales team", so the empty quotes show that the words use the folder, cleared just
    // above.
    dialog.setAsk(PackAsk{"sales", pack}, true);
    EXPECT_EQ(dialog.buttonText(), "Open “”");
    // The fields are id, pack, failure and adding, in that order. Adding wins over the wording for
    // opening, and the close button is off, in step with closePack() being ignored meanwhile.
    dialog.setAsk(PackAsk{"sales", pack, std::nullopt, true}, true);
    EXPECT_EQ(dialog.buttonText(), "Adding…");
    EXPECT_FALSE(dialog.closeButton()->isEnabled());
    // adding is false again by default, so a failed ask gives the close button back.
    dialog.setAsk(PackAsk{"sales", std::nullopt, "Gone"}, false);
    const auto* failure = dialog.findChild<QLabel*>("starterPackFailure");
    ASSERT_NE(failure, nullptr);
    EXPECT_EQ(failure->text(), "Gone");
    EXPECT_TRUE(dialog.closeButton()->isEnabled());
}

// A second link that arrives while the card is up changes the source it names, with no need to
// close it in between.
TEST(DeepLinksLayer, ShowsTheSourceAndClosesOnPlainKeys)
{
    AppHarness h;
    // All but the last entry are null: the deep-link card needs none of them.
    DesktopServices services(desktopServicesModels(*h.context),
                             DesktopServices::Setup{nullptr, nullptr, nullptr, nullptr, [] { return false; }});
    DeepLinksLayer layer(*h.context, services);
    layer.resize(1040, 760);
    layer.show();
    EXPECT_EQ(layer.dialog(), nullptr);
    EXPECT_FALSE(layer.isVisible()) << "shown with no card";
    services.handleURL("pelmar://app/v1/info?topic=deep-links");
    ASSERT_NE(layer.dialog(), nullptr);
    EXPECT_TRUE(layer.isVisible());
    EXPECT_EQ(layer.dialog()->sourceShown(), "Custom protocol (pelmar://)");
    h.advance(3000ms);
    // The host comes from DeepLink itself, so only the path and the topic are spelled out here.
    services.handleURL("https://" + DeepLink::webHost() + "/tarn/link/v1/info?topic=deep-links");
    EXPECT_EQ(layer.dialog()->sourceShown(), "HTTPS link");
    EXPECT_TRUE(h.context->keyHooks().deepLinkInfoShown());

    QTest::keyClick(layer.dialog(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_TRUE(services.deepLinkInfo());
    // A click inside the card keeps it.
    QTest::mouseClick(layer.dialog(), Qt::LeftButton, {}, QPoint(200, 40));
    EXPECT_TRUE(services.deepLinkInfo());
    QTest::keyClick(layer.dialog(), Qt::Key_Return);
    EXPECT_FALSE(services.deepLinkInfo());
    EXPECT_FALSE(layer.isVisible()) << "shown after its card went";
}

// The About card lies under the root's other overlays whichever opens last:
// a deep-link dialog that comes up with the About card shown stays on top,
// and so does one shown before the About card opens.
TEST(RootOverlays, TheAboutCardLiesUnderTheDeepLinkDialog)
{
    // Both orders are run, because an overlay that simply rises when it opens would come out right
    // in one of them by chance.
    for (const bool aboutFirst : {true, false}) {
        SCOPED_TRACE(aboutFirst ? "About opened first" : "About opened last");
        AppHarness h;
        DesktopServices services(desktopServicesModels(*h.context),
                                 DesktopServices::Setup{nullptr, nullptr, nullptr, nullptr, [] { return false; }});
        AppRoot root(*h.context);
        // setOverlay() makes the layer a child of root, which the look at children() below relies
        // on, so root deletes it. services is declared before root and therefore outlives the
        // layer.
        auto* links = new DeepLinksLayer(*h.context, services);
        root.setOverlay(AppRoot::Overlay::deepLinks, links);
        root.resize(1040, 760);
        root.show();
        auto open = [&](bool about) {
            if (about)
                h.context->account().setAboutOpen(true);
            else
                services.handleURL("pelmar://app/v1/info?topic=deep-links");
        };
        open(aboutFirst);
        open(!aboutFirst);
        ASSERT_TRUE(h.context->account().aboutOpen());
        ASSERT_NE(links->dialog(), nullptr);
        // childAt() gives the widget that a click at this point would reach. The centre is in the
        // layer's coordinates and is used as the root's, which holds while the layer begins at the
        // root's corner.
        QWidget* hit = root.childAt(links->dialog()->geometry().center());
        ASSERT_NE(hit, nullptr);
        EXPECT_TRUE(hit == links->dialog() || links->dialog()->isAncestorOf(hit)) << hit->metaObject()->className();
        // Qt keeps sibling widgets in their stacking order in children(), and raise() moves one to
        // the end, so a lower index lies further down.
        const QObjectList stack = root.children();
        EXPECT_LT(stack.indexOf(root.overlay(AppRoot::Overlay::about)), stack.indexOf(links));
    }
}

// No xdg-mime is to be had here, so the offer has to edit mimeapps.list itself and leave what was
// in it as it stood.
TEST(DesktopEntryOffer, AddWritesTheEntryAndRegistersIt)
{
    TempDir dir;
    QDir().mkpath(dir.filePath("bin"));
    QDir().mkpath(dir.filePath("config"));
    {
        // The block closes the file at its end, so the text is written out before the offer reads
        // it.
        QFile mine(dir.filePath("config/mimeapps.list"));
        ASSERT_TRUE(mine.open(QIODevice::WriteOnly));
        mine.write("[Default Applications]\ntext/html=firefox.desktop;\n\n[Added Associations]\nimage/png=eog.desktop;\n");
    }
    // No xdg-mime anywhere on the path.
    QProcessEnvironment environment;
    // The environment starts out empty and every folder set here lies in the temporary directory,
    // so the applications and defaults of whoever runs the tests stay out of it.
    environment.insert("XDG_DATA_HOME", dir.filePath("data"));
    environment.insert("XDG_DATA_DIRS", dir.filePath("system"));
    environment.insert("XDG_CONFIG_HOME", dir.filePath("config"));
    environment.insert("XDG_CONFIG_DIRS", dir.filePath("xdg"));
    environment.insert("PATH", dir.filePath("bin"));

    // The values are the program's path, the environment, whether to ask at all, and the xdg-mime
    // to run; nothing exists at that last path.
    DesktopEntryOffer offer({dir.filePath("bin/pelmar"), environment, true, dir.filePath("bin/xdg-mime")});
    QWidget window;
    offer.offer(&window);
    // Asked once the desktop's files are read, off the window's thread.
    ASSERT_TRUE(waitUntil([&] { return offer.question() != nullptr; }));
    EXPECT_EQ(offer.question()->informativeText(), "Pelmar can then open its links from your browser.");
    // Once per process.
    QPointer<QMessageBox> first = offer.question();
    offer.offer(&window);
    EXPECT_EQ(offer.question(), first);
    first->reject();

    // Attached before add(), so that the signal can't be missed.
    QSignalSpy finished(&offer, &DesktopEntryOffer::finished);
    // The question was declined above; a direct add() works all the same.
    offer.add();
    ASSERT_TRUE(waitUntil([&] { return !finished.isEmpty(); }));
    // The argument is true only if both parts worked: writing the entry, and making it the handler
    // for the links.
    EXPECT_TRUE(finished.front().at(0).toBool());
    EXPECT_EQ(offer.failure(), nullptr);
    EXPECT_TRUE(QFile::exists(dir.filePath("data/applications/pelmar.desktop")));
    QFile defaults(dir.filePath("config/mimeapps.list"));
    ASSERT_TRUE(defaults.open(QIODevice::ReadOnly));
    // The new line goes to the end of its own group, before the blank line. Added at the end of
    // the file, it would have landed under Added Associations.
    EXPECT_EQ(QString::fromUtf8(defaults.readAll()),
              "[Default Applications]\ntext/html=firefox.desktop;\nx-scheme-handler/pelmar=pelmar.desktop;\n\n"
              "[Added Associations]\nimage/png=eog.desktop;\n");
}

// The defaults file can't be written in any of these cases, so the links step depends on xdg-mime:
// whether it is there and what it exits with.
TEST(DesktopEntryOffer, AFailedStepIsToldWithWhatWorked)
{
    TempDir dir;
    QDir().mkpath(dir.filePath("bin"));
    const QString log = dir.filePath("xdg-mime.log");
    {
        QFile tool(dir.filePath("tool/xdg-mime"));
        QDir().mkpath(dir.filePath("tool"));
        ASSERT_TRUE(tool.open(QIODevice::WriteOnly));
        // This script writes its arguments to the log, one to a line, and exits with
        // XDG_MIME_EXIT, or with 0 when that is unset or empty. arg() fills in only %1 and leaves
        // the shell's own %s alone.
        tool.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > '%1'\nexit ${XDG_MIME_EXIT:-0}\n").arg(log).toUtf8());
    }
    // Done after the block has closed the file: Linux refuses to run a file that is still open for
    // writing.
    QFile::setPermissions(dir.filePath("tool/xdg-mime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // A plain file where a folder should be: nothing can be made below it,
    // not even by root.
    {
        QFile blocker(dir.filePath("blocker"));
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    const QString linksFailed = "Pelmar was added to your applications, but links can't be handed to it yet";
    const QString entryFailed = "Pelmar couldn't add itself to your applications";
    // dataWritable chooses between a data folder that can be made and one below the blocker; tool
    // chooses between the script and a path with nothing at it; toolExit becomes XDG_MIME_EXIT.
    // The two texts stay empty where added is true, since no failure box is expected then.
    struct Case {
        const char* name;
        bool dataWritable;
        bool tool;
        const char* toolExit;
        bool added;
        QString message;
        QString informative;
    };
    // The first two cases differ only in the exit code: 0 makes the add succeed in spite of the
    // blocked defaults file, while 3 gives the same words as having no tool at all.
    const Case cases[] = {
        {"the defaults file unwritable, xdg-mime works", true, true, "0", true, {}, {}},
        {"the defaults file unwritable, xdg-mime fails", true, true, "3", false, linksFailed,
         "Make Pelmar the app for pelmar links in your desktop's settings, then reopen Pelmar"},
        {"the defaults file unwritable, no xdg-mime", true, false, "0", false, linksFailed,
         "Make Pelmar the app for pelmar links in your desktop's settings, then reopen Pelmar"},
        {"the entry unwritable", false, true, "0", false, entryFailed,
         "Add Pelmar to your applications manually, then reopen Pelmar"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removed before each case, so that a log from an earlier one can't pass for a new call.
        QFile::remove(log);
        QProcessEnvironment environment;
        environment.insert("XDG_DATA_HOME", c.dataWritable ? dir.filePath("data") : dir.filePath("blocker/data"));
        environment.insert("XDG_DATA_DIRS", dir.filePath("system"));
        environment.insert("XDG_CONFIG_HOME", dir.filePath("blocker/config"));
        environment.insert("XDG_CONFIG_DIRS", dir.filePath("xdg"));
        // The script does not lie in bin: it is reached by the path given to the offer, not by a
        // search of PATH.
        environment.insert("PATH", dir.filePath("bin"));
        environment.insert("XDG_MIME_EXIT", c.toolExit);
        DesktopEntryOffer offer(
            {dir.filePath("bin/pelmar"), environment, true, dir.filePath(c.tool ? "tool/xdg-mime" : "bin/xdg-mime")});
        QSignalSpy finished(&offer, &DesktopEntryOffer::finished);
        offer.add();
        ASSERT_TRUE(waitUntil([&] { return !finished.isEmpty(); }));
        EXPECT_EQ(finished.front().at(0).toBool(), c.added);
        // The last case has the tool but no entry to register, so nothing is said about a call
        // there.
        if (c.tool && c.dataWritable) {
            QFile args(log);
            ASSERT_TRUE(args.open(QIODevice::ReadOnly));
            EXPECT_EQ(QString::fromUtf8(args.readAll()), "default\npelmar.desktop\nx-scheme-handler/pelmar\n");
        }
        if (c.added) {
            EXPECT_EQ(offer.failure(), nullptr);
            continue;
        }
        ASSERT_NE(offer.failure(), nullptr);
        EXPECT_EQ(offer.failure()->text(), c.message);
        EXPECT_EQ(offer.failure()->informativeText(), c.informative);
        // Closed as a person would: left open, the box would stay modal
        // over the tests that run after this one in the same process.
        offer.failure()->close();
        // Runs what closing the box has queued before failure() is looked at again.
        drainEvents();
        EXPECT_EQ(offer.failure(), nullptr);
    }

    // An xdg-mime on the PATH is never run, only the system's own (here,
    // if any, it can't write the blocked defaults either).
    {
        QFile::remove(log);
        QProcessEnvironment environment;
        environment.insert("XDG_DATA_HOME", dir.filePath("data"));
        environment.insert("XDG_DATA_DIRS", dir.filePath("system"));
        environment.insert("XDG_CONFIG_HOME", dir.filePath("blocker/config"));
        environment.insert("XDG_CONFIG_DIRS", dir.filePath("xdg"));
        // The reverse of the cases above: the script is on the PATH and the offer is given no path
        // to it. Had it run, there would be a log, and with XDG_MIME_EXIT unset it would have
        // exited with 0.
        environment.insert("PATH", dir.filePath("tool"));
        DesktopEntryOffer offer({dir.filePath("bin/pelmar"), environment, true, {}});
        QSignalSpy finished(&offer, &DesktopEntryOffer::finished);
        offer.add();
        ASSERT_TRUE(waitUntil([&] { return !finished.isEmpty(); }));
        EXPECT_FALSE(finished.front().at(0).toBool());
        EXPECT_FALSE(QFile::exists(log));
        ASSERT_NE(offer.failure(), nullptr);
        offer.failure()->close();
        drainEvents();
    }

    // Switched off: never asks.
    QProcessEnvironment environment;
    environment.insert("XDG_DATA_HOME", dir.filePath("data"));
    environment.insert("PATH", dir.filePath("bin"));
    DesktopEntryOffer off({dir.filePath("bin/other"), environment, false, {}});
    QWidget window;
    off.offer(&window);
    EXPECT_EQ(off.question(), nullptr);
}

} // namespace PlatformViewsTests
