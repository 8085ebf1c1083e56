#include "Journey.h"

#include "app/chat/ChatPane.h"
#include "app/chat/private/EmojiPopover.h"
#include "app/chat/private/Tapback.h"
#include "app/chat/TranscriptView.h"
#include "app/composer/Composer.h"
#include "app/credentials/CredentialRows.h"
#include "app/credentials/DesktopCredentialSheet.h"
#include "app/credentials/SettingsCredentialsPage.h"
#include "app/computer/ComputerPreview.h"
#include "app/composer/MessageField.h"
#include "app/composer/private/ComposerButtons.h"
#include "app/kit/ChatHeader.h"
#include "app/kit/SettingsBlocks.h"
#include "app/settings/SettingsLayer.h"
#include "app/settings/private/SettingsGeneralPage.h"
#include "app/settings/private/SettingsHelpPage.h"
#include "app/shell/MainScreen.h"
#include "app/sidebar/AgentList.h"
#include "app/sidebar/SidebarBlocks.h"
#include "app/sidebar/private/HiddenAgentsSheet.h"
#include "app/signin/AboutLayer.h"
#include "app/signin/AccountMenuPopup.h"
#include "app/signin/SignInScreen.h"
#include "app/state/AccountState.h"
#include "app/state/ChatControl.h"
#include "app/state/NewChatState.h"
#include "app/state/WindowState.h"
#include "app/state/FeedbackSheets.h"
#include "app/state/OverlayFlags.h"
#include "app/state/PaneState.h"
#include "app/state/PluginsState.h"
#include "app/state/SearchState.h"
#include "app/state/SettingsState.h"
#include "app/state/Viewers.h"
#include "app/ui/FocusReturn.h"
#include "app/ui/FocusRing.h"
#include "core/base/Detach.h"
#include "core/store/SidebarStore.h"
#include "core/store/AppStore.h"
#include "core/store/ChatBook.h"
#include "core/transcript/ChatRow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>

namespace FocusJourneys {

using namespace pelmar;
using namespace pelmar::journey;
using namespace std::chrono_literals;

// Where the keyboard is after each open and close, driven by real keys.
class FocusJourney : public Journey {
protected:
    static QWidget* focus() { return QApplication::focusWidget(); }

    bool pressUntil(std::initializer_list<const char*> keys, const std::function<bool()>& reached, int limit)
    {
        // Each press given the time a busy machine takes to move the focus,
        // so that none goes past the control it was for.
        for (int i = 0; i < limit && !reached(); ++i) {
            input.chord(keys);
            test::waitUntil(reached, 250);
        }
        return reached();
    }

    SettingsLayer* settingsLayer() const
    {
        return qobject_cast<SettingsLayer*>(screen().layer(MainScreen::Layer::settings));
    }

    // Ctrl+, from the composer, waiting for the panel to hold the keyboard.
    SettingsPanel* openSettings()
    {
        input.chord({"Control_L", "comma"});
        SettingsLayer* layer = settingsLayer();
        if (!waitFor([&] { return layer && layer->isVisible() && layer->panel() && layer->isAncestorOf(focus()); },
                     "settings open, holding the keyboard"))
            return nullptr;
        return layer->panel();
    }

    static std::string describe()
    {
        QWidget* at = focus();
        return at ? std::string(at->metaObject()->className()) + " \"" + at->accessibleName().toStdString() + '"'
                  : std::string("nothing");
    }

    // The sidebar's account disc, the one shown.
    QAbstractButton* accountDisc() const
    {
        for (auto* disc : screen().findChildren<QAbstractButton*>(QStringLiteral("accountDisc")))
            if (disc->isVisible())
                return disc;
        return nullptr;
    }

    // F6 to the sidebar, then Tab to the account disc.
    // F6 into the sidebar, where the keyboard last was there.
    bool toSidebar()
    {
        return pressUntil({"F6"}, [this] { return screen().sidebarColumn()->isAncestorOf(focus()); }, 5);
    }

    bool toSidebarList()
    {
        const bool there = toSidebar();
        EXPECT_EQ(focus(), &sidebarList()) << "F6 went to " << describe();
        return there && focus() == &sidebarList();
    }

    bool toAccountDisc()
    {
        if (!toSidebar())
            return false;
        return pressUntil({"Tab"}, [this] { return focus() && focus() == accountDisc(); }, 12);
    }

    // The account menu, open.
    static QMenu* accountMenu()
    {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        return menu && menu->objectName() == AccountMenu::menuName && menu->isVisible() ? menu : nullptr;
    }

    // The arrows to the open menu's item named `text`, and Return on it.
    bool chooseInMenu(const QString& text)
    {
        QMenu* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return false;
        auto on = [&] { return menu->activeAction() && menu->activeAction()->text() == text; };
        if (!pressUntil({"Down"}, on, 12))
            return false;
        input.chord({"Return"});
        return true;
    }

    // Signed out by keys: the sign-in card shows with the keyboard on its
    // first control, "Continue to sign in", the focus ring around that
    // control and not around the card.
    void expectSignInKeyboard()
    {
        SignInScreen* signIn = nullptr;
        ASSERT_TRUE(waitFor(
            [&] {
                signIn = window().findChild<SignInScreen*>();
                return signIn && signIn->isVisible() && signIn->landing() && signIn->landing()->isVisible();
            },
            "the sign-in card"));
        Landing* landing = signIn->landing();
        QWidget* first = landing->continueButton();
        EXPECT_TRUE(waitFor([&] { return window().isActiveWindow() && focus() == first; }, "Continue focused"))
            << "focus on " << describe();
        EXPECT_FALSE(landing->hasFocus()) << "the card itself holds the keyboard";
        FocusRing* ring = FocusRing::instance();
        ASSERT_TRUE(ring);
        EXPECT_TRUE(waitFor([&] { return ring->target() == first; }, "the ring around Continue"));
        const QRect around(ring->ring()->mapTo(&window(), QPoint()), ring->ring()->size());
        const QRect control(first->mapTo(&window(), QPoint()), first->size());
        EXPECT_TRUE(around.contains(control) && around.height() < control.height() * 2)
            << "the ring is not around the control";
    }

