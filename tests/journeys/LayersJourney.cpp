#include "Journey.h"

#include "app/call/CallChatView.h"
#include "app/call/CallLineRow.h"
#include "app/chat/ChatPane.h"
#include "app/chat/TranscriptView.h"
#include "app/composer/MessageField.h"
#include "app/network/private/NetworkStage.h"
#include "app/network/OrgChartView.h"
#include "app/shell/AppRoot.h"
#include "app/shell/DeepLinksLayer.h"
#include "app/shell/MainScreen.h"
#include "app/shell/MainWindow.h"
#include "app/shell/StarterPackLayer.h"
#include "app/state/AccountState.h"
#include "app/state/ChatControl.h"
#include "app/state/DesktopServices.h"
#include "app/state/NewChatState.h"
#include "app/state/PaneState.h"
#include "app/state/SearchState.h"
#include "app/state/SettingsState.h"
#include "app/state/SidebarLayout.h"
#include "app/state/Viewers.h"
#include "app/state/WindowState.h"
#include "app/ui/Theme.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QMenu>
#include <QMenuBar>

#include <string>

namespace LayerJourneys {

using namespace pelmar;
using namespace pelmar::journey;
using namespace std::chrono_literals;

// What can lie over the window and take Escape.
enum class Layer { pane, viewer, chart, palette, settings, callView, about, deepLinks, starterTeam };

const char* nameOf(Layer layer)
{
    switch (layer) {
    case Layer::pane:
        return "Pane";
    case Layer::viewer:
        return "Viewer";
    case Layer::chart:
        return "Chart";
    case Layer::palette:
        return "Palette";
    case Layer::settings:
        return "Settings";
    case Layer::callView:
        return "CallView";
    case Layer::about:
        return "About";
    case Layer::deepLinks:
        return "DeepLinks";
    case Layer::starterTeam:
        return "StarterTeam";
    }
    return "?";
}

bool holdsTheKeyboard(const QWidget* widget)
{
    const QWidget* focus = QApplication::focusWidget();
    return widget && focus && (focus == widget || widget->isAncestorOf(focus));
}

class LayerJourney : public Journey {
protected:
    AppRoot& root() const { return *static_cast<MainWindow&>(window()).root(); }
    DesktopServices& services() const { return *context().services(); }

    DeepLinksDialog* deepLinksDialog() const
    {
        auto* layer = qobject_cast<DeepLinksLayer*>(root().overlay(AppRoot::Overlay::deepLinks));
        return layer ? layer->dialog() : nullptr;
    }
    StarterPackDialog* starterDialog() const
    {
        auto* layer = qobject_cast<StarterPackLayer*>(root().overlay(AppRoot::Overlay::starterPack));
        return layer ? layer->dialog() : nullptr;
    }
    ChatControl* control() const
    {
        ChatPane* pane = chatPane();
        return pane ? &pane->control() : nullptr;
    }

    bool shown(Layer layer) const
    {
        switch (layer) {
        case Layer::pane:
            return context().pane().isVisible();
        case Layer::viewer:
            return context().viewers().shown() && screen().layer(MainScreen::Layer::viewer)->isVisible();
        case Layer::chart:
            return context().window().orgChart() && screen().findChild<OrgChartView*>();
        case Layer::palette:
            return context().search().isOpen();
        case Layer::settings:
            return context().settingsState().isOpen();
        case Layer::callView: {
            const ChatControl* chat = control();
            return chat && chat->callOpen() && screen().findChild<CallChatView*>();
        }
        case Layer::about:
            return context().account().aboutOpen();
        case Layer::deepLinks:
            return services().deepLinkInfo() && deepLinksDialog() && deepLinksDialog()->isVisible();
        case Layer::starterTeam:
            return services().packAsk() && starterDialog() && starterDialog()->isVisible();
        }
        return false;
    }

    // Opens a layer as a person would (a link from outside for the two
    // dialogs, which only links open) and waits until it is up.
    void open(Layer layer)
    {
        switch (layer) {
        case Layer::pane:
            input.chord({"Control_L", "Shift_L", "i"});
            break;
        case Layer::viewer:
            openTheFileInPelmarsChat();
            break;
        case Layer::chart:
            openTheChartFromSlashOrg();
            break;
        case Layer::palette:
            input.chord({"Control_L", "k"});
            break;
        case Layer::settings:
            input.chord({"Control_L", "comma"});
            break;
        case Layer::callView:
            openTheBookkeepersCall();
            break;
        case Layer::about:
            openAboutFromTheMenuBar();
            break;
        case Layer::deepLinks:
            // What the second launch hands the running one for a help link.
            services().handleURL(QStringLiteral("pelmar://app/v1/info?topic=deep-links"));
            break;
        case Layer::starterTeam:
            services().handleURL(QStringLiteral("pelmar://app/v1/pack/add?id=coffee-shop"));
            break;
        }
        ASSERT_TRUE(waitFor([&] { return shown(layer); }, nameOf(layer)));
        if (layer == Layer::palette || layer == Layer::pane)
            advance(500ms); // the palette's field and the pane settle
    }

