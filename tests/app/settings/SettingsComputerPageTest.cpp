/*
 * Checks the computer settings page on two levels. The plain tests pass facts or a ceiling to
 * static functions and compare the rows or refused options they return; the fixture tests build
 * the whole page over a fake backend, click it and look at widgets, stored settings and requests.
 * Answers and held calls must be in place before page(), because the page starts reading when it
 * is built. Most page tests then advance the clock in steps of a second, so that reads, writes and
 * the rebuild driver can settle before the next check.
 */
#include "app/settings/private/SettingsComputerPage.h"

#include "../computer/ComputerAroundFixture.h"
#include "app/kit/SettingsBlocks.h"
#include "app/state/GeneralSettingsModel.h"
#include "app/ui/Spinner.h"
#include "core/base/Detach.h"
#include "core/localexec/LocalToolApprovals.h"
#include "core/localexec/LocalToolSettings.h"
#include "core/store/ComputerStore.h"
#include "core/store/ServiceLink.h"
#include "desktop/DesktopLocalPermission.h"

#include <QLayout>
#include <QLabel>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace pelmar::test {

namespace {

using Kind = RebuildLock::Kind;
using Availability = RebuildWords::Availability;
using Rows = AgentsComputerGroup::Rows;
using Status = AgentsComputerGroup::Status;
using Version = AgentsComputerGroup::Version;
using Facts = AgentsComputerGroup::Facts;

// Starts from a live computer with everything else at its default, so each table case names only
// what differs from "Connected" and "Version".
Facts settingsComputerFacts(std::function<void(Facts&)> edit)
{
    Facts facts;
    facts.isLive = true;
    edit(facts);
    return facts;
}

} // namespace

