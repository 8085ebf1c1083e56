#include "OrcaJourney.h"

#include "app/chat/ChatPane.h"
#include "app/composer/MessageField.h"
#include "app/kit/ChatHeader.h"
#include "app/kit/NotificationsCard.h"
#include "app/kit/PaneTextArea.h"
#include "app/pane/private/PaneTabs.h"
#include "app/routines/RoutineEditorPage.h"
#include "app/routines/RoutinesBody.h"
#include "app/routines/private/TriggerCard.h"
#include "app/shell/MainScreen.h"
#include "app/state/PaneState.h"

#include <QApplication>

// A routine read by keys alone with Orca listening: the side pane opened
// from the chat's header, the Routines tab chosen in the section bar, the
// routine opened from its row, and Tab through its name, instruction and
// schedule to its run history, each heard as the keyboard reaches it; its
// Active toggle heard on, and off once Space has turned it.
namespace OrcaRoutinesJourneys {

using namespace pelmar;
using namespace pelmar::journey;
using namespace std::chrono_literals;

class OrcaRoutines : public OrcaJourney {
protected:
    template <typename W>
    W* focused() const
    {
        return qobject_cast<W*>(QApplication::focusWidget());
    }
    static QString focusName()
    {
        QWidget* focus = QApplication::focusWidget();
        return focus ? QString::fromLatin1(focus->metaObject()->className()) + u' ' + focus->accessibleName()
                     : QStringLiteral("nothing");
    }
    // Presses `key` until `done` holds, at most `times` presses, each
    // heard out.
    bool pressUntil(const char* key, const std::function<bool()>& done, int times, const char* what)
    {
        for (int i = 0; i < times && !done(); ++i) {
            input.chord({key});
            waitFor([&] { return QApplication::focusWidget() != nullptr; }, "the keyboard somewhere");
            waitForQuiet();
        }
        if (!done())
            ADD_FAILURE() << "no " << what << " after " << times << " presses of " << key << "; the keyboard is on "
                          << focusName().toStdString();
        return done();
    }
};

// (D) Open a routine by keys, hear its name, instruction and schedule, and
// reach its run history; pause it by its Active toggle.
TEST_F(OrcaRoutines, OpenARoutineHearItsInstructionAndScheduleAndReachRunHistory)
{
    openChat(QStringLiteral("pelmar"));
    ChatPane* chat = chatPane();
    ASSERT_TRUE(chat);
    MessageField* field = composerField();
    ASSERT_TRUE(field);
    ASSERT_TRUE(waitFor([&] { return QApplication::focusWidget() == (QWidget*)field; }, "the composer focused"));
    waitForQuiet();

    // Back from the composer to the header's "View agent settings", which
    // opens the side pane.
    ChatHeader* header = chat->chatHeader();
    ASSERT_TRUE(pressUntil(
        "ISO_Left_Tab",
        [&] {
            QWidget* focus = QApplication::focusWidget();
            return focus && header->isAncestorOf(focus) && focus->accessibleName() == u"View agent settings";
        },
        12, "header button"));
    input.chord({"space"});
    PaneState& pane = context().pane();
    QWidget* column = screen().paneColumn();
    ASSERT_TRUE(waitFor(
        [&] {
            advance(20ms);
            return pane.isOpen() && column && column->isVisible() && column->width() > 0;
        },
        "the side pane open"));
    waitForQuiet();

    // Opened by a key, the profile has the keyboard on its Name field; the
    // section bar is the stop before it. Shift+Tab to it, Right to Routines.
    ASSERT_TRUE(waitFor(
        [&] {
            QWidget* focus = QApplication::focusWidget();
            return focus && column->isAncestorOf(focus) && focus->accessibleName() == u"Agent name";
        },
        "the keyboard on the profile's Name field"))
        << focusName().toStdString();
    Mark mark = heardCount();
    ASSERT_TRUE(pressUntil("ISO_Left_Tab", [&] { return focused<PaneTabs>() != nullptr; }, 6, "section bar"));
    EXPECT_TRUE(waitToHear(QStringLiteral("Profile"), mark, "the chosen tab"));
    waitForQuiet();
    mark = heardCount();
    input.chord({"Right"});
    // The key reaches the window through X and the screen reader, in real
    // time, however busy the machine.
    ASSERT_TRUE(waitFor([&] { return pane.section() == PaneState::Section::routines; }, "the Routines tab"));
    EXPECT_TRUE(waitToHear(QStringLiteral("Routines"), mark, "the tab Right chose"));
    waitForQuiet();

    // Tab to the routine's row, heard by name; Return opens it on its name.
    RoutineRow* row = nullptr;
    ASSERT_TRUE(advanceUntil(
        [&] {
            for (auto* body : column->findChildren<RoutinesBody*>())
                if (body->isVisible() && !body->rows().isEmpty())
                    row = body->rows().first();
            return row != nullptr;
        },
        "the routine listed", 20s, 100ms));
    waitForQuiet();
    const QString name = row->routine().name;
    mark = heardCount();
    ASSERT_TRUE(pressUntil("Tab", [&] { return focused<RoutineRow>() != nullptr; }, 6, "routine row"));
    EXPECT_TRUE(waitToHear(name, mark, "the routine's row"));
    mark = heardCount();
    input.chord({"Return"});
    RoutineEditorPage* page = nullptr;
    ASSERT_TRUE(waitFor(
        [&] {
            page = column->findChild<RoutineEditorPage*>();
            return page && QApplication::focusWidget() == page->body()->nameField();
        },
        "the routine open with the keyboard on its name"));
    EXPECT_TRUE(waitToHear(name, mark, "the routine's name field"));
    waitForQuiet();
    RoutineEditorBody* body = page->body();

    // Tab: the instruction, heard with its words.
    mark = heardCount();
    input.chord({"Tab"});
    ASSERT_TRUE(waitFor([&] { return QApplication::focusWidget() == body->instruction(); }, "the instruction"));
    const QString instruction = body->instruction()->text();
    // Read from its first line.
    EXPECT_TRUE(waitToHear(instruction.section(u' ', 0, 2), mark, "the instruction's first words"));
    waitForQuiet();

    // Tab: the schedule, heard as it reads, not a tab typed.
    mark = heardCount();
    input.chord({"Tab"});
    TriggerCard* card = body->triggerCard();
    ASSERT_FALSE(card->rowViews().isEmpty());
    ASSERT_TRUE(waitFor([&] { return QApplication::focusWidget() == card->rowViews().first(); }, "the schedule"));
    EXPECT_EQ(body->instruction()->text(), instruction) << "Tab typed into the instruction";
    EXPECT_TRUE(waitToHear(card->rowViews().first()->summaryText(), mark, "the schedule"));
    waitForQuiet();

    // Space opens the schedule's fields, heard as a dialog, the keyboard on
    // the first of them; Tab reads the next; Escape closes them and the
    // schedule is heard again.
    const QString schedule = card->rowViews().first()->summaryText();
    mark = heardCount();
    input.chord({"space"});
    ASSERT_TRUE(waitFor(
        [&] {
            QWidget* focus = QApplication::focusWidget();
            return card->popover() && focus && card->popover()->isAncestorOf(focus);
        },
        "the keyboard in the schedule's fields"))
        << focusName().toStdString();
    const QString firstField = QApplication::focusWidget()->accessibleName();
    EXPECT_TRUE(waitToHear(QStringLiteral("Trigger fields"), mark, "the fields by their name"));
    EXPECT_TRUE(waitToHear(firstField, mark, "the first field"));
    waitForQuiet();
    mark = heardCount();
    QWidget* was = QApplication::focusWidget();
    input.chord({"Tab"});
    ASSERT_TRUE(waitFor(
        [&] {
            QWidget* focus = QApplication::focusWidget();
            return focus && focus != was && card->popover() && card->popover()->isAncestorOf(focus);
        },
        "the next field"))
        << focusName().toStdString();
    EXPECT_TRUE(waitToHear(QApplication::focusWidget()->accessibleName(), mark, "the next field"));
    waitForQuiet();
    mark = heardCount();
    input.chord({"Escape"});
    ASSERT_TRUE(waitFor([&] { return !card->popover() && QApplication::focusWidget() == card->rowViews().first(); },
                        "the fields closed, the keyboard on the schedule"))
        << focusName().toStdString();
    EXPECT_TRUE(waitToHear(schedule, mark, "the schedule again"));
    waitForQuiet();

    // On to the run history, heard by its title and what it holds.
    mark = heardCount();
    ASSERT_TRUE(pressUntil("Tab", [&] { return QApplication::focusWidget() == body->runHistory(); }, 4,
                           "run history"));
    EXPECT_TRUE(waitToHear(QStringLiteral("Run history"), mark, "the run history"));
    EXPECT_TRUE(waitToHear(QStringLiteral("No runs yet"), mark, "what the run history holds"));
    waitForQuiet();

    // Back up to "Active", heard as a toggle that is on; Space turns it off.
    PaneSwitch* active = page->controlBar()->activeSwitch();
    ASSERT_TRUE(active->isOn());
    mark = heardCount();
    ASSERT_TRUE(pressUntil("ISO_Left_Tab", [&] { return QApplication::focusWidget() == active; }, 10, "Active"));
    EXPECT_TRUE(waitToHear(QStringLiteral("Active"), mark, "the Active toggle"));
    EXPECT_TRUE(waitToHear(QStringLiteral("checked"), mark, "the toggle on"));
    waitForQuiet();
    mark = heardCount();
    input.chord({"space"});
    ASSERT_TRUE(waitFor(
        [&] {
            advance(20ms);
            return !active->isOn();
        },
        "the routine paused"));
    EXPECT_TRUE(waitToHear(QStringLiteral("not checked"), mark, "the toggle off"));
}

} // namespace OrcaRoutinesJourneys
