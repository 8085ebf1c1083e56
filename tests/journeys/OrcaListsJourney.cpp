#include "OrcaJourney.h"

#include "app/chat/TranscriptView.h"
#include "app/composer/MessageField.h"
#include "app/connectors/PluginsPanel.h"
#include "app/connectors/private/DetailPages.h"
#include "app/connectors/private/LineText.h"
#include "app/connectors/private/PluginsList.h"
#include "app/newchat/NewChatPane.h"
#include "app/newchat/private/RecipientMenu.h"
#include "app/newchat/private/ToField.h"
#include "app/search/SearchPanel.h"
#include "app/shell/MainScreen.h"
#include "app/state/NewChatState.h"
#include "app/state/PluginsState.h"
#include "app/state/SearchState.h"
#include "app/state/WindowState.h"
#include "app/ui/AccessibleList.h"
#include "core/search/Search.h"
#include "core/store/AgentRoster.h"
#include "core/store/ChatBook.h"

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>

// Result lists heard with Orca while the keyboard stays in their field:
// each row lit by typing or by the arrows is said, so what Return will
// open is known before it is pressed, and Return on a found message lands
// the keyboard on it.
namespace OrcaListsJourneys {

using namespace pelmar;
using namespace pelmar::journey;
using namespace std::chrono_literals;

class OrcaLists : public OrcaJourney {
protected:
    SearchPanel* openPalette()
    {
        input.chord({"Control_L", "k"});
        auto* layer = qobject_cast<SearchLayer*>(screen().layer(MainScreen::Layer::search));
        SearchPanel* panel = nullptr;
        // The chord reaches the window through X and the screen reader, in
        // real time, however busy the machine; the palette then takes the
        // keyboard on the demo's clock, which moves on while this waits.
        if (!layer || !waitFor(
                          [&] {
                              advance(20ms);
                              return (panel = layer->panel()) && panel->isVisible() && panel->field()->hasFocus();
                          },
                          "the palette's field focused", 30000))
            return nullptr;
        waitForQuiet();
        return panel;
    }

    // The words the palette says for its lit row.
    static QString spokenRow(const Jump::Row& row) { return row.title() + u", " + row.kindLabel(); }