// The status has a fixed precedence: a rebuild, locked or only asked for, comes first, then
// unreachable, then connecting, then connected. The version row is decided separately, so a status
// of rebuilding can stand beside any version state.
TEST(SettingsComputerRows, TheFactsDecideTheThreeRows)
{
    struct Case {
        const char* name;
        Facts facts;
        Status status;
        QString statusText;
        Version version;
        QString versionLabel;
        bool primary;
        bool updateDisabled;
        bool recoverDisabled;
    };
    const QString recovering = "Recovering Pelmar's Computer";
    // Two facts work together for the version row. With imageUpdateAvailable alone the row reports
    // a new version but keeps the label "Version"; with availability ready as well it offers the
    // update as the primary action. Ready without a known image status still offers it, but under
    // the neutral label and not as primary.
    const Case cases[] = {
        {"nothing pending", settingsComputerFacts([](Facts&) {}), Status::connected, "Connected", Version::upToDate,
         "Version", false, false, false},
        {"a new version, not offered", settingsComputerFacts([](Facts& f) { f.imageUpdateAvailable = true; }),
         Status::connected, "Connected", Version::newVersion, "Version", false, false, false},
        {"queued beats a new version", settingsComputerFacts([](Facts& f) {
             // All three facts are set at once to show that the queue wins: without updateQueued
             // the other two would give the "A new version is available" row.
             f.updateQueued = true;
             f.imageUpdateAvailable = true;
             f.availability = Availability::ready;
         }),
         Status::connected, "Connected", Version::queued, "Update queued", false, false, false},
        {"ready with a new version", settingsComputerFacts([](Facts& f) {
             f.availability = Availability::ready;
             f.imageUpdateAvailable = true;
         }),
         Status::connected, "Connected", Version::update, "A new version is available", true, false, false},
        {"agents working", settingsComputerFacts([](Facts& f) {
             // Working agents don't withdraw the offer: busyOverride gives the same row as ready.
             f.availability = Availability::busyOverride;
             f.imageUpdateAvailable = true;
         }),
         Status::connected, "Connected", Version::update, "A new version is available", true, false, false},
        {"no status known", settingsComputerFacts([](Facts& f) { f.availability = Availability::ready; }),
         Status::connected, "Connected", Version::update, "Update Pelmar's Computer", false, false, false},
        {"reconnecting", settingsComputerFacts([](Facts& f) { f.lockKind = Kind::reconnecting; }), Status::rebuilding,
         recovering, Version::upToDate, "Version", false, false, true},
        {"a reset asked for", settingsComputerFacts([](Facts& f) {
             // Only pendingKind is set and no lock is held, yet the row already counts as
             // rebuilding. The update stays on show but is disabled, so a second rebuild can't be
             // started over the reset.
             f.pendingKind = Kind::reset;
             f.availability = Availability::ready;
         }),
         Status::rebuilding, "Resetting Pelmar's Computer", Version::update, "Update Pelmar's Computer", false, true,
         true},
        {"updating", settingsComputerFacts([](Facts& f) { f.lockKind = Kind::update; }), Status::rebuilding,
         "Updating Pelmar's Computer", Version::upToDate, "Version", false, false, true},
        {"a group chat", settingsComputerFacts([](Facts& f) { f.isCurrentGroup = true; }), Status::connected,
         "Connected", Version::upToDate, "Version", false, false, true},
        {"not live yet", settingsComputerFacts([](Facts& f) { f.isLive = false; }), Status::connecting,
         "Connecting…", Version::upToDate, "Version", false, false, false},
        {"taking longer", settingsComputerFacts([](Facts& f) {
             // A slow start is still a start: takingLonger changes nothing in the row, while the
             // unreachable escalation below does so even with isLive true.
             f.isLive = false;
             f.escalation = RebuildDriver::Escalation::takingLonger;
         }),
         Status::connecting, "Connecting…", Version::upToDate, "Version", false, false, false},
        {"roster failed", settingsComputerFacts([](Facts& f) { f.rosterFailed = true; }), Status::unreachable,
         "Can't reach it", Version::upToDate, "Version", false, false, false},
        {"unreachable", settingsComputerFacts([](Facts& f) { f.escalation = RebuildDriver::Escalation::unreachable; }),
         Status::unreachable, "Can't reach it", Version::upToDate, "Version", false, false, false},
        {"a rebuild outranks a failed roster", settingsComputerFacts([](Facts& f) {
             // Both conditions hold here. The failed roster alone would read "Can't reach it", but
             // during a recovery the recovery is what the user should see, and Recover is disabled
             // as for any rebuild.
             f.rosterFailed = true;
             f.lockKind = Kind::recover;
         }),
         Status::rebuilding, recovering, Version::upToDate, "Version", false, false, true},
    };
    for (const Case& c : cases) {
        // The rows are computed from the facts alone, with no page, service or clock. The case
        // name is added to every check because all cases share these lines.
        const Rows rows = AgentsComputerGroup::rows(c.facts);
        EXPECT_EQ(rows.status, c.status) << c.name;
        EXPECT_EQ(rows.statusText, c.statusText) << c.name;
        EXPECT_EQ(rows.version, c.version) << c.name;
        EXPECT_EQ(rows.versionLabel, c.versionLabel) << c.name;
        EXPECT_EQ(rows.updatePrimary, c.primary) << c.name;
        EXPECT_EQ(rows.updateDisabled, c.updateDisabled) << c.name;
        EXPECT_EQ(rows.recoverDisabled, c.recoverDisabled) << c.name;
    }
}

// From loosest to strictest the order is Always, Ask, Never, and every option looser than the
// ceiling is refused. A ceiling of Ask refuses Always; a ceiling of Never refuses Always and Ask.
// Never itself is not refused in any case. The second argument says that the limit is still
// unknown.
TEST(SettingsComputerRows, OptionsLooserThanTheCeilingAreRefused)
{
    using P = LocalToolPermission;
    using L = QList<P>;
    // No ceiling and nothing left to wait for: all options are open, the same as with a ceiling of
    // Always.
    EXPECT_EQ(YourComputerGroup::refused(std::nullopt, false), L{});
    EXPECT_EQ(YourComputerGroup::refused(P::Always, false), L{});
    EXPECT_EQ(YourComputerGroup::refused(P::Ask, false), L{P::Always});
    EXPECT_EQ(YourComputerGroup::refused(P::Never, false), (L{P::Always, P::Ask}));
    // Until the team's limit is known, always stays off.
    EXPECT_EQ(YourComputerGroup::refused(std::nullopt, true), L{P::Always});
    // Both reasons refuse Always here, yet it is listed once, and the order stays loosest first.
    EXPECT_EQ(YourComputerGroup::refused(P::Never, true), (L{P::Always, P::Ask}));
}