    // "Sign out?" asked, its default "Sign out" taken by Return.
    void confirmSignOutByReturn()
    {
        QMessageBox* box = nullptr;
        ASSERT_TRUE(waitFor(
            [&] {
                box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                return box && box->objectName() == u"signOutQuestion" && box->isActiveWindow();
            },
            "Sign out? asked"));
        ASSERT_TRUE(box->defaultButton());
        EXPECT_EQ(box->defaultButton()->text(), AccountMenu::signOutButton());
        input.chord({"Return"});
    }

    // The composer of the shown chat holds the keyboard and Enter sends
    // what is typed there.
    void expectComposerSends(const char* after)
    {
        SCOPED_TRACE(after);
        MessageField* field = composerField();
        ASSERT_TRUE(field);
        ASSERT_TRUE(waitFor([&] { return window().isActiveWindow() && focus() == field; }, "the composer focused"))
            << "focus on " << (focus() ? focus()->metaObject()->className() : "nothing");
        const QString chat = shownChat();
        const QString text = QStringLiteral("after %1").arg(QString::fromLatin1(after));
        input.type(text + u'\n');
        auto sent = [&] {
            for (const Entry& entry : chatBook().transcript(chat)) {
                if (Entry::isFromUser(entry.kind, entry.raw) && entry.content().value_or(QString()).contains(text))
                    return true;
            }
            return false;
        };
        EXPECT_TRUE(advanceUntil(sent, "the message sent by Enter", 10s, 50ms));
    }
};

// Ctrl+, lands on the shown page's row, never on "Log out"; Space there
// keeps the overlay and asks nothing. Tab goes from the row into the page,
// "Log out" and "Close" coming after it. Help & support's rows are reached by Tab, Return on "Send
// feedback" opens its sheet, and Escape gives the keyboard back to the row.
TEST_F(FocusJourney, SettingsLandOnAnOrdinaryControlAndTabReachesSendFeedback)
{
    ASSERT_TRUE(waitFor([this] { return composerField() && composerField()->hasFocus(); }, "the composer focused"));
    SettingsPanel* panel = openSettings();
    ASSERT_TRUE(panel);
    SettingsNav* nav = panel->nav();
    EXPECT_EQ(focus(), nav->entry(SettingsState::Page::general));
    EXPECT_NE(focus(), nav->logOut());
    input.chord({"space"});
    test::waitUntil([] { return false; }, 200);
    EXPECT_TRUE(context().settingsState().isOpen());
    EXPECT_FALSE(qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) << "Space asked to sign out";

    // The pages' rows are one stop: Tab goes from the shown page's row into
    // the page it shows, before "Log out" and "Close", and Shift+Tab comes
    // back to the row.
    input.chord({"Tab"});
    EXPECT_TRUE(waitFor([&] { return focus() && panel->scrollArea()->isAncestorOf(focus()); }, "Tab into the page"))
        << "Tab went to " << (focus() ? focus()->accessibleName().toStdString() : "nothing");
    input.chord({"Shift_L", "Tab"});
    ASSERT_TRUE(waitFor([&] { return focus() == nav->entry(SettingsState::Page::general); }, "back on General"));
    // Back from the rows, round to "Close" and "Log out".
    input.chord({"Shift_L", "Tab"});
    EXPECT_TRUE(waitFor([&] { return focus() == panel->closeButton(); }, "Shift+Tab round to Close"));
    input.chord({"Shift_L", "Tab"});
    EXPECT_TRUE(waitFor([&] { return focus() == nav->logOut(); }, "Shift+Tab on to Log out"));
    input.chord({"Tab"});
    input.chord({"Tab"});
    ASSERT_TRUE(waitFor([&] { return focus() == nav->entry(SettingsState::Page::general); }, "Tab round to General"));

    // Down the rows by the arrows, to Help & support, and Return shows it;
    // then Tab to "Send feedback" within the page's few controls.
    SettingsNavEntry* help = nav->entry(SettingsState::Page::help);
    ASSERT_TRUE(help);
    ASSERT_TRUE(pressUntil({"Down"}, [&] { return focus() == help; }, 12));
    EXPECT_EQ(context().settingsState().page(), SettingsState::Page::general) << "the arrows switched the page";
    input.chord({"Return"});
    ASSERT_TRUE(waitFor([&] { return context().settingsState().page() == SettingsState::Page::help; }, "help shown"));
    SettingsLinkRow* feedbackRow = nullptr;
    ASSERT_TRUE(waitFor(
        [&] {
            for (SettingsLinkRow* row : panel->findChildren<SettingsLinkRow*>())
                if (row->label() == u"Send feedback" && row->isVisible())
                    feedbackRow = row;
            return feedbackRow != nullptr;
        },
        "the Send feedback row"));
    ASSERT_TRUE(pressUntil({"Tab"}, [&] { return focus() == feedbackRow; }, 8)) << "Tab never reached Send feedback";
    input.chord({"Return"});
    FeedbackSheets& sheets = context().feedback();
    ASSERT_TRUE(waitFor([&] { return sheets.showing() == FeedbackSheets::Kind::feedback; }, "the feedback sheet"));
    ASSERT_TRUE(waitFor([&] { return focus() && !panel->isAncestorOf(focus()); }, "the sheet holding the keyboard"));
    input.chord({"Escape"});
    ASSERT_TRUE(waitFor([&] { return !sheets.showing(); }, "the sheet closed"));
    EXPECT_TRUE(waitFor([&] { return focus() == feedbackRow; }, "the keyboard back on Send feedback"));
    EXPECT_FALSE(FocusReturn::neverReturn(focus()));

    // Escape closes the overlay; the composer takes the keyboard.
    input.chord({"Escape"});
    ASSERT_TRUE(waitFor([&] { return !context().settingsState().isOpen(); }, "settings closed"));
    expectComposerSends("settings");
}

// "Add Login" by the arrows, Tab and Space: "New Login" is a sheet inside the main
// window, its name field holding the keyboard and Tab kept among its own
// controls; Escape closes it and the keyboard is back on "Add Login".
TEST_F(FocusJourney, NewLoginIsASheetOfTheWindowAndEscapeGivesTheKeyboardBack)
{
    ASSERT_TRUE(waitFor([this] { return composerField() && composerField()->hasFocus(); }, "the composer focused"));
    SettingsPanel* panel = openSettings();
    ASSERT_TRUE(panel);
    SettingsNavEntry* entry = panel->nav()->entry(SettingsState::Page::credentials);
    ASSERT_TRUE(entry);
    ASSERT_TRUE(pressUntil({"Down"}, [&] { return focus() == entry; }, 12));
    input.chord({"space"});
    SettingsCredentialsPage* page = nullptr;
    ASSERT_TRUE(waitFor(
        [&] {
            for (SettingsCredentialsPage* shown : panel->findChildren<SettingsCredentialsPage*>())
                if (shown->isVisible() && shown->addLoginRow() && shown->addLoginRow()->isVisible())
                    page = shown;
            return page != nullptr;
        },
        "the credentials page"));
    QWidget* add = page->addLoginRow();
    ASSERT_TRUE(pressUntil({"Tab"}, [&] { return focus() == add; }, 30)) << "Tab never reached Add Login";
    input.chord({"space"});
    ASSERT_TRUE(waitFor([&] { return page->sheet() && page->sheet()->isVisible(); }, "the New Login sheet"));
    DesktopCredentialSheet* sheet = page->sheet();
    EXPECT_EQ(sheet->windowTitle(), "New Login");
    EXPECT_FALSE(sheet->isWindow()) << "a window of its own, framed by the window manager";
    EXPECT_EQ(sheet->window(), &window());
    EXPECT_TRUE(QRect(QPoint(), window().size()).contains(QRect(sheet->mapTo(&window(), QPoint()), sheet->size())));
    ASSERT_TRUE(waitFor([&] { return focus() == sheet->field("name"); }, "the name field focused"));
    for (int i = 0; i < 8; ++i) {
        input.chord({"Tab"});
        test::waitUntil([] { return false; }, 30);
        EXPECT_TRUE(focus() && sheet->isAncestorOf(focus())) << "Tab left the sheet";
    }
    input.chord({"Escape"});
    ASSERT_TRUE(waitFor([&] { return !page->sheet() || !page->sheet()->isVisible(); }, "the sheet closed"));
    EXPECT_TRUE(waitFor([&] { return focus() == add; }, "the keyboard back on Add Login"));
    EXPECT_TRUE(context().settingsState().isOpen());
}

// "+" then "Choose File" then Open: the picture is staged, the window is
// active again and the composer holds the keyboard, so Enter sends both.
TEST_F(FocusJourney, ChooseFileGivesTheKeyboardBackToTheComposer)
{
    const QDir home = QDir::home();
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::darkMagenta);
    ASSERT_TRUE(picture.save(home.filePath(QStringLiteral("shot.png"))));
    auto* composer = qobject_cast<Composer*>(chatPane()->composer());
    ASSERT_TRUE(composer);
    input.click(*composer->attachButton());
    QMenu* menu = nullptr;
    ASSERT_TRUE(waitFor([&] { return (menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())); }, "the menu"));
    QAction* choose = nullptr;
    for (QAction* action : menu->actions())
        if (action->text() == u"Choose File")
            choose = action;
    ASSERT_TRUE(choose);
    input.click(*menu, menu->actionGeometry(choose).center());
    QFileDialog* dialog = nullptr;
    ASSERT_TRUE(waitFor([&] { return (dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())); },
                        "the file dialog"));
    ASSERT_TRUE(waitFor([&] { return dialog->isActiveWindow(); }, "the dialog focused"));
    input.type(home.filePath(QStringLiteral("shot.png")) + u'\n');
    ASSERT_TRUE(waitFor([&] { return !QApplication::activeModalWidget(); }, "the dialog closed"));
    ChatControl& control = chatPane()->control();
    ASSERT_TRUE(waitFor([&] { return control.staged().size() == 1; }, "the picture staged"));
    expectComposerSends("choose file");
    EXPECT_TRUE(waitFor([&] { return control.staged().isEmpty(); }, "the picture sent"));
}