    NewChatPane* newChatPane() const
    {
        for (auto* pane : screen().findChildren<NewChatPane*>()) {
            if (pane->isVisible())
                return pane;
        }
        return nullptr;
    }
};

// (B) The palette says its lit row as typing and the arrows move it; Down
// to a found message and Return: its chat opens with the keyboard on the
// message, heard there.
TEST_F(OrcaLists, ThePaletteTellsItsLitRowAndAFoundMessageTakesTheKeyboard)
{
    SearchPanel* panel = openPalette();
    ASSERT_TRUE(panel);

    Mark mark = heardCount();
    input.type(QStringLiteral("book"));
    ASSERT_TRUE(waitFor([&] { return context().search().query() == u"book"; }, "the query typed"));
    ASSERT_TRUE(waitFor([&] { return !panel->listing().rows.isEmpty(); }, "rows for the query"));
    const Jump::Row first = panel->listing().rows.at(panel->lit());
    EXPECT_TRUE(waitToHear(spokenRow(first), mark, "the row typing lit"));
    waitForQuiet();

    // Another query: the rows that hold it, the messages among them.
    input.chord({"Control_L", "a"});
    input.type(QStringLiteral("thursday"));
    ASSERT_TRUE(waitFor([&] { return context().search().query() == u"thursday"; }, "the second query typed"));
    int message = -1;
    ASSERT_TRUE(advanceUntil(
        [&] {
            const QList<Jump::Row>& rows = panel->listing().rows;
            for (int i = 0; i < rows.size() && message < 0; ++i)
                if (rows.at(i).asMessage())
                    message = i;
            return message >= 0;
        },
        "a message row", 5s, 50ms));
    waitForQuiet();

    // Down a row at a time to the message, each row heard as it lights.
    while (panel->lit() < message) {
        const int was = panel->lit();
        mark = heardCount();
        input.chord({"Down"});
        ASSERT_TRUE(waitFor([&] { return panel->lit() != was; }, "the light moving down"));
        ASSERT_EQ(panel->lit(), was + 1) << "Down moved more than one row";
        EXPECT_TRUE(waitToHear(spokenRow(panel->listing().rows.at(panel->lit())), mark, "the row Down lit"));
        waitForQuiet();
    }
    const MessageHit hit = *panel->listing().rows.at(message).asMessage();

    mark = heardCount();
    input.chord({"Return"});
    ASSERT_TRUE(waitFor([&] { return !context().search().isOpen() && shownChat() == hit.agentId && transcript(); },
                        "the message's chat open"));
    TranscriptView* view = transcript();
    const std::optional<QString> row = Search::rowId(hit.entryId, chatBook().rows(hit.agentId));
    ASSERT_TRUE(row);
    advanceUntil([&] { return view->hasFocus(); }, "the keyboard in the transcript", 5s, 50ms);
    // Where it stays once the palette's closing and the chat's opening are
    // done with it.
    waitAtRest([&] { return QApplication::focusWidget(); }, "the keyboard at rest");
    ASSERT_EQ(QApplication::focusWidget(), view)
        << "the keyboard is on "
        << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing");
    ASSERT_EQ(view->focusRow(), *row);
    QAccessibleInterface* found = AccessibleList::elementOf(view, {*row, {}});
    ASSERT_TRUE(found);
    const QString name = found->text(QAccessible::Name);
    EXPECT_TRUE(waitToHear(name.section(u' ', 0, 1), mark, "the found message"));
}

// (A) New Chat's suggestions: typing lights the agent whose name begins so,
// heard by name, and is the list's selected row; typing on past every name
// lights the row that creates one, heard as such; Return on the agent starts
// the chat with it.
TEST_F(OrcaLists, NewChatTellsTheLitSuggestion)
{
    input.chord({"Control_L", "Shift_L", "n"});
    NewChatPane* pane = nullptr;
    ASSERT_TRUE(waitFor([&] { return (pane = newChatPane()) && context().newChat().isOpen(); }, "the new chat pane"));
    ToField* field = pane->toLine()->field();
    ASSERT_TRUE(waitFor([&] { return QApplication::focusWidget() == field; }, "the To field focused"));
    waitForQuiet();
    NewChatState& state = context().newChat();
    RecipientMenu* menu = pane->menu();

    const Agent* bookkeeper = roster().agent(QStringLiteral("bookkeeper"));
    ASSERT_TRUE(bookkeeper);
    Mark mark = heardCount();
    input.type(QStringLiteral("Book"));
    ASSERT_TRUE(waitFor([&] { return state.query() == u"Book"; }, "the name typed"));
    ASSERT_TRUE(waitFor(
        [&] {
            const int lit = state.litRow(menu->shownRows());
            return menu->isVisible() && lit >= 0 && menu->shownRows().at(lit).id == bookkeeper->id;
        },
        "the agent lit"));
    EXPECT_TRUE(waitToHear(bookkeeper->name, mark, "the agent lit by typing"));
    QAccessibleInterface* lit = AccessibleList::elementOf(menu, {RecipientMenu::keyOf(menu->shownRows().at(
                                                                      state.litRow(menu->shownRows()))), {}});
    ASSERT_TRUE(lit);
    EXPECT_TRUE(lit->state().selected) << "the lit row is not the list's selected one";
    waitForQuiet();

    // Up to the row above and back: each row heard as it lights.
    for (const char* key : {"Up", "Down"}) {
        const int was = state.litRow(menu->shownRows());
        mark = heardCount();
        input.chord({key});
        ASSERT_TRUE(waitFor([&] { return state.litRow(menu->shownRows()) != was; }, "the light moving"));
        EXPECT_TRUE(waitToHear(menu->shownRows().at(state.litRow(menu->shownRows())).title(), mark, key));
        waitForQuiet();
    }

    mark = heardCount();
    input.type(QStringLiteral("zq"));
    ASSERT_TRUE(waitFor([&] { return state.query() == u"Bookzq"; }, "more typed"));
    ASSERT_TRUE(waitFor(
        [&] {
            const int at = state.litRow(menu->shownRows());
            return at >= 0 && menu->shownRows().at(at).kind == NewChat::Row::Kind::Create;
        },
        "the row that creates an agent lit"));
    EXPECT_TRUE(waitToHear(QStringLiteral("Create"), mark, "the create row"));
    EXPECT_TRUE(waitToHear(QStringLiteral("Bookzq"), mark, "the name it creates"));
    waitForQuiet();

    // Back to the agent, and Return starts the chat with it: the keyboard
    // in its message field, heard by its name.
    mark = heardCount();
    input.chord({"BackSpace"});
    input.chord({"BackSpace"});
    ASSERT_TRUE(waitFor([&] { return state.query() == u"Book"; }, "the name typed back"));
    ASSERT_TRUE(waitFor(
        [&] {
            const int at = state.litRow(menu->shownRows());
            return at >= 0 && menu->shownRows().at(at).id == bookkeeper->id;
        },
        "the agent lit again"));
    EXPECT_TRUE(waitToHear(bookkeeper->name, mark, "the agent lit again"));
    waitForQuiet();
    mark = heardCount();
    ASSERT_TRUE(pressUntil({"Return"}, [&] { return shownChat() == bookkeeper->id && !context().newChat().isOpen(); },
                           2))
        << "Return started no chat with " << bookkeeper->id.toStdString();
    ASSERT_TRUE(waitFor([&] { return composerField() && composerField()->hasFocus(); }, "the message field focused"));
    EXPECT_TRUE(waitToHear(composerField()->accessibleName(), mark, "the chat's message field"));
}

// New Chat keeps the keyboard after a pick, with the demo's clock moving
// as it does for a person: the agent lit by typing and picked by Tab, its
// chat made under the To line; the keys typed next land in the To field,
// and Escape (the text, the menu, then the pane) closes the pane, the
// keyboard then in the agent's chat, heard there.
TEST_F(OrcaLists, NewChatKeepsTheKeyboardInTheToFieldAfterAPick)
{
    keepRealTime();
    input.chord({"Control_L", "Shift_L", "n"});
    NewChatPane* pane = nullptr;
    ASSERT_TRUE(waitFor([&] { return (pane = newChatPane()) && context().newChat().isOpen(); }, "the new chat pane"));
    ToField* field = pane->toLine()->field();
    ASSERT_TRUE(waitFor([&] { return QApplication::focusWidget() == field; }, "the To field focused"));
    waitForQuiet();
    NewChatState& state = context().newChat();
    RecipientMenu* menu = pane->menu();
    // An agent other than the one whose chat shows behind the pane: its
    // chat is made under the To line as it is picked.
    const Agent* researcher = roster().agent(QStringLiteral("researcher"));
    ASSERT_TRUE(researcher);
    ASSERT_NE(context().window().selected().value_or(QString()), researcher->id);

    Mark mark = heardCount();
    input.type(QStringLiteral("Resea"));
    ASSERT_TRUE(waitFor(
        [&] {
            const int lit = state.litRow(menu->shownRows());
            return menu->isVisible() && lit >= 0 && menu->shownRows().at(lit).id == researcher->id;
        },
        "the agent lit"));
    EXPECT_TRUE(waitToHear(researcher->name, mark, "the agent lit by typing"));
    waitForQuiet();

    mark = heardCount();
    ASSERT_TRUE(pressUntil({"Tab"}, [&] { return state.recipients().size() == 1; }, 2));
    ASSERT_EQ(state.recipients().front().id, researcher->id);
    // The pick moves no keyboard; it is heard all the same.
    EXPECT_TRUE(hearAnnounced(QStringLiteral("To: ") + researcher->name, mark, "the pick"));
    ASSERT_TRUE(waitFor([&] { return pane->chat() && pane->chat()->isVisible(); }, "its chat under the To line"));
    waitAtRest([&] { return QApplication::focusWidget(); }, "the keyboard at rest");
    ASSERT_EQ(QApplication::focusWidget(), field)
        << "the keyboard is on "
        << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing");
    waitForQuiet();

    ASSERT_TRUE(pressUntil({"z"}, [&] { return state.query() == u"z"; }, 2)) << "typing went elsewhere";
    ASSERT_TRUE(pressUntil({"Escape"}, [&] { return state.query().isEmpty(); }, 2)) << "Escape kept the text";
    ASSERT_TRUE(pressUntil({"Escape"}, [&] { return !state.menuOpen(); }, 2)) << "Escape kept the menu";
    waitForQuiet();
    mark = heardCount();
    ASSERT_TRUE(pressUntil({"Escape"}, [&] { return !state.isOpen(); }, 2)) << "Escape kept the pane";
    ASSERT_TRUE(waitFor([&] { return shownChat() == researcher->id && composerField() && composerField()->hasFocus(); },
                        "the agent's message field focused"));
    EXPECT_TRUE(waitToHear(composerField()->accessibleName(), mark, "the chat's message field", Sent::focus));
}

// (H) The connectors window by keys: Tab reaches its list, each entry the
// arrows light is heard by its name, and Return on a connector opens its
// page, heard by its title with the keyboard on its first control.
TEST_F(OrcaLists, TheConnectorsListTellsItsLitEntry)
{
    MessageField* field = composerField();
    ASSERT_TRUE(field);
    input.click(*field);
    ASSERT_TRUE(waitFor([&] { return field->hasFocus(); }, "the composer focused"));
    waitForQuiet();
    input.chord({"Control_L", "Shift_L", "m"});
    ASSERT_TRUE(waitFor([&] { return context().plugins().isOpen(); }, "the connectors open"));
    PluginsList* list = nullptr;
    for (int i = 0; i < 10 && !list; ++i) {
        input.chord({"Tab"});
        test::waitUntil([] { return false; }, 100);
        list = qobject_cast<PluginsList*>(QApplication::focusWidget());
    }
    ASSERT_TRUE(list) << "Tab never reached the list";
    waitForQuiet();
    auto litName = [list] {
        QAccessibleInterface* entries = QAccessible::queryAccessibleInterface(list);
        for (int i = 0; entries && i < entries->childCount(); ++i) {
            QAccessibleInterface* entry = entries->child(i);
            if (entry && entry->state().focused)
                return entry->text(QAccessible::Name);
        }
        return QString();
    };
    QString name = litName();
    for (int step = 0; step < 3; ++step) {
        SCOPED_TRACE(step);
        const QString before = name;
        const Mark mark = heardCount();
        input.chord({"Down"});
        ASSERT_TRUE(waitFor(
            [&] {
                name = litName();
                return !name.isEmpty() && name != before;
            },
            "the next entry lit"));
        EXPECT_TRUE(waitToHear(name.section(u',', 0, 0), mark, "the lit entry"));
        waitForQuiet();
    }
    // On to a connector (past a category's heading), and Return opens its
    // page: heard by its title, the keyboard on its first control.
    for (int i = 0; i < 3 && !list->litKey().startsWith(u"entry:"); ++i) {
        const QString before = list->litKey();
        input.chord({"Down"});
        waitFor([&] { return list->litKey() != before; }, "the next entry lit", 5000);
    }
    ASSERT_TRUE(list->litKey().startsWith(u"entry:")) << list->litKey().toStdString();
    waitForQuiet();
    const Mark opened = heardCount();
    input.chord({"Return"});
    ASSERT_TRUE(waitFor([&] { return !context().plugins().model().path().isEmpty(); }, "the connector's page"));
    PluginsPanel* panel = nullptr;
    for (QWidget* up = list->parentWidget(); up && !panel; up = up->parentWidget())
        panel = qobject_cast<PluginsPanel*>(up);
    ASSERT_TRUE(panel && panel->pages());
    const QString title = panel->head()->titleText()->text();
    ASSERT_FALSE(title.isEmpty());
    EXPECT_TRUE(hearAnnounced(title, opened, "the page's title"));
    ASSERT_TRUE(waitFor([&] { return panel->pages()->isAncestorOf(QApplication::focusWidget()); },
                        "the keyboard on the page"));
    QAccessibleInterface* first = QAccessible::queryAccessibleInterface(QApplication::focusWidget());
    const QString firstName = first ? first->text(QAccessible::Name) : QString();
    ASSERT_FALSE(firstName.isEmpty()) << "the page's first control has no name: "
                                      << QApplication::focusWidget()->metaObject()->className() << " "
                                      << QApplication::focusWidget()->objectName().toStdString();
    EXPECT_TRUE(waitToHear(firstName, opened, "the page's first control", Sent::focus));
    waitForQuiet();
    pressUntil({"Escape"}, [&] { return !context().plugins().isOpen(); }, 3);
    ASSERT_TRUE(waitFor([&] { return !context().plugins().isOpen(); }, "the connectors closed"));
}

} // namespace OrcaListsJourneys