// Adds local permissions and a signed-in account to the shared computer fixture. The defaults set
// here describe a user without a team limit; a test that wants another answer replaces it before
// it calls page().
class SettingsComputerPageTest : public ComputerAround {
protected:
    // Shared with the permission object below, so a test can record an approval here and see the
    // page's Forget button clear it. It must be declared first, because the next member is
    // initialized with it. Both keep their files in the harness's directory.
    std::shared_ptr<LocalToolApprovals> approvals = std::make_shared<LocalToolApprovals>(h.dir.filePath(".pelmar"));
    DesktopLocalPermission local{LocalToolSettings(h.dir.filePath("local.conf")), approvals};

    void SetUp() override
    {
        // The base has to be set up first, as the lines after it already use the service and the
        // backend.
        ComputerAround::SetUp();
        h.service().setAccount(Account{"Ann", "ann@example.com", std::nullopt, QStringLiteral("u1")});
        backend->setFallback("rpc:getHostSettings", {JSON::object({{"webauthnProxyEnabled", false}})});
        // An empty object carries no ceiling, so unless a test says otherwise no option is refused
        // once this has been read.
        team(JSON::object({}));
        h.advance(0ms);
    }

    void team(JSON answer) { backend->setFallback("dashboard:GetTeamAdminSettingsOrEmptyIfNotInTeam", {answer}); }

    // The page is given the address of the fixture's local permissions, so it must not outlive the
    // fixture. Held in a local of the test body, it is destroyed in time.
    std::unique_ptr<SettingsComputerPage> page()
    {
        auto made = std::make_unique<SettingsComputerPage>(
            SettingsComputerPage::Parts{h.context->store(), h.context->theme(), h.context->window(),
                                        h.context->settings(), h.context->services()},
            SettingsComputerPage::Setup{&local});
        made->resize(700, 700);
        made->show();
        // Gives the reads begun by the page three seconds to finish, so tests start from a settled
        // page. A call that a test holds stays open through this.
        for (int i = 0; i < 3; ++i)
            h.advance(1s);
        return made;
    }

    // Returns one flag per entry in menu order, which for the execution menu is Always, Ask,
    // Never: {false, true, true} means that only Always is off.
    static QList<bool> enabledEntries(SettingsMenu* menu)
    {
        // Built without a parent, so nothing else deletes the menu and it has to be owned here.
        std::unique_ptr<QMenu> built(menu->buildMenu(nullptr));
        QList<bool> enabled;
        for (QAction* action : built->actions())
            enabled.append(action->isEnabled());
        return enabled;
    }
};

// Walks one open page through up to date, offered, queued and offered again. At each stage only
// the text or pill that belongs to it may show.
TEST_F(SettingsComputerPageTest, TheVersionRowOffersQueuesAndCancelsAnUpdate)
{
    select("a1");
    status("a1", {{"imageUpdateAvailable", false}});
    auto computer = page();
    AgentsComputerGroup* agents = computer->agentsGroup();
    EXPECT_EQ(agents->versionLine()->label(), "Version");
    EXPECT_TRUE(agents->versionText()->isVisible());
    EXPECT_EQ(agents->versionText()->text(), "Up to date");
    EXPECT_FALSE(agents->updatePill()->isVisible());
    EXPECT_FALSE(agents->cancelPill()->isVisible());

    status("a1", {{"imageUpdateAvailable", true}});
    EXPECT_EQ(agents->versionLine()->label(), "A new version is available");
    ASSERT_TRUE(agents->updatePill()->isVisible());
    EXPECT_TRUE(agents->updatePill()->isPrimary());
    EXPECT_TRUE(agents->updatePill()->isEnabled());
    QTest::mouseClick(agents->updatePill(), Qt::LeftButton);
    // The click only leaves a question with the window; it doesn't start or queue an update. That
    // is why the queue is filled directly below.
    EXPECT_EQ(window().computerAsk(), (ComputerAsk{ComputerAsk::Kind::update, false}));

    // Queued: "Cancel" stands there although a new version is out.
    h.computers().rebuild().queueUpdate();
    h.advance(0ms);
    EXPECT_EQ(agents->versionLine()->label(), "Update queued");
    ASSERT_TRUE(agents->cancelPill()->isVisible());
    EXPECT_FALSE(agents->updatePill()->isVisible());
    QTest::mouseClick(agents->cancelPill(), Qt::LeftButton);
    h.advance(0ms);
    // Cancelling empties the queue but the newer image is still there, so the row goes back to the
    // offer and not to "Up to date".
    EXPECT_FALSE(h.computers().rebuild().isUpdateQueued());
    EXPECT_EQ(agents->versionLine()->label(), "A new version is available");
    EXPECT_TRUE(agents->updatePill()->isVisible());
}