// A viewer opened from a file card in the transcript and closed by Escape,
// and find-in-chat closed by Escape: typing goes on in the composer.
TEST_F(FocusJourney, ClosingAViewerOrFindGivesTheComposerTheKeyboard)
{
    TranscriptView* view = transcript();
    ASSERT_TRUE(view);
    const std::optional<QRectF> row = view->rowRect(QStringLiteral("m1f"));
    ASSERT_TRUE(row && QRectF(view->viewport()->rect()).contains(row->center())) << "the file's card in view";
    input.click(*view->viewport(), QPoint(int(row->left()) + 60, int(row->center().y())));
    QWidget* layer = screen().layer(MainScreen::Layer::viewer);
    ASSERT_TRUE(waitFor([&] { return context().viewers().shown() && layer->isAncestorOf(focus()); }, "the viewer"));
    input.chord({"Escape"});
    ASSERT_TRUE(waitFor([&] { return !layer->isVisible(); }, "the viewer closed"));
    expectComposerSends("the viewer");

    input.chord({"Control_L", "f"});
    ChatControl& control = chatPane()->control();
    ASSERT_TRUE(waitFor([&] { return control.findOpen() && focus() != composerField(); }, "find open"));
    input.chord({"Escape"});
    ASSERT_TRUE(waitFor([&] { return !control.findOpen(); }, "find closed"));
    expectComposerSends("find");
}

