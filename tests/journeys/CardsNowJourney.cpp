/*
 * Drives the running window with real clicks and key presses in three journeys: connecting an app,
 * test-running a routine, and picking from a message's menu by keyboard. Each goes from input to a
 * wait on the state or widget that the input should change, and only then to the next input,
 * because effects arrive later through the event loop. Waits that later steps depend on are
 * ASSERTs, so a journey stops at its first broken step, while EXPECTs let the remaining checks
 * report too.
 */
#include "GalleryCards.h"
#include "ModalMenu.h"

#include "app/cards/ListenerConnectCardView.h"
#include "app/chat/private/Tapback.h"
#include "app/composer/MessageField.h"
#include "app/connectors/private/PluginRows.h"
#include "app/connectors/private/PluginsList.h"
#include "app/routines/RoutineEditorPage.h"
#include "app/routines/private/RoutineMarks.h"
#include "app/signin/ConnectConsentLayer.h"
#include "app/state/PaneState.h"
#include "app/state/PluginsState.h"
#include "core/routines/Routine.h"
#include "core/store/AppCatalog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMenu>

namespace CardsNowJourneys {

using namespace pelmar;
using namespace pelmar::journey;
using namespace std::chrono_literals;

// Adds nothing to the fixture it inherits; it gives these tests a suite name of their own.
class CardsNow : public GalleryCards {};

// Slack connected in the Connectors window, by clicks as a person does it
// (its "+", then "Connect" on the consent card), and the window closed:
// the card in the chat that asked for Slack says "Connected" and no longer
// offers "Connect".
TEST_F(CardsNow, TheSlackCardFollowsSlackConnectedInTheConnectorsWindow)
{
    // A person waits on the real clock: the demo's keeps it.
    keepRealTime();
    const QString rowId = QStringLiteral("x8b");
    auto* card = bringIntoView<ListenerConnectCardView>(rowId);
    ASSERT_TRUE(card);
    // Seeing the card unconnected first makes the later "connected" a change caused by the clicks,
    // not a state it started in.
    ASSERT_TRUE(waitFor([&] { return card->connected() == false; }, "the card's first check"));
    ASSERT_TRUE(card->connectButton()->isVisible());

    // The sidebar's "Connect apps" opens the Connectors window.
    QAbstractButton* connectApps = nullptr;
    // More than one button may carry this object name, so only a visible one is taken; if several
    // are visible, the last found wins.
    for (auto* button : window().findChildren<QAbstractButton*>(QStringLiteral("connectApps"))) {
        if (button->isVisible())
            connectApps = button;
    }
    ASSERT_TRUE(connectApps);
    input.click(*connectApps);
    ASSERT_TRUE(waitFor([&] { return context().plugins().isOpen(); }, "the connectors open"));
    PluginRow* slack = nullptr;
    // The search runs afresh on every poll, as rows may appear late. A Slack row without a
    // trailing widget doesn't count, because that widget is what gets clicked below.
    ASSERT_TRUE(waitFor(
        [&] {
            for (PluginRow* row : window().findChildren<PluginRow*>()) {
                if (row->isVisible() && row->content().title == u"Slack" && row->trailingWidget())
                    slack = row;
            }
            return slack != nullptr;
        },
        "Slack in the connectors"));
    // The rectangle is in global coordinates, so it changes when any parent moves as well.
    // Clicking before it holds still could miss the button.
    waitAtRest([&] { return QRect(slack->mapToGlobal(QPoint()), slack->size()); }, "the connectors at rest");
    input.click(*slack->trailingWidget());
    ConnectConsentDialog* consent = nullptr;
    ASSERT_TRUE(waitFor(
        [&] {
            for (auto* shown : window().findChildren<ConnectConsentDialog*>()) {
                if (shown->isVisible())
                    consent = shown;
            }
            return consent != nullptr;
        },
        "the consent card"));
    waitAtRest([&] { return QRect(consent->mapToGlobal(QPoint()), consent->size()); }, "the consent card at rest");
    input.click(*consent->connectButton());
    // Checking the app's state before closing the window tells a connection that failed from a
    // card that didn't follow it.
    ASSERT_TRUE(waitFor([&] { return context().apps().isAppConnected(QStringLiteral("Slack")); }, "Slack connected"));
    input.chord({"Escape"});
    ASSERT_TRUE(waitFor([&] { return !context().plugins().isOpen(); }, "the connectors closed"));

    // Looks the row's widget up again on each call instead of relying on the earlier pointer, as
    // the row may have been given another widget meanwhile. The cast yields null for no widget or
    // another type, hence the null test in the wait.
    auto shown = [&] { return qobject_cast<ListenerConnectCardView*>(transcript()->rowWidget(rowId)); };
    ASSERT_TRUE(waitFor([&] { return shown() && shown()->connected() == true; }, "the card connected"));
    card = shown();
    EXPECT_FALSE(card->connectButton()->isVisible()) << "the card still offers Connect";
    EXPECT_TRUE(card->connectedMark()->isVisible());
}

// A routine's test run from its editor: the button says "Running…" while
// the run is under way and until its short block has passed, and once it
// says "Test run" again the run history holds the run, finished.
TEST_F(CardsNow, ARoutinesTestRunEndsWithItsButtonAndHistoryAgreeing)
{
    keepRealTime();
    openChat(QStringLiteral("pelmar"));
    PaneState& pane = context().pane();
    pane.setRoutineRequest(QStringLiteral("demo-monday-launch-check"));
    pane.open(PaneState::Section::routines, context().layout());
    RoutineControlBar* bar = nullptr;
    ASSERT_TRUE(waitFor(
        [&] {
            for (auto* shown : window().findChildren<RoutineControlBar*>()) {
                if (shown->isVisible())
                    bar = shown;
            }
            // Finding the bar isn't enough: polling goes on until its button can also take a
            // click.
            return bar && bar->runButton()->isEnabled();
        },
        "the routine's editor"));
    // Searched from the bar's own parent, so that the history belongs to the same editor as the
    // button.
    RunHistory* history = bar->parentWidget()->findChild<RunHistory*>();
    ASSERT_TRUE(history);
    const qsizetype before = history->runs().size();
    RoutineButton* run = bar->runButton();
    waitAtRest([&] { return QRect(run->mapToGlobal(QPoint()), run->size()); }, "the pane at rest");
    ASSERT_EQ(run->text(), u"Test run");
    input.click(*run);
    // The button reads "Test run" before the click too, so without seeing "Running…" first, the
    // next wait could pass before the run had begun.
    ASSERT_TRUE(waitFor([&] { return run->text() == u"Running…"; }, "Running… on the button"));
    EXPECT_FALSE(run->isEnabled());
    ASSERT_TRUE(waitFor([&] { return run->text() == u"Test run"; }, "the run over", 30000));
    EXPECT_TRUE(run->isEnabled());
    // Exactly one more is required: with 3 runs before, only 4 passes. It also means the list
    // isn't empty when first() is called below.
    ASSERT_TRUE(waitFor([&] { return history->runs().size() == before + 1; }, "the run in the history"));
    const RoutineRun& newest = history->runs().first();
    EXPECT_EQ(newest.trigger, u"manual");
    EXPECT_NE(newest.status, u"running") << "the history still shows the run under way";
}

// A message's menu opened by Shift+F10 from its row opens with its first
// item lit, and one Return picks it: the reaction bar opens.
TEST_F(CardsNow, ShiftF10ThenReturnPicksTheFirstItemOfAMessagesMenu)
{
    openChat(QStringLiteral("pelmar"));
    MessageField* field = composerField();
    ASSERT_TRUE(field);
    input.click(*field);
    ASSERT_TRUE(waitFor([&] { return field->hasFocus(); }, "the composer focused"));
    TranscriptView* view = transcript();
    // Focus moves some turns after the keys, so each press gets up to 250 ms before the next. If
    // the second press reaches the transcript, the loop stops there; after four without success
    // the assertion below fails.
    for (int i = 0; i < 4 && !view->hasFocus(); ++i) {
        input.chord({"Shift_L", "F6"});
        test::waitUntil([&] { return view->hasFocus(); }, 250);
    }
    ASSERT_TRUE(view->hasFocus()) << "Shift+F6 never reached the transcript";
    input.chord({"Home"});
    // True only when the row holding the keyboard is a message; a focus id that matches no row
    // gives false.
    auto onBubble = [&] {
        const QList<ChatRow>& rows = view->rows();
        for (const ChatRow& row : rows) {
            if (row.id() == view->focusRow())
                return row.is<Bubble>();
        }
        return false;
    };
    // Walks down from the top past rows that aren't messages. With two such rows first, the first
    // Down waits its full 150 ms and the second ends the loop early.
    for (int i = 0; i < 20 && !onBubble(); ++i) {
        input.chord({"Down"});
        test::waitUntil(onBubble, 150);
    }
    ASSERT_TRUE(onBubble()) << "no message row took the keyboard";

    QString lit;
    // The first callback opens the menu; the second acts on it while it is open, so the Return has
    // to be sent from in there.
    const bool shown = driveModalMenu([&] { input.chord({"Shift_L", "F10"}); },
                                      [&](QMenu& menu) {
                                          waitFor([&] { return menu.activeAction() != nullptr; }, "an item lit", 3000);
                                          // The text is read before Return, since picking closes
                                          // the menu. If nothing was lit, it stays empty and the
                                          // comparison below fails.
                                          lit = menu.activeAction() ? menu.activeAction()->text() : QString();
                                          input.chord({"Return"});
                                      });
    ASSERT_TRUE(shown) << "Shift+F10 opened no menu";
    EXPECT_EQ(lit, u"Add reaction");
    EXPECT_TRUE(waitFor(
        [&] {
            for (auto* bar : window().findChildren<TapbackBar*>()) {
                if (bar->isVisible())
                    return true;
            }
            return false;
        },
        "the reaction bar, picked by one Return"));
    input.chord({"Escape"});
}

} // namespace CardsNowJourneys