// The recover row can be used only while no rebuild runs and the current chat has a computer of
// its own. The same group pointer is used throughout, so the page has to update its rows in place.
TEST_F(SettingsComputerPageTest, RecoveryAsksAndStandsDownWhenItCannotRun)
{
    select("a1");
    h.service().apply(BackendEvent::Connection{true});
    h.advance(0ms);
    auto computer = page();
    AgentsComputerGroup* agents = computer->agentsGroup();
    EXPECT_EQ(agents->statusLabel()->text(), "Connected");
    EXPECT_FALSE(agents->statusSpinner()->isVisible());
    EXPECT_FALSE(agents->recoverRow()->isDisabled());
    EXPECT_EQ(agents->recoverRow()->title(), "Recover Pelmar's Computer");
    QTest::mouseClick(agents->recoverRow(), Qt::LeftButton);
    EXPECT_EQ(window().computerAsk(), (ComputerAsk{ComputerAsk::Kind::recover, false}));
    // Cleared so that each key press below has to raise the question anew instead of finding the
    // one left by the click.
    window().setComputerAsk(std::nullopt);
    // By keys as by a click: Return and Space ask the same.
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Space}) {
        QTest::keyClick(agents->recoverRow(), key);
        EXPECT_EQ(window().computerAsk(), (ComputerAsk{ComputerAsk::Kind::recover, false}));
        window().setComputerAsk(std::nullopt);
    }

    // The connection drops: the driver recovers by itself.
    h.service().apply(BackendEvent::Connection{false});
    // The driver doesn't lock at once when the connection drops; after three seconds it must hold
    // the reconnecting lock.
    h.advance(3s);
    ASSERT_EQ(h.computers().rebuild().lock().kind, Kind::reconnecting);
    EXPECT_EQ(agents->statusLabel()->text(), "Recovering Pelmar's Computer");
    EXPECT_TRUE(agents->statusSpinner()->isVisible());
    EXPECT_TRUE(agents->recoverRow()->isDisabled());
    // The question was cleared at the end of the key loop, so anything found now could only come
    // from this click on the disabled row.
    QTest::mouseClick(agents->recoverRow(), Qt::LeftButton);
    EXPECT_FALSE(window().computerAsk());

    h.service().apply(BackendEvent::Connection{true});
    // Time for the driver to notice the connection and release its lock; the row is free again
    // only when no lock kind is left.
    for (int i = 0; i < 5; ++i)
        h.advance(1s);
    ASSERT_FALSE(h.computers().rebuild().lock().kind);
    EXPECT_FALSE(agents->recoverRow()->isDisabled());

    // A group chat has no computer of its own to recover.
    select("g1");
    EXPECT_TRUE(agents->recoverRow()->isDisabled());
}