    void openTheFileInPelmarsChat()
    {
        ASSERT_EQ(shownChat(), u"pelmar");
        TranscriptView* view = transcript();
        ASSERT_TRUE(view);
        // The card stands still once a pane opening beside the chat has
        // come to rest.
        std::optional<QRectF> row;
        QElapsedTimer still;
        ASSERT_TRUE(waitFor(
            [&] {
                const std::optional<QRectF> now = view->rowRect(QStringLiteral("m1f"));
                if (now != row || !still.isValid()) {
                    row = now;
                    still.start();
                }
                return row && still.elapsed() >= 300;
            },
            "the file's card at rest"));
        ASSERT_TRUE(QRectF(view->viewport()->rect()).contains(row->center())) << "the file's card in view";
        input.click(*view->viewport(), QPoint(int(row->left()) + 60, int(row->center().y())));
    }

    void openTheChartFromSlashOrg()
    {
        ASSERT_TRUE(waitFor([this] { return composerField() && composerField()->hasFocus(); }, "the composer focused"));
        input.type(QStringLiteral("/org"));
        advance(100ms);
        input.chord({"Return"});
    }

    void openTheBookkeepersCall()
    {
        openChat(QStringLiteral("bookkeeper"));
        CallLineRow* call = nullptr;
        ASSERT_TRUE(waitFor(
            [&] {
                TranscriptView* view = transcript();
                for (CallLineRow* row : view ? view->viewport()->findChildren<CallLineRow*>() : QList<CallLineRow*>()) {
                    if (row->isVisible() && row->opens())
                        call = row;
                }
                return call != nullptr;
            },
            "the call's row"));
        input.click(*call, call->capsule().center().toPoint());
    }

