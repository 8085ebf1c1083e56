#include "Journey.h"

#include "app/computer/ComputerDialogs.h"
#include "app/computer/private/DialogCard.h"
#include "app/routines/RoutineEditorPage.h"
#include "app/search/SearchPanel.h"
#include "app/shell/MainScreen.h"
#include "app/state/SearchState.h"
#include "app/state/WindowState.h"
#include "core/computer/RebuildDriver.h"
#include "core/store/ComputerStore.h"

#include <QApplication>
#include <QLineEdit>

namespace PaletteJourneys {

using namespace pelmar;
using namespace pelmar::journey;
using namespace std::chrono_literals;

class PaletteJourney : public Journey {
protected:
    // Ctrl+K, then `query` typed into the palette's field; its panel once a
    // row is lit for the query, none when it never is.
    SearchPanel* search(const QString& query)
    {
        SearchState& state = context().search();
        input.chord({"Control_L", "k"});
        if (!waitFor([&] { return state.isOpen(); }, "the palette open"))
            return nullptr;
        auto* layer = qobject_cast<SearchLayer*>(screen().layer(MainScreen::Layer::search));
        if (!layer) {
            ADD_FAILURE() << "no palette layer";
            return nullptr;
        }
        SearchPanel* panel = nullptr;
        // The field takes the keys a moment after the palette shows, on the
        // demo's clock.
        if (!advanceUntil([&] { return (panel = layer->panel()) && panel->isVisible() && panel->field()->hasFocus(); },
                          "the palette's field focused", 2s, 20ms))
            return nullptr;
        input.type(query);
        EXPECT_EQ(panel->field()->text(), query);
        if (!advanceUntil([&] { return state.query() == query && panel->lit() >= 0; }, "a row lit", 5s, 50ms))
            return nullptr;
        return panel;
    }
};

// Ctrl+K opens the palette with its field taking the keys; a few letters
// find a chat, and Enter opens it and closes the palette.
TEST_F(PaletteJourney, CtrlKFindsAChatByNameAndEnterOpensIt)
{
    SearchState& search = context().search();
    ASSERT_TRUE(this->search(QStringLiteral("bookk")));

    input.chord({"Return"});
    EXPECT_TRUE(waitFor([&] { return !search.isOpen() && shownChat() == u"bookkeeper"; }, "the chat opened"));
}

// A routine found by name and opened by Enter is edited next: the side
// pane shows it with the keyboard on its Name field, as when it is opened
// from its row.
// Chosen from the chat of its own agent or from another one's, the routine
// opens in its agent's pane with the keyboard on its name.
class PaletteRoutine : public PaletteJourney, public ::testing::WithParamInterface<const char*> {};

TEST_P(PaletteRoutine, EnterOnARoutinePutsTheKeyboardOnItsName)
{
    SearchState& search = context().search();
    openChat(QString::fromLatin1(GetParam()));
    ASSERT_TRUE(this->search(QStringLiteral("Monday launch")));

    input.chord({"Return"});
    QWidget* column = screen().paneColumn();
    RoutineEditorPage* page = nullptr;
    EXPECT_TRUE(advanceUntil(
        [&] {
            page = column ? column->findChild<RoutineEditorPage*>() : nullptr;
            return !search.isOpen() && page && QApplication::focusWidget() == page->body()->nameField();
        },
        "the routine open with the keyboard on its name", 10s, 50ms))
        << "the keyboard is on "
        << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->body()->nameField()->text(), QStringLiteral("Monday launch check"));
    EXPECT_EQ(shownChat(), u"pelmar");
}

INSTANTIATE_TEST_SUITE_P(FromAChat, PaletteRoutine, ::testing::Values("pelmar", "cards"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param) == "pelmar" ? std::string("OfItsAgent")
                                                                        : std::string("OfAnother");
                         });

// Enter on the palette's computer update command asks first: the question
// stays up with nothing started, the press that ran the row answering
// nothing, until the user answers it ("Not now" here).
TEST_F(PaletteJourney, EnterOnTheComputerUpdateCommandAsksBeforeAnythingStarts)
{
    SearchState& search = context().search();
    RebuildDriver& driver = computers().rebuild();
    ASSERT_TRUE(this->search(QStringLiteral("update pelmar")));

    input.chord({"Return"});
    const ComputerAsk update{ComputerAsk::Kind::update, false};
    ASSERT_TRUE(waitFor([&] { return !search.isOpen() && context().window().computerAsk() == update; },
                        "the update question asked"));
    auto* dialogs = window().findChild<ComputerDialogLayer*>();
    ASSERT_TRUE(dialogs);
    ASSERT_TRUE(waitFor([&] { return dialogs->isVisible() && dialogs->card() && dialogs->card()->simple(); },
                        "the update question shown"));
    // Time goes on with the question up; nothing is started meanwhile.
    advance(3s);
    EXPECT_EQ(context().window().computerAsk(), update);
    EXPECT_FALSE(driver.lock().kind.has_value());
    EXPECT_FALSE(driver.pendingKind().has_value());
    SimpleDialog* dialog = dialogs->card()->simple();
    EXPECT_EQ(dialog->title(), QStringLiteral("Update Pelmar's Computer?"));
    DialogButton* notNow = dialog->button(QStringLiteral("Not now"));
    ASSERT_TRUE(notNow);
    input.click(*notNow);
    EXPECT_TRUE(waitFor([&] { return !context().window().computerAsk() && !dialogs->isVisible(); },
                        "the question answered"));
    advance(2s);
    EXPECT_FALSE(driver.lock().kind.has_value());
    EXPECT_FALSE(driver.pendingKind().has_value());
}

} // namespace PaletteJourneys