// The limit is enforced twice: the menu disables the entry, and a pick that arrives anyway is
// dropped before a request is made. Both are checked, first with the limit unknown and then with a
// ceiling of Ask.
TEST_F(SettingsComputerPageTest, AlwaysStaysOffUntilTheTeamIsReadAndAboveTheCeiling)
{
    // While the team's settings are being read, always cannot be picked.
    auto read = backend->hold("dashboard:GetTeamAdminSettingsOrEmptyIfNotInTeam");
    auto computer = page();
    YourComputerGroup* yours = computer->yourGroup();
    SettingsMenu* menu = yours->accessMenu();
    EXPECT_EQ(menu->label(), "Execution on Local Computer");
    EXPECT_EQ(enabledEntries(menu), (QList<bool>{false, true, true}));
    EXPECT_FALSE(menu->detailShown());
    // Counted before the pick, because the page may have written settings already; only the
    // difference matters.
    const int writes = backend->count("rpc:setHostSettings");
    yours->pick(LocalToolPermission::Always);
    h.advance(1s);
    EXPECT_EQ(backend->count("rpc:setHostSettings"), writes);

    // The team allows at most ask.
    read->answer(JSON::object({{"localToolControls", JSON::object({{"permissionCeiling", 2}})}}));
    for (int i = 0; i < 3; ++i)
        h.advance(1s);
    EXPECT_EQ(menu->detail(), "Your team's admin allows at most \"Ask every time\"");
    EXPECT_EQ(enabledEntries(menu), (QList<bool>{false, true, true}));
    const QVariant before = menu->value();
    // Raises the signal directly, past the disabled entry, so the refusal must happen behind the
    // menu too. The menu then has to show its old value, not the refused one.
    Q_EMIT menu->picked(QStringLiteral("always"));
    h.advance(1s);
    EXPECT_EQ(backend->count("rpc:setHostSettings"), writes);
    EXPECT_EQ(menu->value(), before);
    EXPECT_EQ(computer->model().permission(), LocalToolPermission::Ask);

    // Never is within the limit: it is sent, and the menu holds while it is.
    backend->setFallback("rpc:getHostSettings", {JSON::object({{"localToolPermission", "never"}})});
    // The read fallback was switched to "never" just before, so a read that follows the write
    // agrees with the choice instead of undoing it. Holding the write makes the pending state
    // visible.
    auto write = backend->hold("rpc:setHostSettings");
    Q_EMIT menu->picked(QStringLiteral("never"));
    h.advance(0ms);
    EXPECT_TRUE(computer->model().permissionPending());
    // popUp() reports false while the write is open, so a second choice can't overtake the first.
    EXPECT_FALSE(menu->popUp());
    write->answer(JSON(JSON::Object()));
    for (int i = 0; i < 3; ++i)
        h.advance(1s);
    EXPECT_FALSE(computer->model().permissionPending());
    EXPECT_EQ(backend->lastArgs("rpc:setHostSettings"), JSON::object({{"localToolPermission", "never"}}));
    EXPECT_EQ(menu->value().toString(), "never");
}

// The local setting changes at once and the write to the service follows. Until that write is
// settled the switch is disabled and further changes are ignored, so two flips can't reach the
// service in the wrong order.
TEST_F(SettingsComputerPageTest, TheKeySwitchIgnoresASecondFlipWhileTheFirstIsSent)
{
    auto computer = page();
    SettingsSwitch* keys = computer->yourGroup()->keysSwitch();
    EXPECT_EQ(keys->label(), "Use hardware security keys");
    // On although SetUp answers webauthnProxyEnabled with false: the switch shows the local
    // setting, which nobody has turned off yet.
    EXPECT_TRUE(keys->isOn()) << "on unless turned off";

    auto write = backend->hold("rpc:setHostSettings");
    // Taken before the first flip, so the count below may be exactly one higher: the first flip
    // writes and the two later attempts don't.
    const int writes = backend->count("rpc:setHostSettings");
    QTest::mouseClick(keys->toggle(), Qt::LeftButton);
    h.advance(0ms);
    EXPECT_FALSE(GeneralSettingsModel::webauthnProxyEnabled(h.settings));
    EXPECT_FALSE(keys->isOn());
    EXPECT_TRUE(keys->isDisabled());
    EXPECT_TRUE(computer->yourGroup()->keysPending());

    // The second flip, by click or by any other way, changes nothing.
    QTest::mouseClick(keys->toggle(), Qt::LeftButton);
    // Goes past the disabled widget and asks the group itself, which must refuse while a change is
    // pending.
    computer->yourGroup()->setSecurityKeys(true);
    h.advance(0ms);
    EXPECT_FALSE(GeneralSettingsModel::webauthnProxyEnabled(h.settings));
    EXPECT_FALSE(keys->isOn());
    EXPECT_EQ(backend->count("rpc:setHostSettings"), writes + 1);
    EXPECT_EQ(backend->lastArgs("rpc:setHostSettings"), JSON::object({{"webauthnProxyEnabled", false}}));

    // The service never confirms: the local value stands, the switch frees.
    write->fail(std::runtime_error("down"));
    // The write gets twenty seconds to be given up. Afterwards the pending state must be over, but
    // the failure doesn't roll back the value: the switch stays off, as the user left it.
    for (int i = 0; i < 20; ++i)
        h.advance(1s);
    EXPECT_FALSE(computer->yourGroup()->keysPending());
    EXPECT_FALSE(keys->isDisabled());
    EXPECT_FALSE(keys->isOn());
    EXPECT_FALSE(GeneralSettingsModel::webauthnProxyEnabled(h.settings));
}