// "Log out" in the account menu, reached by keys, and Return on "Sign out":
// the sign-in card shows with the keyboard on its first control.
TEST_F(FocusJourney, SigningOutFromTheAccountMenuPutsTheKeyboardOnTheSignInCardsFirstControl)
{
    ASSERT_TRUE(waitFor([this] { return composerField() && composerField()->hasFocus(); }, "the composer focused"));
    ASSERT_TRUE(toAccountDisc()) << "Tab never reached the account disc; on " << describe();
    input.chord({"space"});
    ASSERT_TRUE(waitFor([&] { return accountMenu() != nullptr; }, "the account menu"));
    ASSERT_TRUE(chooseInMenu(AccountMenu::logOut()));
    confirmSignOutByReturn();
    expectSignInKeyboard();
}

// The same from Settings' "Log out", reached by Tab and pressed by Space, which
// closes the overlay as it signs out.
TEST_F(FocusJourney, SigningOutFromSettingsPutsTheKeyboardOnTheSignInCardsFirstControl)
{
    ASSERT_TRUE(waitFor([this] { return composerField() && composerField()->hasFocus(); }, "the composer focused"));
    SettingsPanel* panel = openSettings();
    ASSERT_TRUE(panel);
    // "Log out" and "Close" come last: Shift+Tab from the pages' row.
    ASSERT_TRUE(pressUntil({"Shift_L", "Tab"}, [&] { return focus() == panel->nav()->logOut(); }, 4));
    input.chord({"space"});
    confirmSignOutByReturn();
    expectSignInKeyboard();
}

