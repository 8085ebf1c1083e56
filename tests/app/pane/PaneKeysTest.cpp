#include "app/AppHarness.h"

#include "app/kit/NotificationsCard.h"
#include "app/kit/PaneTextArea.h"
#include "app/kit/PaneTopBar.h"
#include "app/pane/PanePage.h"
#include "app/pane/private/AgentPage.h"
#include "app/pane/private/PaneTabs.h"
#include "app/pane/private/ProfileBody.h"
#include "app/routines/RoutineEditorPage.h"
#include "app/routines/RoutinesBody.h"
#include "app/routines/private/TriggerCard.h"
#include "app/shell/ViewParts.h"
#include "app/sidebar/SidebarMenus.h"
#include "app/state/PaneState.h"
#include "app/state/WindowState.h"
#include "app/ui/Theme.h"
#include "core/store/AgentEditing.h"
#include "core/store/ServiceLink.h"
#include "core/wire/JSON.h"
#include "support/EventLoop.h"
#include "support/FakeBackend.h"

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace PaneKeysTests {

using namespace std::chrono_literals;
using namespace pelmar;
using namespace pelmar::test;

// The side pane in a shown, active window on agent "a1", whose one routine
// is enabled, runs on Mondays at nine and has not run yet; driven by keys
// as a person with a screen reader drives it.
class PaneKeys : public ::testing::Test {
protected:
    AppHarness h{false};
    std::shared_ptr<FakeBackend> backend = std::make_shared<FakeBackend>(&h.time);
    std::unique_ptr<QWidget> host;
    PanePage* page = nullptr;
    // A field beside the pane, as the chat's composer is.
    QLineEdit* composer = nullptr;

    void SetUp() override
    {
        h.context->theme().setReduceMotion(true);
        backend->setFallback("listAgents", FakeBackend::Reply{JSON::object(
                                               {{"agents", JSON::array({JSON::object({{"id", "a1"}, {"name", "Ann"}})})}})});
        routines(true);
        run(h.service().connect(backend));
        h.advance(0ms);
        host = std::make_unique<QWidget>();
        page = new PanePage(paneModels(*h.context), host.get());
        composer = new QLineEdit(host.get());
        host->resize(440, 940);
        page->setGeometry(0, 0, 440, 900);
        composer->setGeometry(0, 905, 440, 30);
        host->show();
        QApplication::setActiveWindow(host.get());
        h.context->window().select("a1", h.store());
        h.context->pane().setSection(PaneState::Section::routines);
        h.advance(0ms);
        drainEvents();
    }
    void TearDown() override
    {
        host.reset();
        h.advance(1s);
        backend.reset();
    }

    void routines(bool enabled, JSON::Array runs = {})
    {
        const JSON routine = JSON::object({{"id", "r1"},
                                           {"name", "Monday check"},
                                           {"prompt", "Check the launch."},
                                           {"isEnabled", enabled},
                                           {"trigger", JSON::object({{"type", "cron"}, {"schedule", "0 9 * * 1"}})},
                                           {"runs", JSON(std::move(runs))}});
        backend->setFallback("rpc:getAgentAutomations",
                             FakeBackend::Reply{JSON::object({{"automations", JSON::array({routine})}})});
    }

    void press(int key, Qt::KeyboardModifiers held = Qt::NoModifier)
    {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_TRUE(focus) << "no widget has the keyboard";
        QTest::keyClick(focus, Qt::Key(key), held);
        h.advance(0ms);
        drainEvents();
    }

    AgentPage* agentPage() const { return qobject_cast<AgentPage*>(page->content()); }
    RoutineEditorPage* editor() const { return qobject_cast<RoutineEditorPage*>(page->content()); }
    RoutineRow* row() const
    {
        auto* body = agentPage() ? qobject_cast<RoutinesBody*>(agentPage()->body()) : nullptr;
        return body && !body->rows().isEmpty() ? body->rows().first() : nullptr;
    }
    static QString focusName()
    {
        QWidget* focus = QApplication::focusWidget();
        return focus ? QString::fromLatin1(focus->metaObject()->className()) + u' ' + focus->accessibleName()
                     : QStringLiteral("nothing");
    }
};

// Return and Space on a routine open it with the keyboard on its name;
// back by keys, the keyboard is on the routine's row again. Opened from
// elsewhere, the routine leaves the keyboard where it was.
TEST_F(PaneKeys, ARoutineOpensByReturnOrSpaceOntoItsName)
{
    for (const int key : {Qt::Key_Return, Qt::Key_Space}) {
        ASSERT_TRUE(row());
        row()->setFocus(Qt::TabFocusReason);
        press(key);
        ASSERT_TRUE(editor()) << "key " << key;
        EXPECT_EQ(QApplication::focusWidget(), editor()->body()->nameField()) << focusName().toStdString();
        EXPECT_EQ(editor()->body()->nameField()->text(), "Monday check");

        editor()->topBar()->backButton()->setFocus(Qt::TabFocusReason);
        press(Qt::Key_Space);
        ASSERT_TRUE(agentPage());
        ASSERT_TRUE(row());
        EXPECT_EQ(QApplication::focusWidget(), row()) << focusName().toStdString();
    }

    // A routine another view asks the pane for, while the keyboard is in
    // the composer, leaves it there; asked for by a key (the palette's
    // Return), it takes the keyboard to its name.
    for (const bool byKey : {false, true}) {
        SCOPED_TRACE(byKey ? "by key" : "shown");
        if (editor()) {
            editor()->topBar()->backButton()->setFocus(Qt::TabFocusReason);
            press(Qt::Key_Space);
        }
        ASSERT_TRUE(agentPage());
        composer->setFocus(Qt::TabFocusReason);
        h.context->pane().setRoutineRequest(QStringLiteral("r1"));
        if (byKey)
            h.context->pane().wantKeyboard(PaneState::Section::routines);
        h.advance(0ms);
        drainEvents();
        ASSERT_TRUE(editor());
        EXPECT_EQ(QApplication::focusWidget(), byKey ? static_cast<QWidget*>(editor()->body()->nameField()) : composer)
            << focusName().toStdString();
        EXPECT_FALSE(h.context->pane().keyboardWanted());
    }
}

// "Edit Profile" chosen from the row's menu takes the keyboard from the
// composer to the profile's Name field; the profile shown by a section
// switch from elsewhere leaves it where it was.
TEST_F(PaneKeys, EditProfileTakesTheKeyboardToTheName)
{
    const auto nameEditor = [&]() -> QWidget* {
        auto* profile = agentPage() ? qobject_cast<ProfileBody*>(agentPage()->body()) : nullptr;
        return profile ? profile->nameField()->editor() : nullptr;
    };
    composer->setFocus(Qt::TabFocusReason);
    h.context->pane().setSection(PaneState::Section::profile);
    h.advance(0ms);
    drainEvents();
    ASSERT_TRUE(nameEditor());
    EXPECT_EQ(QApplication::focusWidget(), composer) << focusName().toStdString();

    h.context->pane().setSection(PaneState::Section::routines);
    h.advance(0ms);
    drainEvents();
    SidebarMenuItem edit;
    edit.action = SidebarMenuItem::Action::editProfile;
    RowMenu::run(edit, QStringLiteral("a1"), sidebarMenuModels(*h.context), host.get());
    h.advance(0ms);
    drainEvents();
    ASSERT_TRUE(nameEditor());
    EXPECT_EQ(QApplication::focusWidget(), nameEditor()) << focusName().toStdString();
    EXPECT_EQ(static_cast<QLineEdit*>(nameEditor())->selectedText(), "Ann");
    EXPECT_FALSE(h.context->pane().keyboardWanted());
}

// Tab goes from the name through the instruction (typing no tab, its
// caret at the start), the schedule's row and its remove button, the add button, to the run
// history, which reads "No runs yet"; Shift+Tab goes back.
TEST_F(PaneKeys, TabFollowsReadingOrderFromTheNameToTheRunHistory)
{
    row()->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Return);
    ASSERT_TRUE(editor());
    RoutineEditorBody* body = editor()->body();
    TriggerCard* card = body->triggerCard();
    ASSERT_EQ(card->rowViews().size(), 1);
    const QList<QWidget*> order{body->instruction(), card->rowViews().first(),
                                card->rowViews().first()->removeButton(), card->addButton(), body->runHistory()};
    for (QWidget* next : order) {
        press(Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), next) << focusName().toStdString();
    }
    EXPECT_EQ(body->instruction()->text(), "Check the launch.");
    EXPECT_EQ(body->instruction()->textCursor().position(), 0) << "read from its start";
    press(Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), card->addButton()) << focusName().toStdString();

    QAccessibleInterface* history = QAccessible::queryAccessibleInterface(body->runHistory());
    ASSERT_TRUE(history);
    EXPECT_EQ(history->role(), QAccessible::List);
    EXPECT_EQ(history->text(QAccessible::Name), "Run history");
    ASSERT_EQ(history->childCount(), 1);
    EXPECT_EQ(history->child(0)->text(QAccessible::Name), "No runs yet");
    QAccessibleInterface* schedule = QAccessible::queryAccessibleInterface(card->rowViews().first());
    EXPECT_EQ(schedule->text(QAccessible::Name), card->rowViews().first()->summaryText());
}