// The footer under the group depends on the notice's optional text: with a text it shows exactly
// that line, with none it is hidden.
TEST_F(SettingsComputerPageTest, YourComputerSaysWhatCommandsHereRunWithout)
{
    const QString line = QStringLiteral("Commands run without a network: slirp4netns is not installed (package slirp4netns).");
    local.setSandboxNotice([line] { return ShellSandbox::Notice{true, line}; }, [] {});
    auto computer = page();
    SettingsGroup* group = computer->yourGroup()->group();
    EXPECT_TRUE(group->footerShown());
    EXPECT_EQ(group->footerLabel()->text(), line);
    // The whole sandbox: nothing to say.
    local.setSandboxNotice([] { return ShellSandbox::Notice{true, std::nullopt}; }, [] {});
    // A second page is built after the notice has changed, so this checks what a page shows on
    // opening, not whether an open one follows the change.
    auto whole = page();
    EXPECT_FALSE(whole->yourGroup()->group()->footerShown());
}

// Forget can be pressed even with nothing stored, and ends the same way. A used button stays
// disabled, so each round needs a page of its own.
TEST_F(SettingsComputerPageTest, ForgetEndsForgottenWhetherOrNotAnythingWasStored)
{
    for (const bool stored : {false, true}) {
        if (stored) {
            approvals->record(LocalToolApproval{"x1", "run-command", "ls", std::nullopt});
            // Makes sure there is something to forget; otherwise the empty list at the end would
            // prove nothing in this round.
            ASSERT_EQ(approvals->active().size(), 1);
        }
        auto computer = page();
        SettingsPill* forget = computer->yourGroup()->forgetPill();
        EXPECT_EQ(forget->text(), "Forget");
        ASSERT_TRUE(forget->isEnabled());
        QTest::mouseClick(forget, Qt::LeftButton);
        // Checked straight after the click with no advance in between: the approvals are cleared
        // and the button changes within the click itself.
        EXPECT_EQ(forget->text(), "Forgotten") << stored;
        EXPECT_FALSE(forget->isEnabled()) << stored;
        EXPECT_TRUE(approvals->active().isEmpty());
    }
}

} // namespace pelmar::test