// Each overlay, sheet, pane, menu and viewer of the window opened by keys
// and closed by a key. After each close the keyboard is where the person
// acts next: the control that opened it, where Return opens it again, or
// else the shown chat's composer, where typing and Return send.
TEST_F(FocusJourney, EveryViewOpenedByKeysGivesTheKeyboardBackWhenItCloses)
{
    ASSERT_TRUE(waitFor([this] { return composerField() && composerField()->hasFocus(); }, "the composer focused"));
    // The chat's pane is made again when a view shown in its place goes
    // (the org chart): its parts are looked up at each use.
    ASSERT_TRUE(qobject_cast<Composer*>(chatPane()->composer()));
    auto attachButton = [this]() -> QWidget* {
        auto* composer = chatPane() ? qobject_cast<Composer*>(chatPane()->composer()) : nullptr;
        return composer ? composer->attachButton() : nullptr;
    };
    auto escape = [this] { input.chord({"Escape"}); };
    auto popupMenu = [] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); };
    auto pluginsSearch = [this]() -> QWidget* {
        QWidget* layer = screen().layer(MainScreen::Layer::plugins);
        return layer ? layer->findChild<QLineEdit*>(QStringLiteral("pluginsSearchField")) : nullptr;
    };
    // Settings at Help & support by its row, the keyboard on one of the
    // page's rows by Tab.
    auto helpRow = [this](bool issue) -> SettingsLinkRow* {
        SettingsLayer* layer = settingsLayer();
        SettingsHelpPage* page = layer ? layer->findChild<SettingsHelpPage*>() : nullptr;
        if (!page || !page->isVisible())
            return nullptr;
        return issue ? page->issueRow() : page->feedbackRow();
    };
    auto toHelpRow = [this, helpRow](bool issue) {
        if (!context().settingsState().isOpen()) {
            SettingsPanel* panel = openSettings();
            if (!panel)
                return false;
            SettingsNavEntry* help = panel->nav()->entry(SettingsState::Page::help);
            if (!pressUntil({"Down"}, [&] { return focus() == help; }, 12))
                return false;
            input.chord({"Return"});
        }
        if (!waitFor([&] { return helpRow(issue) != nullptr; }, "the help page"))
            return false;
        return pressUntil({"Tab"}, [&] { return focus() == helpRow(issue); }, 12);
    };
    // Opens the sheet of the help page's row by Return on it.
    auto pressHelpRow = [toHelpRow, this](bool issue) {
        return [toHelpRow, this, issue] {
            if (!toHelpRow(issue))
                return false;
            input.chord({"Return"});
            return true;
        };
    };
    auto toComposer = [this] { pressUntil({"F6"}, [this] { return focus() == composerField(); }, 5); };
    // Ctrl+K, `words` typed and Return on the palette's first line.
    auto fromPalette = [this](const char* words) {
        return [this, words] {
            input.chord({"Control_L", "k"});
            if (!advanceUntil([this] { return context().search().isOpen() && focus() != composerField(); },
                              "the palette's field", 5s, 50ms))
                return false;
            input.type(QString::fromLatin1(words));
            advance(300ms);
            input.chord({"Return"});
            return true;
        };
    };
    // One agent hidden from the sidebar, for the sheet that lists them.
    runDetached(pins().setAgentHiddenFromSidebar(chats().last(), true));
    ASSERT_TRUE(advanceUntil([this] { return store().hasHidden(); }, "an agent hidden", 5s, 50ms));
    auto hiddenSheet = [this]() -> HiddenAgentsSheet* {
        for (HiddenAgentsSheet* sheet : window().findChildren<HiddenAgentsSheet*>())
            if (sheet->isVisible())
                return sheet;
        return nullptr;
    };
    auto hiddenList = [hiddenSheet]() -> QWidget* { return hiddenSheet() ? hiddenSheet()->list() : nullptr; };
    auto zoneGroup = [this]() -> TimeZoneGroup* {
        SettingsLayer* layer = settingsLayer();
        TimeZoneGroup* group = layer ? layer->findChild<TimeZoneGroup*>() : nullptr;
        return group && group->isVisible() ? group : nullptr;
    };
    auto openPicker = []() -> EmojiPicker* {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* picker = top->isVisible() ? top->findChild<EmojiPicker*>() : nullptr; picker && picker->isVisible())
                return picker;
        return nullptr;
    };
    auto ringedAgentMessage = [this] {
        TranscriptView* rows = transcript();
        for (const ChatRow& row : rows->rows())
            if (row.id() == rows->focusRow())
                if (const Bubble* bubble = row.get<Bubble>(); bubble && !bubble->fromPerson)
                    return true;
        return false;
    };
    auto headerName = [this]() -> QWidget* {
        return chatPane() && chatPane()->chatHeader() ? chatPane()->chatHeader()->nameButton() : nullptr;
    };
    // A word of one of the shown chat's agent's messages.
    auto agentWord = [this] {
        for (const ChatRow& row : transcript()->rows()) {
            if (const Bubble* bubble = row.get<Bubble>(); bubble && !bubble->fromPerson) {
                for (const QString& each : bubble->text.split(u' ', Qt::SkipEmptyParts))
                    if (each.size() >= 6 && each.front().isLetter() && each.back().isLetter())
                        return each.toLower();
            }
        }
        return QString();
    };
    struct Case {
        const char* name;
        // Opens it by keys; false when the keys could not be pressed.
        std::function<bool()> open;
        std::function<bool()> shown;
        // Where the keyboard lands as it opens (none: anywhere ordinary in
        // it, or nowhere new for a pane that leaves it in the composer).
        std::function<QWidget*()> lands = {};
        bool takesKeyboard = true;
        std::function<void()> close = {};
        // The control the keyboard goes back to (none: the composer), and
        // what closes what that control lies in, after.
        std::function<QWidget*()> back = {};
        std::function<void()> after = {};
        // Return on `back` opens it again (else it does what that control
        // does, checked by the case's own steps).
        bool reopens = true;
    };
    const QList<Case> cases{
        {"settings", [this] { input.chord({"Control_L", "comma"}); return true; },
         [this] { return context().settingsState().isOpen(); }},
        {"palette", [this] { input.chord({"Control_L", "k"}); return true; },
         [this] { return context().search().isOpen(); }},
        {"global search", [this] { input.chord({"Control_L", "Shift_L", "f"}); return true; },
         [this] { return context().search().isOpen(); }},
        {"find in chat", [this] { input.chord({"Control_L", "f"}); return true; },
         [this] { return chatPane()->control().findOpen(); }},
        {"connectors", [this] { input.chord({"Control_L", "Shift_L", "m"}); return true; },
         [this] { return context().plugins().isOpen(); }, pluginsSearch},
        {"connectors from the palette",
         [this] {
             input.chord({"Control_L", "k"});
             if (!advanceUntil([this] { return context().search().isOpen() && focus() != composerField(); },
                               "the palette's field", 5s, 50ms))
                 return false;
             input.type(QStringLiteral("connect"));
             advance(300ms);
             input.chord({"Return"});
             return true;
         },
         [this] { return context().plugins().isOpen(); }, pluginsSearch},
        {"new agent", [this] { input.chord({"Control_L", "n"}); return true; },
         [this] { return context().newChat().newAgent(); }},
        {"new chat", [this] { input.chord({"Control_L", "Shift_L", "n"}); return true; },
         [this] { return context().newChat().isOpen(); }, {}, true,
         [this] { pressUntil({"Escape"}, [this] { return !context().newChat().isOpen(); }, 4); }},
        {"side pane", [this] { input.chord({"Control_L", "Shift_L", "i"}); return true; },
         [this] { return context().pane().isVisible(); }, {}, false,
         [this] { input.chord({"Control_L", "Shift_L", "i"}); }},
        {"org chart",
         [this] {
             input.type(QStringLiteral("/org"));
             advance(100ms);
             input.chord({"Return"});
             return true;
         },
         [this] { return context().window().orgChart(); }},
        {"attach menu",
         [&] {
             if (!pressUntil({"Shift_L", "Tab"}, [&] { return focus() == attachButton(); }, 6))
                 return false;
             input.chord({"space"});
             return true;
         },
         // Escape there leaves attaching for writing: the composer.
         [&] { return popupMenu() != nullptr; }},
        {"a file's viewer",
         [&] {
             TranscriptView* view = transcript();
             if (!pressUntil({"Shift_L", "F6"}, [&] { return view->hasFocus(); }, 4))
                 return false;
             input.chord({"Home"});
             if (!pressUntil({"Down"}, [&] { return view->focusRow() == u"m1f"; }, 40))
                 return false;
             input.chord({"Return"});
             return true;
         },
         // Opened by keys from its row, it gives the keyboard back to the
         // row, where the person reads on; F6 then reaches the composer.
         [this] { return context().viewers().shown().has_value(); }, {}, true, {},
         [this]() -> QWidget* { return transcript(); },
         [this] { pressUntil({"F6"}, [this] { return focus() == composerField(); }, 4); }},
        {"send feedback",
         pressHelpRow(false),
         [this] { return context().feedback().showing() == FeedbackSheets::Kind::feedback; }, {}, true, {},
         [&]() -> QWidget* { return helpRow(false); }, escape},
        {"report an issue",
         pressHelpRow(true),
         [this] { return context().feedback().showing() == FeedbackSheets::Kind::issue; }, {}, true, {},
         [&]() -> QWidget* { return helpRow(true); }, escape},
        {"hidden agents from the sidebar",
         [this] {
             if (!toSidebarList())
                 return false;
             input.chord({"End"});
             auto onFoot = [this] {
                 const std::optional<AgentList::Spot>& spot = sidebarList().focusSpot();
                 return spot && spot->kind == SidebarItem::Kind::hiddenFoot;
             };
             if (!pressUntil({"Up"}, onFoot, 3))
                 return false;
             input.chord({"Return"});
             return true;
         },
         [&] { return hiddenSheet() != nullptr; }, hiddenList, true, {},
         [this]() -> QWidget* { return &sidebarList(); }, toComposer},
        // What opened it (the palette) is gone: the composer.
        {"hidden agents from the palette", fromPalette("unhide"), [&] { return hiddenSheet() != nullptr; },
         hiddenList},
        {"account menu",
         [&] {
             if (!toAccountDisc())
                 return false;
             input.chord({"space"});
             return true;
         },
         [&] { return accountMenu() != nullptr; }, {}, true, {}, [&]() -> QWidget* { return accountDisc(); },
         toComposer},
        // Opened by the account menu's item, gone with the menu: the
        // composer.
        {"about",
         [&] {
             if (!toAccountDisc())
                 return false;
             input.chord({"space"});
             return waitFor([&] { return accountMenu() != nullptr; }, "the account menu")
                 && chooseInMenu(AccountMenu::about());
         },
         [this] { return context().account().aboutOpen(); },
         [this]() -> QWidget* {
             auto* layer = window().findChild<AboutLayer*>();
             return layer && layer->aboutCard() ? layer->aboutCard()->copyButton() : nullptr;
         }},
        {"time zone menu",
         [&] {
             if (!openSettings())
                 return false;
             TimeZoneGroup* group = nullptr;
             auto read = [&] {
                 return (group = zoneGroup()) && group->automatic()->isOn() && !group->automatic()->isDisabled();
             };
             if (!advanceUntil(read, "the settings read", 5s, 50ms)
                 || !pressUntil({"Tab"}, [&] { return focus() == group->automatic()->toggle(); }, 20))
                 return false;
             // The zone is set by hand, and its menu's button shows.
             input.chord({"space"});
             if (!advanceUntil([&] { return group->zoneButton()->isVisible() && group->zoneButton()->isEnabled(); },
                               "the zone's button", 5s, 50ms))
                 return false;
             // The switch, busy with the change, kept the keyboard.
             EXPECT_EQ(focus(), group->automatic()->toggle()) << "after Space, on " << describe();
             if (!pressUntil({"Tab"}, [&] { return focus() == group->zoneButton(); }, 4))
                 return false;
             input.chord({"space"});
             return true;
         },
         [&] { return popupMenu() != nullptr; }, {}, true, {},
         [&]() -> QWidget* { return zoneGroup() ? zoneGroup()->zoneButton() : nullptr; }, escape},
        // The zone set by hand above: a zone picked by Return in its menu.
        // The button, busy with the change, keeps the keyboard.
        {"time zone picked",
         [&] {
             if (!openSettings())
                 return false;
             TimeZoneGroup* group = nullptr;
             if (!advanceUntil([&] { return (group = zoneGroup()) && group->zoneButton()->isEnabled(); },
                               "the zone's button", 5s, 50ms)
                 || !pressUntil({"Tab"}, [&] { return focus() == group->zoneButton(); }, 20))
                 return false;
             input.chord({"space"});
             return true;
         },
         [&] { return popupMenu() != nullptr; }, {}, true,
         [&] {
             const QString before = zoneGroup()->zoneButton()->text();
             pressUntil({"Down"}, [&] { return popupMenu()->activeAction(); }, 3);
             input.chord({"Down"});
             input.chord({"Return"});
             EXPECT_TRUE(advanceUntil([&] { return zoneGroup()->zoneButton()->text() != before; }, "another zone", 5s,
                                      50ms));
         },
         [&]() -> QWidget* { return zoneGroup() ? zoneGroup()->zoneButton() : nullptr; }, escape},
        // "Log out" asks first; its question cancelled, the keyboard is back
        // on it (it opened the question), and Return asks again.
        {"sign out cancelled",
         [&] {
             SettingsPanel* panel = openSettings();
             if (!panel)
                 return false;
             if (!pressUntil({"Shift_L", "Tab"}, [&] { return focus() == panel->nav()->logOut(); }, 4))
                 return false;
             input.chord({"space"});
             return true;
         },
         [] {
             auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
             return box && box->objectName() == u"signOutQuestion" && box->isActiveWindow();
         },
         {}, true, {},
         [&]() -> QWidget* {
             SettingsLayer* layer = settingsLayer();
             return layer && layer->panel() ? layer->panel()->nav()->logOut() : nullptr;
         },
         escape},
        // Find with a match lit by typing alone: nothing the keys went to,
        // so the composer takes the keyboard back.
        {"find with a match",
         [&] {
             input.chord({"Control_L", "f"});
             if (!advanceUntil([&] { return chatPane()->control().findOpen() && focus() != composerField(); },
                               "find open", 5s, 50ms))
                 return false;
             input.type(agentWord());
             return advanceUntil([&] { return !chatPane()->matches().isEmpty(); }, "a match", 5s, 50ms);
         },
         [this] { return chatPane()->control().findOpen(); }},
        // The header's name opens the chat's pane by Return, its first field
        // holding the keyboard; Escape leaves the field for the name, and
        // closes the pane from there.
        {"agent settings from the header's name",
         [&] {
             if (!toSidebar() || !pressUntil({"Tab"}, [&] { return focus() == headerName(); }, 30))
                 return false;
             input.chord({"Return"});
             return true;
         },
         [this] { return context().pane().isVisible(); }, {}, true,
         [this] { pressUntil({"Escape"}, [this] { return !context().pane().isVisible(); }, 3); },
         [&]() -> QWidget* { return headerName(); }, toComposer},
        // From an agent's message, reached by keys: its menu, "Add
        // reaction", "More emoji". Closed, the keyboard is back on the
        // message, where the person reads on.
        {"emoji picker",
         [&] {
             TranscriptView* view = transcript();
             if (!pressUntil({"Shift_L", "F6"}, [&] { return view->hasFocus(); }, 4))
                 return false;
             input.chord({"End"});
             if (!pressUntil({"Up"}, ringedAgentMessage, 12))
                 return false;
             // The message's menu runs a loop of its own: driven from
             // inside it.
             QTimer poll;
             bool chosen = false;
             QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
                 QPointer<QMenu> menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                 if (!menu || !menu->isVisible() || chosen)
                     return;
                 chosen = true;
                 poll.stop();
                 auto onReact = [&] { return menu && menu->activeAction() && menu->activeAction()->text() == u"Add reaction"; };
                 for (int i = 0; i < 6 && !onReact(); ++i) {
                     input.chord({"Down"});
                     test::waitUntil(onReact, 1500);
                 }
                 input.chord({"Return"});
                 test::waitUntil([&] { return !menu || !menu->isVisible(); }, 5000);
             });
             poll.start(20);
             input.chord({"Shift_L", "F10"});
             if (!waitFor([] { return TapbackBar::openBar() != nullptr; }, "the reactions bar"))
                 return false;
             TapbackBar* bar = TapbackBar::openBar();
             if (!waitFor([&] { return bar->cells().first()->hasFocus(); }, "the bar's first emoji"))
                 return false;
             input.chord({"End"});
             if (!waitFor([&] { return bar->moreButton()->hasFocus(); }, "More emoji"))
                 return false;
             input.chord({"Return"});
             return true;
         },
         [&] { return openPicker() != nullptr; }, [&]() -> QWidget* { return openPicker()->field(); }, true, {},
         [this]() -> QWidget* { return transcript(); }, toComposer, false},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        ASSERT_TRUE(each.open()) << "the keys to open it found no way there";
        ASSERT_TRUE(advanceUntil(each.shown, "it open", 5s, 50ms));
        if (each.takesKeyboard) {
            // The palette hands its field the keyboard a moment after it
            // shows, on the demo's clock.
            ASSERT_TRUE(advanceUntil([&] { return focus() && focus() != composerField(); }, "it holding the keyboard",
                                     5s, 50ms));
            EXPECT_FALSE(FocusReturn::neverReturn(focus())) << "opened on " << describe();
        }
        if (each.lands) {
            EXPECT_TRUE(advanceUntil([&] { return focus() == each.lands(); }, "the keyboard where it lands", 2s, 50ms))
                << "opened on " << describe();
        }
        auto close = [&] {
            each.close ? each.close() : input.chord({"Escape"});
            return advanceUntil([&] { return !each.shown(); }, "it closed", 5s, 50ms);
        };
        ASSERT_TRUE(close());
        if (each.back) {
            QWidget* back = each.back();
            ASSERT_TRUE(back);
            EXPECT_TRUE(waitFor([&] { return focus() == back; }, "the keyboard back on what opened it"))
                << "back on " << describe();
            if (each.reopens) {
                // Return there opens it again.
                input.chord({"Return"});
                EXPECT_TRUE(advanceUntil(each.shown, "Return opening it again", 5s, 50ms));
                if (each.shown()) {
                    ASSERT_TRUE(close());
                }
                EXPECT_TRUE(waitFor([&] { return focus() == back; }, "the keyboard back again"))
                    << "back on " << describe();
            }
            if (each.after)
                each.after();
        }
        expectComposerSends(each.name);
    }
}

