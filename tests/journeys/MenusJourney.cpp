#include "Journey.h"

#include "app/composer/MessageField.h"
#include "app/composer/PickList.h"
#include "app/feedback/private/FeedbackSheetParts.h"
#include "app/feedback/DesktopFeedbackSheet.h"
#include "app/kit/SettingsBlocks.h"
#include "app/newchat/DesktopNewAgentSheet.h"
#include "app/newchat/NewChatPane.h"
#include "app/newchat/private/RecipientMenu.h"
#include "app/newchat/private/ToField.h"
#include "app/settings/private/SettingsHelpPage.h"
#include "app/settings/SettingsLayer.h"
#include "app/shell/MainScreen.h"
#include "app/state/FeedbackSheets.h"
#include "app/state/NewChatState.h"
#include "app/state/SettingsState.h"
#include "app/state/WindowState.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>

namespace MenusJourneys {

using namespace pelmar;
using namespace pelmar::journey;

class MenusJourney : public Journey {
protected:
    // Opens a menu of the menu bar by its title and clicks its item.
    void choose(const QString& menuTitle, const QString& itemText, QString* shortcut = nullptr)
    {
        QMenuBar* bar = window().menuBar();
        QMenu* menu = nullptr;
        for (QAction* top : bar->actions()) {
            if (top->menu() && QString(top->text()).remove(u'&') == menuTitle)
                menu = top->menu();
        }
        ASSERT_TRUE(menu) << "no menu " << menuTitle.toStdString();
        input.click(*bar, bar->actionGeometry(menu->menuAction()).center());
        ASSERT_TRUE(waitFor([&] { return menu->isVisible(); }, "the menu open"));
        QAction* item = nullptr;
        for (QAction* action : menu->actions()) {
            if (action->text() == itemText)
                item = action;
        }
        ASSERT_TRUE(item) << "no item " << itemText.toStdString() << " in " << menuTitle.toStdString();
        if (shortcut)
            *shortcut = item->shortcut().toString(QKeySequence::NativeText);
        EXPECT_TRUE(item->isEnabled());
        input.click(*menu, menu->actionGeometry(item).center());
        ASSERT_TRUE(waitFor([&] { return !menu->isVisible(); }, "the menu closed"));
    }

    // Settings ▸ Help & support ▸ Send feedback, by clicks.
    DesktopFeedbackSheet* openFeedbackSheet()
    {
        input.chord({"Control_L", "comma"});
        SettingsNav* nav = nullptr;
        if (!waitFor([&] { return (nav = screen().findChild<SettingsNav*>()) && nav->isVisible(); },
                     "the settings' pages"))
            return nullptr;
        input.click(*nav->entry(SettingsState::Page::help));
        SettingsHelpPage* page = nullptr;
        if (!waitFor([&] { return (page = screen().findChild<SettingsHelpPage*>()) && page->isVisible(); },
                     "the help page"))
            return nullptr;
        input.click(*page->feedbackRow());
        DesktopFeedbackSheet* sheet = nullptr;
        if (!waitFor([&] { return (sheet = window().findChild<DesktopFeedbackSheet*>()) && sheet->isVisible(); },
                     "the feedback sheet"))
            return nullptr;
        return sheet;
    }

    NewChatPane* newChatPane() const
    {
        for (auto* pane : screen().findChildren<NewChatPane*>()) {
            if (pane->isVisible())
                return pane;
        }
        return nullptr;
    }

    // The application's windows the desktop would list (the task bar, the
    // window switcher): its visible top-level windows that are not popups.
    QList<QWidget*> listedWindows() const
    {
        QList<QWidget*> listed;
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top->isVisible() && !(top->windowFlags() & (Qt::Popup & ~Qt::Window)) && top->windowType() != Qt::ToolTip
                && top->windowType() != Qt::Tool)
                listed.append(top);
        }
        return listed;
    }
};