// With runs, the history's lines are its entries: each read as its time
// and outcome, one lit at a time by Up and Down, a run without a time by
// its outcome alone.
TEST_F(PaneKeys, TheRunHistoryReadsEachRunAsTheArrowsLightIt)
{
    const double now = h.context->clock().nowMs();
    routines(true, {JSON::object({{"id", "n"}, {"status", "ok"}, {"at", now - 3 * 3600e3}}),
                    JSON::object({{"id", "m"}, {"status", "error"}, {"at", now - 26 * 3600e3}}),
                    JSON::object({{"id", "k"}, {"status", "running"}})});
    run(h.edits().getAgentAutomations("a1"));
    h.advance(0ms);
    drainEvents();
    row()->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Return);
    ASSERT_TRUE(editor());
    RunHistory* history = editor()->body()->runHistory();
    ASSERT_EQ(history->runs().size(), 3);
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(history);
    ASSERT_EQ(list->childCount(), 3);
    const QStringList times = history->timeTexts();
    ASSERT_EQ(times.size(), 3);
    EXPECT_FALSE(times[0].isEmpty());
    EXPECT_EQ(list->child(0)->text(QAccessible::Name), times[0] + ", Succeeded");
    EXPECT_EQ(list->child(1)->text(QAccessible::Name), times[1] + ", Failed");
    EXPECT_EQ(list->child(2)->text(QAccessible::Name), "Running");

    history->setFocus(Qt::TabFocusReason);
    drainEvents();
    EXPECT_TRUE(list->child(0)->state().focused);
    press(Qt::Key_Down);
    EXPECT_EQ(history->lit(), 1);
    EXPECT_TRUE(list->child(1)->state().selected);
    EXPECT_FALSE(list->child(0)->state().selected);
    press(Qt::Key_End);
    press(Qt::Key_Down);
    EXPECT_EQ(history->lit(), 2) << "Down stops at the last run";
    press(Qt::Key_Home);
    EXPECT_EQ(history->lit(), 0);
}