// A chat opened by a click in the sidebar, after the keys had been in the
// list on another chat's row: F6 into the sidebar lands on the open chat's
// row, and Return there keeps that chat open.
TEST_F(FocusJourney, F6IntoTheSidebarLandsOnTheOpenChatsRow)
{
    ASSERT_TRUE(waitFor([this] { return composerField() && composerField()->hasFocus(); }, "the composer focused"));
    AgentList& list = sidebarList();
    ASSERT_TRUE(toSidebarList());
    ASSERT_TRUE(list.focusSpot());
    EXPECT_EQ(list.focusSpot()->id, shownChat()) << "F6 landed on another chat";
    QString other;
    std::optional<QRect> rect;
    for (const AgentList::Spot& stop : list.focusStops()) {
        if (stop.kind == SidebarItem::Kind::row && stop.id != shownChat() && (rect = list.spotRect(stop))
            && list.viewport()->rect().contains(rect->center())) {
            other = stop.id;
            break;
        }
    }
    ASSERT_FALSE(other.isEmpty()) << "no other chat's row in view";
    ASSERT_TRUE(pressUntil({"F6"}, [this] { return focus() == composerField(); }, 5));
    input.click(*list.viewport(), rect->center());
    ASSERT_TRUE(waitFor([&] { return shownChat() == other; }, "the clicked chat open"));
    ASSERT_TRUE(toSidebarList());
    ASSERT_TRUE(list.focusSpot());
    EXPECT_EQ(list.focusSpot()->id, other) << "F6 landed on another chat";
    input.chord({"Return"});
    test::waitUntil([] { return false; }, 300);
    EXPECT_EQ(shownChat(), other) << "Return in the sidebar opened another chat";
}

