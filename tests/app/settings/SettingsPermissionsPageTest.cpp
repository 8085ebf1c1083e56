/*
 * Drives the permissions settings page with clicks and keystrokes against a fake backend, checking
 * both what the widgets show and what gets written. Rules go in as the canned answer to
 * rpc:getHostSettings, so a test calls serve() before page(), which builds, shows and settles the
 * page. Writes come back out through sent(), which decodes the latest rpc:setHostSettings
 * arguments. The tests advance the harness clock themselves, mostly through settle(), so a write
 * that is held or failed can be inspected at a chosen moment.
 */
#include "app/settings/private/SettingsPermissionsPage.h"

#include "../AppHarness.h"
#include "app/kit/SettingsBlocks.h"
#include "app/state/GeneralSettingsModel.h"
#include "app/ui/Spinner.h"
#include "app/ui/Theme.h"
#include "core/localexec/LocalToolApprovals.h"
#include "core/localexec/LocalToolSettings.h"
#include "core/store/ServiceLink.h"
#include "desktop/DesktopLocalPermission.h"
#include "support/FakeBackend.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace pelmar::test {

namespace {

using Behavior = AutoReviewInstructions::Behavior;

JSON permissionsPageList(const QStringList& texts)
{
    JSON::Array array;
    for (const QString& text : texts)
        array.append(JSON(text));
    return JSON(array);
}

// Builds the answer to a settings read. The rules the page titles "Ask first" travel under the key
// blockInstructions, so the ask list goes there; isEnabled is the state of the Auto-review switch.
JSON permissionsPageSettings(const QStringList& allow, const QStringList& ask, bool enabled = true)
{
    return JSON::object({{"autoReviewInstructions",
                          JSON::object({{"isEnabled", enabled},
                                        {"allowInstructions", permissionsPageList(allow)},
                                        {"blockInstructions", permissionsPageList(ask)}})}});
}

// Counts from 1: the stem "ask" and a count of 3 give "ask 1", "ask 2" and "ask 3". The texts have
// to differ, because a list refuses a rule it already holds.
QStringList permissionsPageNumbered(const QString& stem, int count)
{
    QStringList texts;
    for (int i = 1; i <= count; ++i)
        texts.append(QStringLiteral("%1 %2").arg(stem).arg(i));
    return texts;
}

} // namespace

// Members are built in the order written and destroyed in reverse. The approvals and local take
// paths inside h.dir, local also shares approvals, and the backend is given a pointer to h.time,
// so h has to stay first.
class SettingsPermissionsPageTest : public ::testing::Test {
protected:
    AppHarness h{false};
    std::shared_ptr<LocalToolApprovals> approvals = std::make_shared<LocalToolApprovals>(h.dir.filePath(".pelmar"));
    DesktopLocalPermission local{LocalToolSettings(h.dir.filePath("local.conf")), approvals};
    std::shared_ptr<FakeBackend> backend = std::make_shared<FakeBackend>(&h.time);

    // Connects and sets the account before a page exists, so a page built by a test finds both in
    // place.
    void SetUp() override
    {
        run(h.service().connect(backend));
        h.service().setAccount(Account{"Ann", "ann@example.com", std::nullopt, QStringLiteral("u1")});
        h.advance(0ms);
    }
    void TearDown() override { backend.reset(); }

    // Sets the standing answer for reads. A later call replaces that answer but does not change an
    // open page by itself; the page has to read again first.
    void serve(const QStringList& allow, const QStringList& ask, bool enabled = true)
    {
        backend->setFallback("rpc:getHostSettings", {permissionsPageSettings(allow, ask, enabled)});
    }
    // Takes three steps of one second instead of one jump of three, which gives work started in
    // one step a later step to finish in.
    void settle()
    {
        for (int i = 0; i < 3; ++i)
            h.advance(1s);
    }
    // The page gets a pointer to the fixture's local, so it must not outlive the fixture; the
    // tests hold it in a local variable. It is shown because isVisible() on a child is false while
    // its window is hidden.
    std::unique_ptr<SettingsPermissionsPage> page()
    {
        SettingsPermissionsPage::Setup setup;
        setup.local = &local;
        auto made = std::make_unique<SettingsPermissionsPage>(h.context->theme(), h.context->store(), h.service(),
                                                              h.context->services(), setup);
        made->resize(640, 1400);
        made->show();
        settle();
        return made;
    }
    // The rules the latest write sent.
    AutoReviewInstructions sent() const
    {
        // The arguments are there even for a write that failed. If they are no object or lack the
        // key, decodeRaw gets an empty optional.
        const JSON args = backend->lastArgs("rpc:setHostSettings");
        const JSON* value = args.objectPtr() ? args.find(QStringLiteral("autoReviewInstructions")) : nullptr;
        return AutoReviewInstructions::decodeRaw(value ? std::optional<JSON>(*value) : std::nullopt);
    }
};