// File > New Chat and Ctrl+Shift+N open the new-chat pane with its
// recipient field taking the keys; Escape closes it.
TEST_F(MenusJourney, NewChatFromTheFileMenuAndCtrlShiftN)
{
    QString shortcut;
    choose(QStringLiteral("File"), QStringLiteral("New Chat"), &shortcut);
    EXPECT_EQ(shortcut, QStringLiteral("Ctrl+Shift+N"));
    NewChatPane* pane = nullptr;
    ASSERT_TRUE(waitFor([&] { return (pane = newChatPane()) && context().newChat().isOpen(); }, "the new chat pane"));
    ASSERT_TRUE(waitFor([&] { return pane->isAncestorOf(QApplication::focusWidget()); }, "the recipient field focused"));
    input.type(QStringLiteral("Zed"));
    EXPECT_EQ(context().newChat().query(), QStringLiteral("Zed"));
    input.chord({"Escape"});
    input.chord({"Escape"});
    input.chord({"Escape"});
    ASSERT_TRUE(waitFor([&] { return !context().newChat().isOpen(); }, "the new chat pane closed"));

    input.chord({"Control_L", "Shift_L", "n"});
    ASSERT_TRUE(waitFor([&] { return newChatPane() && context().newChat().isOpen(); }, "the pane again from the keys"));
}

// From the composer, F10 opens the first menu and Alt with a menu's letter
// opens that menu; nothing of either reaches the field.
TEST_F(MenusJourney, F10AndAltWithALetterOpenTheMenus)
{
    clickChat(chats().first());
    ASSERT_TRUE(waitFor([&] { return composerField() && QApplication::focusWidget() == composerField(); },
                        "the composer holding the keyboard"));
    QMenuBar* bar = window().menuBar();
    auto openMenu = [] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); };
    auto title = [](const QMenu* menu) { return QString(menu->title()).remove(u'&'); };

    // One Escape closes the menu and leaves the bar, giving the keyboard
    // back to the field, as the desktop's other applications do; F6 then
    // moves it on as ever.
    auto leave = [&] {
        input.chord({"Escape"});
        ASSERT_TRUE(waitFor([&] { return !openMenu(); }, "the menu closed"));
        ASSERT_TRUE(waitFor([&] { return !bar->activeAction() && QApplication::focusWidget() == composerField(); },
                            "the keyboard back in the field"));
        waitAtRest([&] { return QApplication::focusWidget(); }, "the keyboard at rest");
        ASSERT_EQ(QApplication::focusWidget(), composerField()) << "the keyboard left the field again";
    };

    input.chord({"F10"});
    ASSERT_TRUE(waitFor([&] { return openMenu() && openMenu()->isVisible(); }, "a menu open by F10"));
    EXPECT_EQ(title(openMenu()), u"Pelmar");
    ASSERT_NO_FATAL_FAILURE(leave());

    const struct {
        const char* letter;
        const char16_t* menu;
    } letters[] = {{"p", u"Pelmar"}, {"f", u"File"}, {"v", u"View"}, {"a", u"Agent"}};
    for (const auto& [letter, menu] : letters) {
        SCOPED_TRACE(letter);
        input.chord({"Alt_L", letter});
        ASSERT_TRUE(waitFor([&] { return openMenu() && openMenu()->isVisible(); }, "a menu open by Alt and its letter"));
        EXPECT_EQ(title(openMenu()), QString::fromUtf16(menu));
        ASSERT_NO_FATAL_FAILURE(leave());
    }
    MessageField* composer = composerField();
    ASSERT_TRUE(composer);
    EXPECT_TRUE(composer->toPlainText().isEmpty()) << "a key reached the field: " << composer->toPlainText().toStdString();
    input.chord({"F6"});
    EXPECT_TRUE(waitFor([&] { return QApplication::focusWidget() && QApplication::focusWidget() != composer; },
                        "F6 moving the keyboard on after the menus"));
}

