#include "Journey.h"

#include "app/chat/ChatPane.h"
#include "app/chat/TranscriptView.h"
#include "app/composer/Composer.h"
#include "app/credentials/CredentialRows.h"
#include "app/credentials/DesktopCredentialSheet.h"
#include "app/credentials/SettingsCredentialsPage.h"
#include "app/computer/ComputerPreview.h"
#include "app/composer/MessageField.h"
#include "app/composer/private/ComposerButtons.h"
#include "app/kit/SettingsBlocks.h"
#include "app/settings/SettingsLayer.h"
#include "app/shell/MainScreen.h"
#include "app/state/ChatControl.h"
#include "app/state/FeedbackSheets.h"
#include "app/state/OverlayFlags.h"
#include "app/state/PaneState.h"
#include "app/state/PluginsState.h"
#include "app/state/SearchState.h"
#include "app/state/SettingsState.h"
#include "app/state/Viewers.h"
#include "app/ui/FocusReturn.h"
#include "core/store/ChatBook.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>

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
        for (int i = 0; i < limit && !reached(); ++i) {
            input.chord(keys);
            test::waitUntil([] { return false; }, 30);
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
// keeps the overlay and asks nothing. "Log out" comes last of the column
// by Tab. Help & support's rows are reached by Tab, Return on "Send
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

    // Down the column by Tab: every page's row, then "Log out".
    QList<QWidget*> seen;
    ASSERT_TRUE(pressUntil({"Tab"}, [&] { seen.append(focus()); return focus() == nav->logOut(); }, 20));
    for (SettingsNavEntry* entry : nav->entries())
        EXPECT_TRUE(seen.contains(entry)) << entry->text().toStdString() << " not before Log out";

    // Help & support by its row, then Tab to "Send feedback".
    SettingsNavEntry* help = nav->entry(SettingsState::Page::help);
    ASSERT_TRUE(help);
    ASSERT_TRUE(pressUntil({"Shift_L", "Tab"}, [&] { return focus() == help; }, 20));
    input.chord({"space"});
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
    ASSERT_TRUE(pressUntil({"Tab"}, [&] { return focus() == feedbackRow; }, 20)) << "Tab never reached Send feedback";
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

// "Add Login" by Tab and Space: "New Login" is a sheet inside the main
// window, its name field holding the keyboard and Tab kept among its own
// controls; Escape closes it and the keyboard is back on "Add Login".
TEST_F(FocusJourney, NewLoginIsASheetOfTheWindowAndEscapeGivesTheKeyboardBack)
{
    ASSERT_TRUE(waitFor([this] { return composerField() && composerField()->hasFocus(); }, "the composer focused"));
    SettingsPanel* panel = openSettings();
    ASSERT_TRUE(panel);
    SettingsNavEntry* entry = panel->nav()->entry(SettingsState::Page::credentials);
    ASSERT_TRUE(entry);
    ASSERT_TRUE(pressUntil({"Tab"}, [&] { return focus() == entry; }, 20));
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

// Each overlay the window opens by a key, closed by Escape: the composer
// holds the keyboard after each, and Enter sends from it.
TEST_F(FocusJourney, EveryOverlayOpenedByKeysGivesTheKeyboardBackOnEscape)
{
    // Each overlay's keys pressed by a call of its own: a braced list of
    // keys kept in a struct would not outlive the line that made it.
    struct Overlay {
        const char* name;
        std::function<void()> press;
        std::function<bool()> open;
    };
    const QList<Overlay> overlays{
        {"settings", [this] { input.chord({"Control_L", "comma"}); },
         [this] { return context().settingsState().isOpen(); }},
        {"palette", [this] { input.chord({"Control_L", "k"}); }, [this] { return context().search().isOpen(); }},
        {"connectors", [this] { input.chord({"Control_L", "Shift_L", "m"}); },
         [this] { return context().plugins().isOpen(); }},
        {"find", [this] { input.chord({"Control_L", "f"}); }, [this] { return chatPane()->control().findOpen(); }},
    };
    for (const Overlay& overlay : overlays) {
        SCOPED_TRACE(overlay.name);
        overlay.press();
        ASSERT_TRUE(waitFor(overlay.open, "the overlay open"));
        // The palette hands its field the keyboard a moment after it shows,
        // on the demo's clock.
        ASSERT_TRUE(advanceUntil([&] { return focus() && focus() != composerField(); },
                                 "the overlay holding the keyboard", 5s, 50ms));
        EXPECT_FALSE(FocusReturn::neverReturn(focus())) << "opened on " << focus()->metaObject()->className();
        input.chord({"Escape"});
        ASSERT_TRUE(waitFor([&] { return !overlay.open(); }, "the overlay closed"));
        expectComposerSends(overlay.name);
    }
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