TEST_F(SettingsPermissionsPageTest, ListsShowTheirRulesDividersAndLimit)
{
    serve(permissionsPageNumbered("read file", 20), {});
    auto permissions = page();
    // Stops the test if nothing was loaded, since the list checks below need the rules.
    ASSERT_TRUE(permissions->model().hostRead().loaded);
    EXPECT_TRUE(permissions->autoReview()->isOn());
    EXPECT_FALSE(permissions->autoReview()->isDisabled());
    EXPECT_FALSE(permissions->switchGroup()->footerShown());
    EXPECT_EQ(permissions->autoReview()->label(), "Auto-review");

    RuleList* allow = permissions->allowList();
    RuleList* ask = permissions->askList();
    ASSERT_TRUE(allow->isVisible());
    EXPECT_EQ(allow->group()->titleLabel()->text(), "Allow automatically");
    EXPECT_EQ(allow->group()->footerLabel()->text(), "Pelmar does these without asking you.");
    EXPECT_EQ(ask->group()->titleLabel()->text(), "Ask first");
    EXPECT_EQ(ask->group()->footerLabel()->text(),
              "Pelmar asks you before doing these. When two rules disagree, it asks.");

    // Twenty allow rules: only the first without a divider, and the add row
    // gives way to the note.
    ASSERT_EQ(allow->lines().size(), 20);
    // The texts count from 1 and the lines from 0, so index 0 holds "read file 1" and index 19
    // holds "read file 20".
    EXPECT_EQ(allow->lines().at(0)->line()->label(), "read file 1");
    EXPECT_FALSE(allow->lines().at(0)->divided());
    EXPECT_TRUE(allow->lines().at(1)->divided());
    EXPECT_TRUE(allow->lines().at(19)->divided());
    NewRuleLine* allowAdd = allow->addLine();
    // The add row counts as one more row: behind twenty rules it gets a divider, even though it
    // now shows the note instead of a field.
    EXPECT_TRUE(allowAdd->divided());
    EXPECT_TRUE(allowAdd->limitNote()->isVisible());
    EXPECT_EQ(allowAdd->limitNote()->text(), "max 20 rules");
    EXPECT_FALSE(allowAdd->field()->isVisible());
    EXPECT_FALSE(allowAdd->addPill()->isVisible());
    // At the limit the plus fades to ink at 0.4. In the ask list, which has room, it keeps the
    // action colour.
    EXPECT_EQ(allowAdd->plusColour(), h.context->theme().look().ink(0.4));

    // An empty list shows only its add row, without a divider.
    EXPECT_TRUE(ask->lines().isEmpty());
    NewRuleLine* askAdd = ask->addLine();
    EXPECT_FALSE(askAdd->divided());
    EXPECT_FALSE(askAdd->limitNote()->isVisible());
    EXPECT_TRUE(askAdd->field()->isVisible());
    EXPECT_TRUE(askAdd->addPill()->isVisible());
    EXPECT_EQ(askAdd->field()->editor()->placeholderText(), "e.g. reply to emails for me");
    EXPECT_EQ(askAdd->field()->editor()->accessibleName(), "Add Rule");
    EXPECT_EQ(askAdd->plusColour(), h.context->theme().look().action());

    // The icons show only under the pointer.
    RuleLine* first = allow->lines().first();
    EXPECT_TRUE(first->editIcon()->isVeiled());
    EXPECT_TRUE(first->deleteIcon()->isVeiled());
    // Enter and Leave are sent by hand, so the result does not depend on where the real pointer
    // is. sendEvent delivers before it returns, so the icons can be checked right after it.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(first, &enter);
    EXPECT_FALSE(first->editIcon()->isVeiled());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(first, &leave);
    EXPECT_TRUE(first->deleteIcon()->isVeiled());
}