// After a recipient is picked, by Tab or by a click on its row, the To
// field keeps the keys: what is typed next lands in it, and Escape closes
// the pane (the first hides the menu, the next closes). The agent picked is
// not the one shown, so its chat is made under the To line as the pick is
// made; nothing moves the demo's clock, as nothing moves it for a person.
TEST_F(MenusJourney, ThePickedRecipientLeavesTheKeysInTheToField)
{
    NewChatState& state = context().newChat();
    // An agent's row, but for the agent whose chat the window shows.
    const auto agentRow = [&](NewChatPane* pane) -> int {
        const QList<NewChat::Row>& rows = pane->menu()->shownRows();
        const QString selected = context().window().selected().value_or(QString());
        for (int i = 0; i < rows.size(); ++i) {
            if (rows[i].kind == NewChat::Row::Kind::Agent && !rows[i].isGroup && rows[i].id != selected)
                return i;
        }
        return -1;
    };
    for (const bool byClick : {false, true}) {
        SCOPED_TRACE(byClick ? "by click" : "by Tab");
        input.chord({"Control_L", "Shift_L", "n"});
        NewChatPane* pane = nullptr;
        ASSERT_TRUE(waitFor([&] { return (pane = newChatPane()) && state.isOpen(); }, "the new chat pane"));
        ToField* field = pane->toLine()->field();
        ASSERT_TRUE(waitFor([&] { return QApplication::focusWidget() == field; }, "the To field focused"));
        ASSERT_TRUE(waitFor([&] { return pane->menu()->isVisible() && agentRow(pane) >= 0; }, "an agent in the menu"));
        const QString picked = pane->menu()->shownRows().at(agentRow(pane)).id;
        if (byClick) {
            input.click(*pane->menu(), pane->menu()->rowRect(agentRow(pane)).center().toPoint());
        } else {
            // Tab picks the lit row: an agent once typing narrowed to it.
            const QString name = pane->menu()->shownRows().at(agentRow(pane)).name;
            input.type(name);
            ASSERT_TRUE(waitFor([&] { return state.query() == name; }, "the name typed"));
            input.chord({"Tab"});
        }
        ASSERT_TRUE(waitFor([&] { return state.recipients().size() == 1; }, "the recipient picked"));
        ASSERT_EQ(state.recipients().front().id, picked);
        ASSERT_TRUE(waitFor([&] { return pane->chat() && pane->chat()->isVisible(); }, "its chat under the To line"));
        ASSERT_TRUE(waitAtRest([&] { return QApplication::focusWidget(); }, "the keys at rest"));
        EXPECT_EQ(QApplication::focusWidget(), field)
            << "the keyboard is on "
            << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing");
        input.type(QStringLiteral("hi"));
        EXPECT_TRUE(waitFor([&] { return state.query() == QStringLiteral("hi"); }, "typing in the To field"));
        if (!byClick) {
            // Emptied, a Backspace takes the recipient off.
            input.chord({"BackSpace"});
            input.chord({"BackSpace"});
            input.chord({"BackSpace"});
            ASSERT_TRUE(waitFor([&] { return state.recipients().isEmpty(); }, "the recipient removed"));
        } else {
            input.chord({"Escape"});
            ASSERT_TRUE(waitFor([&] { return state.query().isEmpty(); }, "Escape emptying the field"));
        }
        // Escape with the field empty: the menu, then the pane.
        input.chord({"Escape"});
        ASSERT_TRUE(waitFor([&] { return !state.menuOpen(); }, "Escape closing the menu"));
        input.chord({"Escape"});
        ASSERT_TRUE(waitFor([&] { return !state.isOpen(); }, "Escape closing the pane"));
    }
}

// The Pelmar menu holds Settings… with Ctrl+, beside it, and opens them.
TEST_F(MenusJourney, SettingsFromThePelmarMenu)
{
    QString shortcut;
    choose(QStringLiteral("Pelmar"), QStringLiteral("Settings…"), &shortcut);
    EXPECT_EQ(shortcut, QStringLiteral("Ctrl+,"));
    ASSERT_TRUE(waitFor([&] { return context().settingsState().isOpen(); }, "the settings open"));
    EXPECT_EQ(context().settingsState().page(), SettingsState::Page::general);
}

// New Agent is a sheet inside the window: no second window for the
// desktop to list; a press beside it closes it.
TEST_F(MenusJourney, NewAgentIsASheetOfTheWindow)
{
    input.chord({"Control_L", "n"});
    DesktopNewAgentSheet* sheet = nullptr;
    ASSERT_TRUE(waitFor(
        [&] {
            sheet = window().findChild<DesktopNewAgentSheet*>();
            return sheet && sheet->isVisible() && sheet->nameField()->hasFocus();
        },
        "the new agent sheet, its name field focused"));
    EXPECT_FALSE(sheet->isWindow());
    EXPECT_EQ(listedWindows(), QList<QWidget*>{&window()});
    const QRect inWindow(sheet->mapTo(&window(), QPoint(0, 0)), sheet->size());
    EXPECT_TRUE(window().rect().contains(inWindow));
    input.type(QStringLiteral("Scout"));
    EXPECT_EQ(sheet->nameField()->text(), QStringLiteral("Scout"));
    // Tab keeps to the sheet's fields.
    for (int i = 0; i < 4; ++i) {
        input.chord({"Tab"});
        EXPECT_TRUE(sheet->isAncestorOf(QApplication::focusWidget())) << "Tab " << i << " left the sheet";
    }
    // A press on the sidebar, beside the sheet, closes it and nothing else.
    const QString shown = shownChat();
    input.click(*screen().sidebarColumn(), QPoint(20, screen().sidebarColumn()->height() - 60));
    ASSERT_TRUE(waitFor([&] { return !context().newChat().newAgent(); }, "the sheet closed"));
    EXPECT_EQ(shownChat(), shown);
}