// "Active" is a toggle: checked while the routine is enabled, and Space
// asks for the other position, once, shown once the store has it.
TEST_F(PaneKeys, ActiveIsAToggleThatSpaceTurns)
{
    row()->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Return);
    ASSERT_TRUE(editor());
    PaneSwitch* active = editor()->controlBar()->activeSwitch();
    QAccessibleInterface* toggle = QAccessible::queryAccessibleInterface(active);
    ASSERT_TRUE(toggle);
    EXPECT_EQ(toggle->role(), QAccessible::CheckBox);
    EXPECT_EQ(toggle->text(QAccessible::Name), "Active");
    EXPECT_TRUE(toggle->state().checkable);
    EXPECT_TRUE(toggle->state().checked);

    backend->answer("rpc:setAgentAutomationEnabled", JSON::object({}), 500ms);
    routines(false);
    active->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Space);
    // While the change is under way the switch asks nothing more, and the
    // keyboard stays on it rather than moving on to "Delete".
    EXPECT_TRUE(active->isHeld());
    EXPECT_EQ(QApplication::focusWidget(), active) << focusName().toStdString();
    press(Qt::Key_Space);
    h.advance(1s);
    drainEvents();
    ASSERT_EQ(backend->count("rpc:setAgentAutomationEnabled"), 1);
    EXPECT_EQ(backend->lastArgs("rpc:setAgentAutomationEnabled").value(u"isEnabled"), std::optional(JSON(false)));
    EXPECT_FALSE(active->isOn());
    EXPECT_FALSE(toggle->state().checked);
}

// The section bar is one Tab stop read as a tab list: the chosen tab is
// selected, and Left and Right choose another.
TEST_F(PaneKeys, TheSectionBarIsATabListMovedByArrows)
{
    PaneTabs* tabs = agentPage()->tabs();
    tabs->setFocus(Qt::TabFocusReason);
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(tabs);
    ASSERT_TRUE(list);
    ASSERT_EQ(list->role(), QAccessible::PageTabList);
    ASSERT_EQ(list->childCount(), 3);
    const QStringList names{list->child(0)->text(QAccessible::Name), list->child(1)->text(QAccessible::Name),
                            list->child(2)->text(QAccessible::Name)};
    EXPECT_EQ(names, (QStringList{"Profile", "Routines", "Computer"}));
    EXPECT_EQ(list->child(1)->role(), QAccessible::PageTab);
    EXPECT_TRUE(list->child(1)->state().selected);
    EXPECT_TRUE(list->child(1)->state().focused);

    press(Qt::Key_Right);
    EXPECT_EQ(h.context->pane().section(), PaneState::Section::computer);
    list = QAccessible::queryAccessibleInterface(agentPage()->tabs());
    EXPECT_TRUE(list->child(2)->state().selected);
    EXPECT_FALSE(list->child(1)->state().selected);
    press(Qt::Key_Right);
    EXPECT_EQ(h.context->pane().section(), PaneState::Section::computer) << "Right stops at the last tab";
    press(Qt::Key_Home);
    EXPECT_EQ(h.context->pane().section(), PaneState::Section::profile);
    EXPECT_EQ(QApplication::focusWidget(), agentPage()->tabs()) << "the bar keeps the keyboard";
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(agentPage()->tabs()->button(i)->focusPolicy(), Qt::NoFocus);
}

} // namespace PaneKeysTests