TEST_F(SettingsPermissionsPageTest, DraftsAddOnlyWhatTheListCanTake)
{
    serve({"read my calendar"}, {"send email"});
    auto permissions = page();
    NewRuleLine* allowAdd = permissions->allowList()->addLine();
    NewRuleLine* askAdd = permissions->askList()->addLine();
    EXPECT_FALSE(allowAdd->addPill()->isEnabled()) << "an empty draft";

    // Spaces and line breaks: "Add" stays off and Return sends nothing.
    allowAdd->field()->editor()->setFocus();
    QTest::keyClicks(allowAdd->field()->editor(), "   ");
    QTest::keyClick(allowAdd->field()->editor(), Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(allowAdd->field()->editor(), "  ");
    // The model keeps the draft exactly as typed: three spaces, the line break from Shift+Return,
    // two more spaces. Blankness decides whether it can be added, not what is stored.
    EXPECT_EQ(permissions->model().draft(Behavior::Allow), "   \n  ");
    EXPECT_FALSE(allowAdd->addPill()->isEnabled());
    QTest::keyClick(allowAdd->field()->editor(), Qt::Key_Return);
    settle();
    // The clock has moved on by now, so a write started by Return would have been counted.
    EXPECT_EQ(backend->count("rpc:setHostSettings"), 0);

    // A rule of the same list is refused; the other list's is accepted.
    allowAdd->field()->setText(QString());
    // The spaces around the text do not make it a new rule: it still matches "read my calendar" in
    // the allow list.
    QTest::keyClicks(allowAdd->field()->editor(), " read my calendar ");
    EXPECT_FALSE(allowAdd->addPill()->isEnabled());
    askAdd->field()->editor()->setFocus();
    QTest::keyClicks(askAdd->field()->editor(), "read my calendar");
    EXPECT_TRUE(askAdd->addPill()->isEnabled());

    // Adding: the spinner beside each draft while the write runs, then the
    // rule and an empty field; the other draft stays.
    const auto write = backend->hold("rpc:setHostSettings");
    // The write was put on hold before this click, so it stays unanswered until write->answer()
    // and the state in between can be checked.
    QTest::mouseClick(askAdd->addPill(), Qt::LeftButton);
    EXPECT_TRUE(askAdd->spinner()->isVisible());
    EXPECT_FALSE(askAdd->addPill()->isEnabled());
    // The switch travels in the same value as the rules, and a running write locks it too.
    EXPECT_TRUE(permissions->autoReview()->isDisabled());
    write->answer(JSON(JSON::Object()));
    settle();
    // A write carries both lists, not just the change: the new rule goes to the end of ask, and
    // allow is sent along as it was.
    EXPECT_EQ(sent().ask, (QStringList{"send email", "read my calendar"}));
    EXPECT_EQ(sent().allow, QStringList{"read my calendar"});
    // The canned read still has one ask rule, so the second line comes from the accepted write and
    // not from a new read.
    ASSERT_EQ(permissions->askList()->lines().size(), 2);
    EXPECT_EQ(permissions->askList()->lines().at(1)->line()->label(), "read my calendar");
    EXPECT_TRUE(askAdd->field()->text().isEmpty());
    EXPECT_FALSE(askAdd->spinner()->isVisible());
    // An add in the ask list neither sends nor trims the allow draft.
    EXPECT_EQ(allowAdd->field()->text(), " read my calendar ");

    // A failed write keeps the draft; Return then adds it.
    backend->fail("rpc:setHostSettings", std::runtime_error("down"));
    askAdd->field()->setText(QString());
    QTest::keyClicks(askAdd->field()->editor(), "book flights");
    // The failure set above covers one write. This Return uses it up, and the Enter further down
    // gets through with the same draft.
    QTest::keyClick(askAdd->field()->editor(), Qt::Key_Return);
    settle();
    EXPECT_EQ(askAdd->field()->text(), "book flights");
    EXPECT_EQ(permissions->askList()->lines().size(), 2);
    // Key_Enter is the key on the number pad, which has to add a rule just as Return does.
    QTest::keyClick(askAdd->field()->editor(), Qt::Key_Enter);
    settle();
    EXPECT_EQ(permissions->askList()->lines().size(), 3);
    EXPECT_TRUE(askAdd->field()->text().isEmpty());

    // An open edit in one list holds the other list's "Add" too, until it
    // closes.
    backend->setFallback("rpc:setHostSettings", {JSON(JSON::Object())});
    QTest::keyClicks(askAdd->field()->editor(), "pay invoices");
    // Makes sure the draft could be added before the edit opens, so that the disabled pill below
    // can be put down to the edit.
    ASSERT_TRUE(askAdd->addPill()->isEnabled());
    RuleLine* allowRule = permissions->allowList()->lines().first();
    QTest::mouseClick(allowRule->editIcon(), Qt::LeftButton);
    ASSERT_TRUE(allowRule->isEditing());
    EXPECT_FALSE(askAdd->addPill()->isEnabled());
    // Return has to obey the same hold as the pill, or the keyboard would add a fourth rule.
    QTest::keyClick(askAdd->field()->editor(), Qt::Key_Return);
    settle();
    EXPECT_EQ(permissions->askList()->lines().size(), 3);
    QTest::mouseClick(allowRule->cancelPill(), Qt::LeftButton);
    EXPECT_TRUE(askAdd->addPill()->isEnabled());
}

TEST_F(SettingsPermissionsPageTest, PastedTextKeepsTheFirstThousandCharacters)
{
    serve({"read my calendar"}, {});
    auto permissions = page();
    QString long1500;
    // The letters run from a to z over and over, so the two ends of the text differ. The first
    // thousand characters start with "a", while the last thousand would start at index 500, which
    // is "g" (500 % 26 = 6).
    for (int i = 0; i < 1500; ++i)
        long1500.append(QChar(u'a' + i % 26));

    NewRuleLine* allowAdd = permissions->allowList()->addLine();
    QApplication::clipboard()->setText(long1500);
    // Checks that the platform's clipboard took the text, as the pastes below depend on it.
    ASSERT_EQ(QApplication::clipboard()->text(), long1500);
    allowAdd->field()->editor()->paste();
    EXPECT_EQ(allowAdd->field()->text(), long1500.left(1000));
    // The cut has to reach the model as well, or the stored draft would differ from the text on
    // screen.
    EXPECT_EQ(permissions->model().draft(Behavior::Allow), long1500.left(1000));
    EXPECT_EQ(allowAdd->field()->visibleLines(), 4);
    // Typing at the limit adds nothing.
    QTest::keyClicks(allowAdd->field()->editor(), "zz");
    EXPECT_EQ(allowAdd->field()->text().size(), 1000);

    RuleLine* rule = permissions->allowList()->lines().first();
    QTest::mouseClick(rule->editIcon(), Qt::LeftButton);
    ASSERT_TRUE(rule->isEditing());
    // With everything selected the paste replaces "read my calendar". Those 16 characters must not
    // count against the limit, or just 984 of the pasted ones would fit.
    rule->field()->editor()->selectAll();
    rule->field()->editor()->paste();
    EXPECT_EQ(rule->field()->text(), long1500.left(1000));
    EXPECT_EQ(permissions->model().editing()->text, long1500.left(1000));
}

TEST_F(SettingsPermissionsPageTest, OneEditAtATime)
{
    // Three allow rules leave room in that list, while twenty ask rules fill the other, so moving
    // a rule from allow to ask runs into the limit.
    serve({"read my calendar", "open links", "read files"}, permissionsPageNumbered("ask", 20));
    auto permissions = page();
    const QList<RuleLine*> allow = permissions->allowList()->lines();
    ASSERT_EQ(allow.size(), 3);
    RuleLine* edited = allow.at(2);
    QTest::mouseClick(edited->editIcon(), Qt::LeftButton);
    ASSERT_TRUE(edited->isEditing());
    EXPECT_FALSE(edited->line()->isVisible());
    EXPECT_TRUE(edited->editorView()->isVisible());
    EXPECT_TRUE(edited->divided()) << "the editor keeps the row's divider";
    EXPECT_EQ(edited->field()->text(), "read files");
    EXPECT_EQ(edited->behaviorMenu()->value(), Behavior::Allow);
    EXPECT_FALSE(edited->limitNote()->isVisible());
    EXPECT_TRUE(edited->savePill()->isEnabled()) << "an unchanged edit can be saved";

    // The other pencils and both "Add" are off; the ask list is full anyway.
    for (RuleLine* other : {allow.at(0), allow.at(1)}) {
        // The model holds a single edit, so a second one must not start. Deleting does not need
        // that edit and stays possible.
        EXPECT_FALSE(other->editIcon()->isEnabled());
        EXPECT_TRUE(other->deleteIcon()->isEnabled());
    }
    NewRuleLine* allowAdd = permissions->allowList()->addLine();
    allowAdd->field()->editor()->setFocus();
    // This draft stays in the field until the edit is saved, when its pill is checked again.
    QTest::keyClicks(allowAdd->field()->editor(), "new rule");
    EXPECT_FALSE(allowAdd->addPill()->isEnabled());

    // Moving into the full ask list: the note in the information colour and
    // "Save Rule" off; back again, both undone.
    std::unique_ptr<QMenu> menu(edited->behaviorMenu()->buildMenu(nullptr));
    // buildMenu() gets no parent here, so the test owns the menu and frees it. The menu is not
    // opened; trigger() runs an action directly.
    ASSERT_EQ(menu->actions().size(), 2);
    EXPECT_EQ(menu->actions().at(0)->text(), "Allow automatically");
    EXPECT_TRUE(menu->actions().at(0)->isChecked());
    menu->actions().at(1)->trigger();
    EXPECT_EQ(edited->behaviorMenu()->value(), Behavior::Ask);
    EXPECT_TRUE(edited->limitNote()->isVisible());
    EXPECT_EQ(edited->limitNote()->text(), "max 20 rules");
    EXPECT_EQ(edited->limitNote()->palette().color(QPalette::WindowText), h.context->theme().look().info());
    // The ask list already has twenty rules, and saving the move would make it twenty-one.
    EXPECT_FALSE(edited->savePill()->isEnabled());
    // A new menu is built for the way back, since the first was made while the value was still
    // Allow.
    std::unique_ptr<QMenu> again(edited->behaviorMenu()->buildMenu(nullptr));
    again->actions().at(0)->trigger();
    EXPECT_FALSE(edited->limitNote()->isVisible());
    EXPECT_TRUE(edited->savePill()->isEnabled());

    // Deleting a rule ahead of the edited one still acts, and the edit
    // follows its rule to its new place.
    QTest::mouseClick(allow.at(0)->deleteIcon(), Qt::LeftButton);
    settle();
    EXPECT_EQ(sent().allow, (QStringList{"open links", "read files"}));
    // The lines are fetched again, because the list taken at the start is a copy and still has
    // three entries.
    const QList<RuleLine*> after = permissions->allowList()->lines();
    ASSERT_EQ(after.size(), 2);
    // The former second row is now first, so it has to lose its divider.
    EXPECT_FALSE(after.at(0)->divided());
    ASSERT_TRUE(after.at(1)->isEditing());
    // The rule moved from index 2 to 1. An edit that kept the old index would point past the end
    // of a list of two.
    EXPECT_EQ(after.at(1)->rule().listIndex, 1);

    // Editing the text and saving closes the editor.
    RuleLine* open = after.at(1);
    open->field()->editor()->selectAll();
    QTest::keyClicks(open->field()->editor(), "read my files");
    // The typed text is in the model before "Save Rule" is clicked.
    EXPECT_EQ(permissions->model().editing()->text, "read my files");
    QTest::mouseClick(open->savePill(), Qt::LeftButton);
    settle();
    // Saving replaces the rule where it stands: it stays second instead of being added anew.
    EXPECT_EQ(sent().allow, (QStringList{"open links", "read my files"}));
    EXPECT_FALSE(permissions->model().editing());
    ASSERT_EQ(permissions->allowList()->lines().size(), 2);
    EXPECT_EQ(permissions->allowList()->lines().at(1)->line()->label(), "read my files");
    EXPECT_TRUE(permissions->allowList()->lines().at(0)->editIcon()->isEnabled());
    EXPECT_TRUE(allowAdd->addPill()->isEnabled()) << "the draft can go now";

    // "Cancel" closes an edit without writing.
    const int writes = backend->count("rpc:setHostSettings");
    RuleLine* second = permissions->allowList()->lines().at(0);
    QTest::mouseClick(second->editIcon(), Qt::LeftButton);
    ASSERT_TRUE(second->isEditing());
    QTest::mouseClick(second->cancelPill(), Qt::LeftButton);
    EXPECT_FALSE(second->isEditing());
    EXPECT_TRUE(second->line()->isVisible());
    // The count was taken before the edit opened, so neither opening nor cancelling may have
    // written anything.
    EXPECT_EQ(backend->count("rpc:setHostSettings"), writes);
}

TEST_F(SettingsPermissionsPageTest, TheSwitchShowsWhatTheServiceKept)
{
    serve({"read my calendar"}, {"send email"});
    auto permissions = page();
    SettingsSwitch* autoReview = permissions->autoReview();

    // A failed switch-off leaves it on, with the lists.
    const auto write = backend->hold("rpc:setHostSettings");
    QTest::mouseClick(autoReview->toggle(), Qt::LeftButton);
    // The switch does not run ahead of the service: the click alone leaves it on, and it changes
    // once the write has been accepted.
    EXPECT_TRUE(autoReview->isOn());
    EXPECT_TRUE(autoReview->isDisabled()) << "while the write runs";
    write->fail(std::runtime_error("down"));
    settle();
    // Still one call after three seconds on the clock, so a failed write is not repeated without
    // another click.
    EXPECT_EQ(backend->count("rpc:setHostSettings"), 1);
    // This is what was asked for, not what was kept: the failed write did carry isEnabled as
    // false.
    EXPECT_FALSE(sent().isEnabled);
    EXPECT_TRUE(autoReview->isOn());
    EXPECT_FALSE(autoReview->isDisabled());
    EXPECT_TRUE(permissions->allowList()->isVisible());

    // A good one hides the lists and keeps them stored.
    QTest::mouseClick(autoReview->toggle(), Qt::LeftButton);
    settle();
    EXPECT_FALSE(autoReview->isOn());
    EXPECT_FALSE(permissions->allowList()->isVisible());
    EXPECT_FALSE(permissions->askList()->isVisible());
    // Switching off sends both lists along with the new state, so no rules are lost while the
    // lists are hidden.
    EXPECT_EQ(sent().allow, QStringList{"read my calendar"});
    EXPECT_EQ(sent().ask, QStringList{"send email"});
    QTest::mouseClick(autoReview->toggle(), Qt::LeftButton);
    settle();
    EXPECT_TRUE(autoReview->isOn());
    EXPECT_TRUE(permissions->askList()->isVisible());
}

TEST_F(SettingsPermissionsPageTest, AFailedReadIsTriedAgainWhenTheConnectionComesUp)
{
    backend->setFallback("rpc:getHostSettings",
                         FakeBackend::Reply{JSON(), std::make_exception_ptr(std::runtime_error("down"))});
    // The connection goes down before the page is built, so that Connection{true} further down is
    // a real change.
    h.service().apply(BackendEvent::Connection{false});
    auto permissions = page();
    EXPECT_TRUE(permissions->model().hostRead().failed);
    EXPECT_TRUE(permissions->switchGroup()->footerShown());
    EXPECT_EQ(permissions->switchGroup()->footerLabel()->text(), "Couldn't load your settings");
    EXPECT_EQ(permissions->switchGroup()->footerLabel()->palette().color(QPalette::WindowText),
              h.context->theme().look().danger());
    EXPECT_TRUE(permissions->autoReview()->isDisabled());
    // allowList() may be null while nothing has been read, hence the test before isVisible().
    EXPECT_FALSE(permissions->allowList() && permissions->allowList()->isVisible());

    // The good answer has to be in place before the connection comes up, because that event sets
    // off the new read.
    serve({"read my calendar"}, {});
    h.service().apply(BackendEvent::Connection{true});
    settle();
    EXPECT_FALSE(permissions->switchGroup()->footerShown());
    EXPECT_FALSE(permissions->autoReview()->isDisabled());
    ASSERT_TRUE(permissions->allowList()->isVisible());
    EXPECT_EQ(permissions->allowList()->lines().size(), 1);

    // Once read, a new connection reads nothing into the page.
    serve({"read my calendar", "open links"}, {});
    h.service().apply(BackendEvent::Connection{false});
    h.service().apply(BackendEvent::Connection{true});
    settle();
    // A new read would have brought two rules, so a single line shows that the page kept what it
    // had.
    EXPECT_EQ(permissions->allowList()->lines().size(), 1);
}

} // namespace pelmar::test