// Send Feedback from the help page is a sheet inside the window too;
// Escape closes it.
TEST_F(MenusJourney, SendFeedbackIsASheetOfTheWindow)
{
    DesktopFeedbackSheet* sheet = openFeedbackSheet();
    ASSERT_TRUE(sheet);
    EXPECT_FALSE(sheet->isWindow());
    EXPECT_EQ(listedWindows(), QList<QWidget*>{&window()});
    const QRect inWindow(sheet->mapTo(&window(), QPoint(0, 0)), sheet->size());
    EXPECT_TRUE(window().rect().contains(inWindow));
    ASSERT_TRUE(waitFor([&] { return sheet->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == sheet; },
                        "the keys in the sheet"));
    input.chord({"Escape"});
    ASSERT_TRUE(waitFor([&] { return !context().feedback().showing(); }, "the sheet closed"));
    EXPECT_TRUE(context().settingsState().isOpen()) << "Escape closed the settings under the sheet too";
}

// Once the feedback is sent, the "Feedback sent" page keeps the keys:
// Return (its Done) closes it, and so does Escape.
TEST_F(MenusJourney, TheSentPageClosesByReturnAndByEscape)
{
    for (const char* key : {"Return", "Escape"}) {
        SCOPED_TRACE(key);
        if (context().settingsState().isOpen()) {
            input.chord({"Escape"});
            ASSERT_TRUE(waitFor([&] { return !context().settingsState().isOpen(); }, "the settings closed"));
        }
        DesktopFeedbackSheet* sheet = openFeedbackSheet();
        ASSERT_TRUE(sheet);
        ASSERT_TRUE(waitFor([&] { return sheet->editor() && sheet->editor()->field()->hasFocus(); },
                            "the message field has the keys"));
        input.type(QStringLiteral("The dark mode is lovely"));
        input.chord({"Control_L", "Return"});
        ASSERT_TRUE(advanceUntil([&] { return sheet->page() == DesktopFeedbackSheet::Page::done; }, "the sent page"));
        EXPECT_TRUE(sheet->pageTexts().contains(QStringLiteral("Feedback sent")));
        input.chord({key});
        ASSERT_TRUE(waitFor([&] { return !context().feedback().showing(); }, "the sheet closed"));
        EXPECT_TRUE(context().settingsState().isOpen()) << "the key closed the settings under the sheet too";
    }
}

// The slash list marks its actions with the command symbol and its skills
// with sparkles; no word stands in a row's icon place.
TEST_F(MenusJourney, SlashActionsAreMarkedWithTheCommandSymbol)
{
    MessageField* field = composerField();
    ASSERT_TRUE(field);
    input.click(*field);
    input.type(QStringLiteral("/"));
    PickList* list = nullptr;
    ASSERT_TRUE(waitFor(
        [&] {
            for (QWidget* widget : QApplication::allWidgets()) {
                if (auto* shown = qobject_cast<PickList*>(widget); shown && shown->isVisible())
                    list = shown;
            }
            return list && !list->rows().isEmpty();
        },
        "the slash list"));
    int actions = 0;
    for (int i = 0; i < list->rows().size(); ++i) {
        const auto* slash = std::get_if<ComposerLists::SlashItem>(&list->rows().at(i).value);
        ASSERT_TRUE(slash);
        if (slash->action()) {
            ++actions;
            EXPECT_EQ(list->iconSymbol(i), QStringLiteral("command")) << slash->action()->label.toStdString();
        } else {
            EXPECT_EQ(list->iconSymbol(i), QStringLiteral("sparkles"));
        }
    }
    EXPECT_GT(actions, 0) << "no action offered";
}

} // namespace MenusJourneys