    void openAboutFromTheMenuBar()
    {
        QMenuBar* bar = static_cast<QMainWindow&>(window()).menuBar();
        QAction* pelmar = bar->actions().value(0);
        ASSERT_TRUE(pelmar && pelmar->menu());
        input.click(*bar, bar->actionGeometry(pelmar).center());
        QMenu* menu = pelmar->menu();
        ASSERT_TRUE(waitFor([&] { return menu->isVisible(); }, "the Pelmar menu"));
        QAction* about = nullptr;
        for (QAction* action : menu->actions()) {
            if (action->text() == QStringLiteral("About Pelmar"))
                about = action;
        }
        ASSERT_TRUE(about) << "no About item in the Pelmar menu";
        input.click(*menu, menu->actionGeometry(about).center());
    }
};

// Two layers, the second opened over the first: Escape closes the top one
// only, and the one under it stays.
struct Stack {
    Layer under;
    Layer over;
};

class EscapeOverTwoLayers : public LayerJourney, public ::testing::WithParamInterface<Stack> {};

TEST_P(EscapeOverTwoLayers, ClosesTheTopOneOnly)
{
    const Stack stack = GetParam();
    open(stack.under);
    ASSERT_FALSE(HasFatalFailure());
    open(stack.over);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(shown(stack.under)) << nameOf(stack.under) << " is still up under " << nameOf(stack.over);

    input.chord({"Escape"});
    EXPECT_TRUE(waitFor([&] { return !shown(stack.over); }, "the top layer closed"));
    // Give whatever else the key set going time to show.
    advance(500ms);
    EXPECT_TRUE(shown(stack.under)) << nameOf(stack.under) << " closed with " << nameOf(stack.over);
}

INSTANTIATE_TEST_SUITE_P(
    Layers, EscapeOverTwoLayers,
    ::testing::Values(Stack{Layer::pane, Layer::deepLinks}, Stack{Layer::pane, Layer::starterTeam},
                      Stack{Layer::viewer, Layer::deepLinks}, Stack{Layer::chart, Layer::starterTeam},
                      Stack{Layer::palette, Layer::deepLinks}, Stack{Layer::settings, Layer::starterTeam},
                      Stack{Layer::callView, Layer::about}, Stack{Layer::callView, Layer::deepLinks},
                      Stack{Layer::callView, Layer::palette}, Stack{Layer::pane, Layer::palette},
                      Stack{Layer::pane, Layer::viewer}),
    [](const ::testing::TestParamInfo<Stack>& info) {
        return std::string(nameOf(info.param.under)) + "Under" + nameOf(info.param.over);
    });

// Under the dim of either dialog, the window's shortcuts do nothing; the
// dialog holds the keyboard, and Escape still closes it.
class ShortcutsUnderADialog : public LayerJourney, public ::testing::WithParamInterface<Layer> {};

TEST_P(ShortcutsUnderADialog, AreInert)
{
    ASSERT_TRUE(waitFor([this] { return composerField() && composerField()->hasFocus(); }, "the composer focused"));
    const Layer dialog = GetParam();
    open(dialog);
    ASSERT_FALSE(HasFatalFailure());
    QWidget* card = dialog == Layer::deepLinks ? static_cast<QWidget*>(deepLinksDialog()) : starterDialog();
    EXPECT_TRUE(waitFor([&] { return holdsTheKeyboard(card); }, "the dialog holding the keyboard"));

    const bool collapsed = context().layout().isCollapsed();
    const struct {
        const char* what;
        std::initializer_list<const char*> keys;
    } chords[] = {
        {"Ctrl+K", {"Control_L", "k"}},          {"Ctrl+N", {"Control_L", "n"}},
        {"Ctrl+B", {"Control_L", "b"}},          {"Ctrl+,", {"Control_L", "comma"}},
        {"Ctrl+Shift+I", {"Control_L", "Shift_L", "i"}}, {"Ctrl+Shift+F", {"Control_L", "Shift_L", "f"}},
        {"Ctrl+F", {"Control_L", "f"}},
    };
    for (const auto& chord : chords) {
        SCOPED_TRACE(chord.what);
        input.chord(chord.keys);
        advance(300ms);
        EXPECT_FALSE(context().search().isOpen());
        EXPECT_FALSE(context().newChat().isOpen());
        EXPECT_EQ(context().layout().isCollapsed(), collapsed);
        EXPECT_FALSE(context().settingsState().isOpen());
        EXPECT_FALSE(context().pane().isVisible());
        EXPECT_FALSE(control() && control()->findOpen());
        EXPECT_TRUE(shown(dialog));
    }

    input.chord({"Escape"});
    EXPECT_TRUE(waitFor([&] { return !shown(dialog); }, "the dialog closed"));
    // The keyboard goes back to the chat's field.
    EXPECT_TRUE(waitFor([this] { return composerField() && composerField()->hasFocus(); }, "the composer focused again"));
}

INSTANTIATE_TEST_SUITE_P(Dialogs, ShortcutsUnderADialog, ::testing::Values(Layer::deepLinks, Layer::starterTeam),
                         [](const ::testing::TestParamInfo<Layer>& info) { return std::string(nameOf(info.param)); });

// The starter-team card lies over the deep-link help whichever came
// first: Escape closes the team's card, then the help.
TEST_F(LayerJourney, TheStarterTeamOverTheDeepLinkHelpTakesEscapeFirst)
{
    open(Layer::starterTeam);
    ASSERT_FALSE(HasFatalFailure());
    open(Layer::deepLinks);
    ASSERT_FALSE(HasFatalFailure());

    input.chord({"Escape"});
    EXPECT_TRUE(waitFor([&] { return !shown(Layer::starterTeam); }, "the team's card closed"));
    advance(500ms);
    EXPECT_TRUE(shown(Layer::deepLinks)) << "the help under it stays";

    input.chord({"Escape"});
    EXPECT_TRUE(waitFor([&] { return !shown(Layer::deepLinks); }, "the help closed"));
}

// The chart from "/org": a click on a member opens its card; Escape closes
// the card, a second Escape the chart, and the chat's field has the
// keyboard again.
TEST_F(LayerJourney, EscapeClosesTheChartsCardThenTheChart)
{
    open(Layer::chart);
    ASSERT_FALSE(HasFatalFailure());
    OrgChartView* chart = screen().findChild<OrgChartView*>();
    NetworkStage* stage = chart->stage();
    EXPECT_TRUE(advanceUntil([&] { return holdsTheKeyboard(chart); }, "the chart holding the keyboard", 1s, 20ms));
    std::optional<QPointF> node;
    ASSERT_TRUE(advanceUntil([&] { return (node = stage->nodePoint(QStringLiteral("pelmar"))).has_value(); },
                             "Pelmar's node placed", 5s, 50ms));
    advance(1s); // the nodes glide into place
    node = stage->nodePoint(QStringLiteral("pelmar"));
    const double scale = context().theme().look().scale;
    input.click(*stage, (*node * scale).toPoint());
    ASSERT_TRUE(waitFor([&] { return stage->pick().has_value(); }, "the member's card open"));

    input.chord({"Escape"});
    EXPECT_TRUE(waitFor([&] { return !stage->pick(); }, "the card closed"));
    EXPECT_TRUE(context().window().orgChart()) << "the chart stays";

    input.chord({"Escape"});
    EXPECT_TRUE(waitFor([&] { return !context().window().orgChart(); }, "the chart closed"));
    EXPECT_TRUE(waitFor([this] { return shownChat() == u"pelmar"; }, "the chat back"));
    EXPECT_TRUE(advanceUntil([this] { return composerField() && composerField()->hasFocus(); },
                             "the composer focused again", 2s, 20ms));
}

} // namespace LayerJourneys