namespace pelmar::test {

// In the narrow column of a 520 px window the execution menu gives way,
// its face cut short with an ellipsis, and stays inside its line rather than
// pushing the card past the page's edge.
TEST_F(SettingsComputerPageTest, TheExecutionMenuGivesWayInANarrowColumn)
{
    select("a1");
    auto computer = page();
    auto* menu = computer->findChild<SettingsMenu*>();
    ASSERT_TRUE(menu);
    const QString face = menu->faceText();
    ASSERT_FALSE(face.isEmpty());
    const int column = 206;
    // A layout doesn't shrink a widget below its minimum hint, so a hint wider than 206 would push
    // the card out however the face is drawn.
    EXPECT_LE(menu->minimumSizeHint().width(), column);
    // The parent is narrowed first, so the menu is not left wider than the line that holds it.
    menu->parentWidget()->resize(column, menu->parentWidget()->height());
    menu->resize(column, menu->height());
    h.advance(0ms);
    const QRect button = menu->button()->geometry();
    // QRect::right() is the last pixel inside, left plus width minus one. In a menu 206 wide that
    // may be at most 205.
    EXPECT_LE(button.right(), menu->width() - 1) << "the menu's face inside its line";
    // Narrower than its own size hint means the face really had to give way. Without this the test
    // would also pass with a text that fits anyway.
    EXPECT_LT(button.width(), menu->button()->sizeHint().width()) << "the face cut short";
    EXPECT_EQ(menu->faceText(), face) << "the value itself unchanged";
}

} // namespace pelmar::test

namespace pelmar::test {

// Whatever the status line says, from "Connected" to the long name of a
// recovery under way, it keeps inside the narrow column of a 520 px window:
// the status wraps rather than running past the card or over the line's
// own name, beside it or under it.
TEST_F(SettingsComputerPageTest, TheStatusLineKeepsInsideANarrowColumnWhateverItSays)
{
    select("a1");
    auto computer = page();
    AgentsComputerGroup* agents = computer->agentsGroup();
    SettingsLine* line = agents->statusLine();
    QLabel* status = agents->statusLabel();
    // Sizes the line to the column and checks where the status ends up. It reads whatever the
    // label says at the time, so the state has to be set before each call; the name passed in only
    // marks the failure messages.
    const auto fits = [&](const char* state, int column = 206) {
        EXPECT_LE(line->minimumSizeHint().width(), column) << state << ": the line may be as narrow";
        line->resize(column, line->height());
        // The width is set first and the height taken from it, because a wrapped status needs more
        // height the narrower it gets. With too little height the check for hidden lines would
        // fail for the wrong reason.
        line->resize(column, line->hasHeightForWidth() ? line->heightForWidth(column) : line->sizeHint().height());
        // Places the children now; otherwise the layout would wait for an event and the geometry
        // read below would be the old one.
        line->layout()->activate();
        // The status may sit deeper inside the line, so its corner is mapped into the line's
        // coordinates. Those are the ones the name's geometry uses, as it is a direct child.
        const QRect text(status->mapTo(line, QPoint()), status->size());
        EXPECT_LE(text.right(), line->width() - 1) << state << ": the status inside its line";
        EXPECT_GE(status->width(), status->minimumSizeHint().width()) << state << ": no word of it cut";
        if (status->hasHeightForWidth()) {
            EXPECT_GE(status->height(), status->heightForWidth(status->width())) << state << ": every line of it shown";
        }
        QLabel* name = nullptr;
        // The line's name is found by its exact text, so "Recovering Pelmar's Computer" in the
        // status can't be taken for it.
        for (QLabel* label : line->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
            if (label->text() == u"Pelmar's Computer")
                name = label;
        ASSERT_TRUE(name) << state;
        EXPECT_FALSE(name->geometry().intersects(text)) << state << ": clear of the line's name";
    };

    // No connection event has been applied yet, so the page starts in the connecting state.
    ASSERT_EQ(status->text(), "Connecting…");
    fits("connecting");

    h.service().apply(BackendEvent::Connection{true});
    h.advance(0ms);
    ASSERT_EQ(status->text(), "Connected");
    fits("connected");

    h.service().apply(BackendEvent::Connection{false});
    h.advance(3s);
    ASSERT_EQ(status->text(), "Recovering Pelmar's Computer");
    fits("recovering");
    // The longest text doesn't fit beside the name in 206 pixels, so the line stacks the two. At
    // 600 it must return to one row, which shows that stacking follows the current width and isn't
    // kept once chosen.
    EXPECT_TRUE(line->stacked()) << "under the name in the narrow column";
    fits("recovering, wide", 600);
    EXPECT_FALSE(line->stacked()) << "beside the name again with room";
}

} // namespace pelmar::test