// Shift+Tab from the composer into a chat whose last rows are cards lands
// on the transcript, on a row in view, as into a list, and not on a
// control deep inside the last card; Tab from a card's row then goes into
// that card's controls, and Shift+Tab from its first back to the row.
TEST_F(FocusJourney, ShiftTabIntoAChatLandsOnARowNotInsideTheLastCard)
{
    openChat(QStringLiteral("cards"));
    TranscriptView* view = transcript();
    ASSERT_TRUE(view);
    ASSERT_TRUE(waitFor([&] { return view->pinned() && !view->rows().isEmpty(); }, "the chat at its end"));
    ASSERT_TRUE(pressUntil({"F6"}, [this] { return focus() == composerField(); }, 5));
    auto* composer = qobject_cast<Composer*>(chatPane()->composer());
    ASSERT_TRUE(composer);
    // Back over the composer's own controls to the chat.
    ASSERT_TRUE(pressUntil({"Shift_L", "Tab"}, [&] { return !composer->isAncestorOf(focus()); }, 6))
        << "Shift+Tab stayed in the composer";
    ASSERT_EQ(focus(), view) << "Shift+Tab landed on " << describe();
    ASSERT_FALSE(view->focusRow().isEmpty());
    ASSERT_TRUE(view->rowContentRect(view->focusRow()).has_value());
    EXPECT_TRUE(view->viewport()->rect().intersects(view->rowContentRect(view->focusRow())->toAlignedRect()))
        << "the row landed on is out of view";

    // Up to a card's row; Tab goes into its controls, Shift+Tab back.
    QWidget* card = nullptr;
    for (int i = 0; i < 20 && !card; ++i) {
        card = view->rowWidget(view->focusRow());
        if (card) {
            const QList<QAbstractButton*> buttons = card->findChildren<QAbstractButton*>();
            if (std::any_of(buttons.cbegin(), buttons.cend(), [&](const QAbstractButton* button) {
                    return (button->focusPolicy() & Qt::TabFocus) && button->isEnabled() && button->isVisibleTo(card);
                }))
                break;
        }
        card = nullptr;
        const QString before = view->focusRow();
        input.chord({"Up"});
        waitFor([&] { return view->focusRow() != before; }, "the ring moving up", 2000);
    }
    ASSERT_TRUE(card) << "no card with a button near the chat's end";
    input.chord({"Tab"});
    ASSERT_TRUE(waitFor([&] { return focus() && card->isAncestorOf(focus()); }, "Tab into the card"));
    input.chord({"Shift_L", "Tab"});
    EXPECT_TRUE(waitFor([&] { return focus() == view; }, "Shift+Tab back to the row")) << "on " << describe();
}

// The chat's pane opened by a click on the header's name and closed by
// Escape: the keyboard is in the composer, where typing and Return send,
// not in the sidebar's list.
TEST_F(FocusJourney, ThePaneOpenedByAClickGivesTheComposerTheKeyboardWhenItCloses)
{
    ASSERT_TRUE(waitFor([this] { return composerField() && composerField()->hasFocus(); }, "the composer focused"));
    QWidget* name = chatPane()->chatHeader()->nameButton();
    input.click(*name);
    ASSERT_TRUE(advanceUntil([this] { return context().pane().isVisible(); }, "the pane open", 5s, 50ms));
    advance(1s);
    input.chord({"Escape"});
    ASSERT_TRUE(advanceUntil([this] { return !context().pane().isVisible(); }, "the pane closed", 5s, 50ms));
    advance(1s);
    EXPECT_FALSE(sidebarList().hasFocus()) << "the sidebar's list took the keyboard";
    expectComposerSends("the pane");
}

// The side pane reached by F6 and closed by Space on its close button: the
// keyboard comes back to the chat's composer, where the person was before
// the pane, not to a control of the sidebar Qt hands it on to.
TEST_F(FocusJourney, ThePaneClosedByItsCloseButtonGivesTheComposerTheKeyboard)
{
    ASSERT_TRUE(waitFor([this] { return composerField() && composerField()->hasFocus(); }, "the composer focused"));
    input.chord({"Control_L", "Shift_L", "i"});
    ASSERT_TRUE(waitFor([this] { return context().pane().isVisible(); }, "the pane open"));
    QWidget* column = screen().paneColumn();
    ASSERT_TRUE(pressUntil({"F6"}, [&] { return column->isAncestorOf(focus()); }, 5)) << "F6 never reached the pane";
    QAbstractButton* close = nullptr;
    for (auto* button : column->findChildren<QAbstractButton*>())
        if (button->isVisible() && button->accessibleName() == u"Close details")
            close = button;
    ASSERT_TRUE(close);
    // Out of the pane to the chat by Shift+Tab, and back by F6.
    ASSERT_TRUE(pressUntil({"Shift_L", "Tab"}, [&] { return !column->isAncestorOf(focus()); }, 12));
    QWidget* outside = focus();
    ASSERT_TRUE(pressUntil({"F6"}, [&] { return column->isAncestorOf(focus()); }, 5)) << "F6 never came back";
    ASSERT_TRUE(pressUntil({"Shift_L", "Tab"}, [&] { return focus() == close; }, 12)) << "no close button by keys";
    input.chord({"space"});
    ASSERT_TRUE(waitFor([this] { return !context().pane().isVisible(); }, "the pane closed"));
    ASSERT_TRUE(waitAtRest([] { return focus(); }, "the keyboard at rest"));
    EXPECT_TRUE(focus() == composerField() || focus() == outside) << "the keyboard is on " << describe();
    EXPECT_FALSE(screen().sidebarColumn()->isAncestorOf(focus())) << "the sidebar took the keyboard";
}

// The full computer view opened from the side pane's preview keeps the
// keyboard: Escape there never reaches the composer behind it, which
// would close the pane.
TEST_F(FocusJourney, EscapeInTheComputerViewLeavesTheSidePaneOpen)
{
    ComputerPreview* preview = nullptr;
    auto shownPreview = [&] {
        preview = nullptr;
        for (ComputerPreview* each : screen().paneColumn()->findChildren<ComputerPreview*>())
            if (each->isVisible() && each->openButton() && each->openButton()->isVisible())
                preview = each;
        return preview != nullptr;
    };
    // Pelmar's own chat, its pane opened by keys on the Computer tab.
    ASSERT_TRUE(waitFor([this] { return shownChat() == chats().value(0); }, "Pelmar's chat shown"));
    input.chord({"Control_L", "Shift_L", "i"});
    ASSERT_TRUE(advanceUntil([this] { return context().pane().isVisible(); }, "the side pane shown", 5s, 50ms));
    QAbstractButton* tab = nullptr;
    ASSERT_TRUE(waitFor(
        [&] {
            for (QAbstractButton* button : screen().paneColumn()->findChildren<QAbstractButton*>())
                if (button->accessibleName() == u"Computer" && button->isVisible())
                    tab = button;
            return tab != nullptr;
        },
        "the pane's Computer tab"));
    // The pane slides in on the demo's clock: clicked once at rest.
    advance(1s);
    ASSERT_TRUE(waitAtRest([&] { return tab->mapToGlobal(tab->rect().center()); }, "the pane at rest"));
    input.click(*tab);
    ASSERT_TRUE(advanceUntil(shownPreview, "a computer preview in the pane", 5s, 50ms));
    ASSERT_TRUE(preview) << "no chat of the demo shows its computer in the pane";
    input.click(*preview->openButton());
    ASSERT_TRUE(waitFor([&] { return context().flags().computerIsOpen; }, "the computer view open"));
    QWidget* layer = screen().layer(MainScreen::Layer::computer);
    test::waitUntil([] { return false; }, 300);
    EXPECT_TRUE(layer->isAncestorOf(focus()) || !focus()) << "the keyboard behind the computer view, on "
                                                          << focus()->metaObject()->className();
    input.chord({"Escape"});
    test::waitUntil([] { return false; }, 500);
    EXPECT_TRUE(context().pane().isOpen()) << "Escape closed the side pane behind the computer view";
    EXPECT_TRUE(context().flags().computerIsOpen);
}

} // namespace FocusJourneys
