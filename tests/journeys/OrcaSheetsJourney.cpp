#include "OrcaJourney.h"

#include "app/composer/MessageField.h"
#include "app/connectors/PluginsPanel.h"
#include "app/kit/SettingsBlocks.h"
#include "app/network/OrgChartView.h"
#include "app/network/private/NetworkStage.h"
#include "app/settings/SettingsLayer.h"
#include "app/search/SearchPanel.h"
#include "app/shell/MainScreen.h"
#include "app/signin/ConnectConsentLayer.h"
#include "app/feedback/DesktopFeedbackSheet.h"
#include "app/feedback/private/FeedbackSheetParts.h"
#include "app/state/DesktopConnector.h"
#include "app/state/FeedbackSheets.h"
#include "app/state/PluginsState.h"
#include "app/state/SearchState.h"
#include "app/state/SettingsState.h"
#include "app/state/WindowState.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>

// Sheets and overlays with Orca listening, driven by keys alone: each
// takes the keyboard as it opens and is heard by its name, Tab stays among
// its own controls, and as it closes the keyboard goes back to what opened
// it, heard there.
namespace OrcaSheetsJourneys {

using namespace pelmar;
using namespace pelmar::journey;
using namespace std::chrono_literals;

class OrcaSheets : public OrcaJourney {
protected:
    static QWidget* focus() { return QApplication::focusWidget(); }
    // What a reader is told the focused control is called.
    static QString focusName()
    {
        QAccessibleInterface* element = focus() ? QAccessible::queryAccessibleInterface(focus()) : nullptr;
        return element ? element->text(QAccessible::Name) : QString();
    }
    // Presses `keys` and waits until the keyboard is on `where`, then for
    // Orca to say `words` of it. (A dialog's Tab is taken before any widget
    // sees it: the key is known to have come by where the keyboard went.)
    bool pressOnto(std::initializer_list<const char*> keys, const std::function<bool()>& where, const QString& words,
                   const char* what)
    {
        const Mark mark = heardCount();
        input.chord(keys);
        if (!waitFor(where, what))
            return false;
        const bool heardIt = waitToHear(words, mark, what, Sent::focus);
        waitForQuiet();
        return heardIt;
    }
    SearchPanel* openPalette()
    {
        input.chord({"Control_L", "k"});
        auto* layer = qobject_cast<SearchLayer*>(screen().layer(MainScreen::Layer::search));
        SearchPanel* panel = nullptr;
        // The palette takes the keyboard on the demo's clock.
        if (!layer || !waitFor(
                          [&] {
                              advance(20ms);
                              return (panel = layer->panel()) && panel->isVisible() && panel->field()->hasFocus();
                          },
                          "the palette's field focused", 30000))
            return nullptr;
        return panel;
    }
};

// (2) A connector's consent by keys: Space on the page's "Connect Linear"
// opens the sheet with the keyboard on its Connect, heard by the sheet's
// name; Tab and Shift+Tab go round Connect and Cancel only; Escape closes
// it and the keyboard is back on "Connect Linear", heard. The connectors
// window closed after it leaves nothing of the sheet over the main window,
// and Ctrl+K opens the palette.
TEST_F(OrcaSheets, AConnectorsConsentHoldsTheKeyboardAndGivesItBack)
{
    PluginsState& plugins = context().plugins();
    DesktopConnector& connector = context().connector();
    input.chord({"Control_L", "Shift_L", "m"});
    ASSERT_TRUE(waitFor([&] { return plugins.isOpen() && qobject_cast<QLineEdit*>(focus()); },
                        "the connectors open, the keyboard in their search"));
    waitForQuiet();
    input.type(QStringLiteral("Linear"));
    ASSERT_TRUE(waitFor([&] { return plugins.model().query() == u"Linear"; }, "the query typed"));
    waitForQuiet();
    input.chord({"Return"});
    ASSERT_TRUE(waitFor([&] { return focusName() == u"Connect Linear"; }, "the page's Connect Linear"));
    QWidget* connect = focus();
    waitForQuiet();

    auto* consent = window().findChild<ConnectConsentLayer*>();
    ASSERT_TRUE(consent);
    Mark mark = heardCount();
    input.chord({"space"});
    ASSERT_TRUE(waitFor([&] { return connector.asking() && consent->dialog(); }, "the consent asked"));
    ConnectConsentDialog* sheet = consent->dialog();
    ASSERT_TRUE(waitFor([&] { return focus() == sheet->connectButton(); }, "the keyboard on the sheet's Connect"));
    EXPECT_TRUE(waitToHear(QStringLiteral("Connect"), mark, "the sheet's Connect", Sent::focus));
    EXPECT_TRUE(waitToHear(QStringLiteral("Connect Linear dialog"), mark, "the sheet by its name"));
    waitForQuiet();

    // Round its two buttons, never the page beneath.
    const auto on = [&](QAbstractButton* button) { return [this, button] { return focus() == button; }; };
    EXPECT_TRUE(pressOnto({"Tab"}, on(sheet->closeButton()), QStringLiteral("Cancel"), "Tab to Cancel"));
    EXPECT_TRUE(pressOnto({"Tab"}, on(sheet->connectButton()), QStringLiteral("Connect"), "Tab round to Connect"));
    EXPECT_TRUE(pressOnto({"Shift_L", "Tab"}, on(sheet->closeButton()), QStringLiteral("Cancel"),
                          "Shift+Tab back to Cancel"));
    EXPECT_TRUE(connector.asking()) << "Tab answered the sheet";

    mark = heardCount();
    input.chord({"Escape"});
    ASSERT_TRUE(waitFor([&] { return !connector.asking() && focus() == connect; }, "the keyboard back on Connect"));
    EXPECT_TRUE(waitToHear(QStringLiteral("Connect Linear"), mark, "Connect Linear, the sheet closed", Sent::focus));
    waitForQuiet();
    EXPECT_TRUE(plugins.isOpen()) << "Escape closed the connectors as well";

    // Asked again and closed, and the connectors window closed after it.
    input.chord({"space"});
    ASSERT_TRUE(waitFor([&] { return connector.asking() && focus() == consent->dialog()->connectButton(); },
                        "the sheet again, on Connect"));
    waitForQuiet();
    input.chord({"Escape"});
    ASSERT_TRUE(waitFor([&] { return !connector.asking() && focus() == connect; }, "back on Connect again"));
    waitForQuiet();
    ASSERT_TRUE(pressUntil({"Escape"}, [&] { return !plugins.isOpen(); }, 3)) << "Escape never closed the connectors";
    EXPECT_TRUE(waitFor([&] { return !consent->isVisible(); }, "nothing of the sheet over the main window"));
    waitForQuiet();

    mark = heardCount();
    SearchPanel* palette = openPalette();
    ASSERT_TRUE(palette) << "Ctrl+K opened no palette after the sheet";
    EXPECT_TRUE(waitToHear(QStringLiteral("Search"), mark, "the palette's field"));
}

// (3) Settings' action rows by keys: a page chosen by its row and Return is
// heard by its title, and Tab goes into it first. On Usage & Billing,
// "Upgrade to Max" and "Add Credits" are stops heard as buttons; on
// Computer, the page's controls come before "Log out" and "Close", and
// "Recover Pelmar's Computer", pressed by Space and by Return, asks first,
// its question heard; Escape gives the keyboard back to the row.
TEST_F(OrcaSheets, SettingsActionRowsAreButtonsAndAPageChosenIsHeard)
{
    SettingsState& settings = context().settingsState();
    Mark mark = heardCount();
    input.chord({"Control_L", "comma"});
    ASSERT_TRUE(waitFor([&] { return settings.isOpen(); }, "Settings open"));
    auto* layer = qobject_cast<SettingsLayer*>(screen().layer(MainScreen::Layer::settings));
    ASSERT_TRUE(layer && layer->panel());
    SettingsPanel* panel = layer->panel();
    SettingsNav* nav = panel->nav();
    ASSERT_TRUE(
        waitFor([&] { return focus() == nav->entry(SettingsState::Page::general); }, "the keyboard on General"));
    EXPECT_TRUE(waitToHear(QStringLiteral("Pelmar settings"), mark, "Settings by name"));
    waitForQuiet();

    // Down the rows to a page, Return: heard by its title.
    const auto choose = [&](SettingsState::Page page) {
        SettingsNavEntry* row = nav->entry(page);
        if (!pressUntil({"Down"}, [&] { return focus() == row; }, 12))
            return false;
        waitForQuiet();
        const Mark chosen = heardCount();
        input.chord({"Return"});
        if (!waitFor([&] { return settings.page() == page; }, "the page chosen"))
            return false;
        const bool heardIt = hearAnnounced(SettingsState::title(page), chosen, "the page chosen, by its title");
        waitForQuiet();
        return heardIt && focus() == row;
    };
    // Tab on until a control named `name`; what Tab went through before it.
    const auto tabTo = [&](const QString& name, QList<QWidget*>* passed) -> QWidget* {
        for (int i = 0; i < 30; ++i) {
            const Mark at = heardCount();
            QWidget* was = focus();
            input.chord({"Tab"});
            if (!waitFor([&] { return focus() != was; }, "Tab moving on"))
                return nullptr;
            EXPECT_TRUE(layer->isAncestorOf(focus())) << "Tab left Settings";
            if (focusName() == name) {
                waitToHear(name, at, "the row by its name", Sent::focus);
                waitForQuiet();
                return focus();
            }
            if (passed)
                passed->append(focus());
        }
        ADD_FAILURE() << "Tab never reached " << name.toStdString();
        return nullptr;
    };

    ASSERT_TRUE(choose(SettingsState::Page::usage));
    QList<QWidget*> before;
    QWidget* upgrade = tabTo(QStringLiteral("Upgrade to Max"), &before);
    ASSERT_TRUE(qobject_cast<SettingsActionRow*>(upgrade));
    EXPECT_TRUE(before.isEmpty()) << "Tab went first to " << before.constFirst()->accessibleName().toStdString();
    EXPECT_TRUE(qobject_cast<SettingsActionRow*>(tabTo(QStringLiteral("Add Credits"), nullptr)));

    // Back round to the pages' rows, on to Computer: Tab goes into the
    // page before "Log out" and "Close".
    ASSERT_TRUE(pressUntil({"Tab"}, [&] { return focus() == nav->entry(SettingsState::Page::usage); }, 12));
    waitForQuiet();
    ASSERT_TRUE(choose(SettingsState::Page::computer));
    before.clear();
    auto* recover = qobject_cast<SettingsActionRow*>(tabTo(QStringLiteral("Recover Pelmar's Computer"), &before));
    ASSERT_TRUE(recover);
    for (QWidget* passed : before)
        EXPECT_TRUE(panel->scrollArea()->isAncestorOf(passed))
            << "Tab went to " << passed->accessibleName().toStdString();

    // Pressed by Space and by Return, it asks first; Escape comes back to it.
    for (const char* key : {"space", "Return"}) {
        SCOPED_TRACE(key);
        mark = heardCount();
        input.chord({key});
        ASSERT_TRUE(waitFor([&] { return context().window().computerAsk().has_value(); }, "the recovery asked"));
        EXPECT_TRUE(waitToHear(QStringLiteral("Recover Pelmar's Computer?"), mark, "the recovery's question"));
        waitForQuiet();
        mark = heardCount();
        input.chord({"Escape"});
        ASSERT_TRUE(waitFor([&] { return !context().window().computerAsk() && focus() == recover; },
                            "the question gone, the keyboard back on the row"));
        EXPECT_TRUE(waitToHear(QStringLiteral("Recover Pelmar's Computer"), mark, "the row again", Sent::focus));
        waitForQuiet();
        EXPECT_TRUE(settings.isOpen());
    }

    // The rest of the page, then "Log out" and "Close", and round.
    QList<QWidget*> after;
    for (int i = 0; i < 20 && focus() != nav->entry(SettingsState::Page::computer); ++i) {
        QWidget* was = focus();
        input.chord({"Tab"});
        ASSERT_TRUE(waitFor([&] { return focus() != was; }, "Tab moving on"));
        after.append(focus());
    }
    ASSERT_GE(after.size(), 3);
    EXPECT_EQ(after.constLast(), nav->entry(SettingsState::Page::computer)) << "Tab never came round";
    EXPECT_EQ(after[after.size() - 3], nav->logOut());
    EXPECT_EQ(after[after.size() - 2], panel->closeButton());
}

// (4) The org chart by keys: run from the palette, its opening is heard
// and the keyboard is on its first node, heard by its name; Tab and the
// arrows go from node to node and on to the conversation lines, each heard
// by its name; Return on a line does what a click does (its card opens);
// Escape clears the pick, and the next closes the chart.
TEST_F(OrcaSheets, TheOrgChartIsHeardAndWalkedByKeys)
{
    SearchPanel* palette = openPalette();
    ASSERT_TRUE(palette);
    waitForQuiet();
    input.type(QStringLiteral("org chart"));
    ASSERT_TRUE(waitFor([&] { return palette->field()->accessibleDescription().contains(u"Org Chart"); },
                        "the Org Chart command lit"))
        << palette->field()->accessibleDescription().toStdString();
    waitForQuiet();
    Mark mark = heardCount();
    input.chord({"Return"});
    ASSERT_TRUE(waitFor([&] { return context().window().orgChart() && screen().findChild<OrgChartView*>(); },
                        "the chart open"));
    auto* chart = screen().findChild<OrgChartView*>();
    NetworkStage* stage = chart->stage();
    ASSERT_TRUE(waitFor([&] { return stage->hasFocus() && stage->keyed(); }, "the keyboard on the chart"));
    const QList<NetworkPick> order = stage->keyOrder();
    ASSERT_GE(order.size(), 2);
    EXPECT_EQ(stage->keyed(), order.first()) << "the keyboard is not on the first node";
    // The element a reader is told the keyboard is on, by its name.
    const auto keyedName = [&] {
        QAccessibleInterface* network = QAccessible::queryAccessibleInterface(stage);
        for (int i = 0; network && i < network->childCount(); ++i) {
            QAccessibleInterface* child = network->child(i);
            if (child && child->state().focused)
                return child->text(QAccessible::Name);
        }
        return QString();
    };
    EXPECT_TRUE(hearAnnounced(QStringLiteral("Org chart"), mark, "the chart opening"));
    const QString first = keyedName();
    EXPECT_TRUE(first.endsWith(u" details")) << first.toStdString();
    EXPECT_TRUE(waitToHear(first, mark, "the first node", Sent::focus));
    waitForQuiet();

    // Tab to the next node, Left back, then Right along to a conversation.
    mark = heardCount();
    input.chord({"Tab"});
    ASSERT_TRUE(waitFor([&] { return stage->keyed() == order[1]; }, "Tab to the next node"));
    EXPECT_TRUE(waitToHear(keyedName(), mark, "the next node by Tab", Sent::focus));
    waitForQuiet();
    mark = heardCount();
    input.chord({"Left"});
    ASSERT_TRUE(waitFor([&] { return stage->keyed() == order[0]; }, "Left back to the first"));
    EXPECT_TRUE(waitToHear(first, mark, "the first node again", Sent::focus));
    waitForQuiet();
    qsizetype talk = -1;
    for (qsizetype i = 0; i < order.size() && talk < 0; ++i)
        if (order[i].kind == NetworkPick::Kind::edge && order[i].edge.kind == AgentNetwork::EdgeKind::message)
            talk = i;
    ASSERT_GE(talk, 0) << "the demo's chart has no conversation line";
    for (qsizetype at = 1; at <= talk; ++at) {
        mark = heardCount();
        input.chord({"Right"});
        ASSERT_TRUE(waitFor([&] { return stage->keyed() == order[at]; }, "Right to the next element"));
        if (at == talk) {
            const QString line = keyedName();
            EXPECT_TRUE(line.startsWith(u"Conversation between ")) << line.toStdString();
            EXPECT_TRUE(waitToHear(line, mark, "the conversation line by its name", Sent::focus));
        }
        waitForQuiet();
    }

    // Return does what a click does; Escape clears the pick, then closes.
    input.chord({"Return"});
    ASSERT_TRUE(waitFor([&] { return stage->pick() == order[talk] && stage->card(); }, "the line's card open"));
    waitForQuiet();
    input.chord({"Escape"});
    ASSERT_TRUE(waitFor([&] { return !stage->pick(); }, "Escape clearing the pick"));
    waitForQuiet();
    EXPECT_TRUE(context().window().orgChart()) << "one Escape cleared the pick and closed the chart";
    mark = heardCount();
    input.chord({"Escape"});
    ASSERT_TRUE(waitFor([&] { return !context().window().orgChart(); }, "Escape closing the chart"));
    // The chat comes back in its place, the keyboard in its message field.
    ASSERT_TRUE(waitFor([&] { return composerField() && composerField()->hasFocus(); },
                        "the keyboard in the chat's message field"));
    EXPECT_TRUE(
        waitToHear(composerField()->accessibleName(), mark, "the message field, the chart closed", Sent::focus));
}

// (5) Feedback by keys, from Settings' Help & support: Return on "Send
// feedback" opens the sheet in its message, heard; Tab reaches "Send
// Feedback", heard, and goes round the sheet; Return sends, and the thanks
// page is heard saying "Feedback sent"; Return on Done closes the sheet and
// the keyboard is back on "Send feedback", heard. "Report an issue" opens
// on "Include and Continue", heard; Tab goes round its two buttons only;
// Escape gives the keyboard back to the row.
TEST_F(OrcaSheets, FeedbackAndAnIssueAreSentAndLeftByKeys)
{
    SettingsState& settings = context().settingsState();
    FeedbackSheets& sheets = context().feedback();
    input.chord({"Control_L", "comma"});
    ASSERT_TRUE(waitFor([&] { return settings.isOpen(); }, "Settings open"));
    auto* layer = qobject_cast<SettingsLayer*>(screen().layer(MainScreen::Layer::settings));
    ASSERT_TRUE(layer && layer->panel());
    SettingsNav* nav = layer->panel()->nav();
    ASSERT_TRUE(
        waitFor([&] { return focus() == nav->entry(SettingsState::Page::general); }, "the keyboard on General"));
    waitForQuiet();
    ASSERT_TRUE(pressUntil({"Down"}, [&] { return focus() == nav->entry(SettingsState::Page::help); }, 12));
    waitForQuiet();
    input.chord({"Return"});
    ASSERT_TRUE(waitFor([&] { return settings.page() == SettingsState::Page::help; }, "Help & support"));
    waitForQuiet();
    const auto tabOnto = [&](const QString& name) {
        return pressOnto({"Tab"}, [&] { return focusName() == name; }, name, "Tab to the row");
    };
    ASSERT_TRUE(pressUntil({"Tab"}, [&] { return focusName() == u"Send feedback"; }, 8))
        << "Tab never reached Send feedback";
    QWidget* feedbackRow = focus();
    waitForQuiet();

    Mark mark = heardCount();
    input.chord({"Return"});
    ASSERT_TRUE(waitFor([&] { return sheets.showing() == FeedbackSheets::Kind::feedback; }, "the feedback sheet"));
    auto* sheet = window().findChild<DesktopFeedbackSheet*>();
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(waitFor([&] { return sheet->editor() && focus() == sheet->editor()->field(); },
                        "the keyboard in the message"));
    EXPECT_TRUE(waitToHear(QStringLiteral("Send Feedback"), mark, "the sheet by its name"));
    waitForQuiet();
    input.type(QStringLiteral("Nice work"));
    ASSERT_TRUE(waitFor([&] { return sheet->report().message == u"Nice work"; }, "the message typed"));
    waitForQuiet();
    // Tab on to Send Feedback, then round the sheet to the message again.
    for (int i = 0; i < 4 && focus() != sheet->primaryButton(); ++i) {
        QWidget* was = focus();
        input.chord({"Tab"});
        ASSERT_TRUE(waitFor([&] { return focus() != was; }, "Tab moving on"));
        ASSERT_TRUE(sheet->isAncestorOf(focus())) << "Tab left the sheet";
    }
    ASSERT_EQ(focus(), sheet->primaryButton()) << "Tab never reached Send Feedback";
    waitForQuiet();
    EXPECT_TRUE(pressOnto(
        {"Shift_L", "Tab"}, [&] { return focus() != sheet->primaryButton() && sheet->isAncestorOf(focus()); },
        QString(), "Shift+Tab back in the sheet"));
    mark = heardCount();
    input.chord({"Tab"});
    ASSERT_TRUE(waitFor([&] { return focus() == sheet->primaryButton(); }, "Tab back to Send Feedback"));
    EXPECT_TRUE(waitToHear(QStringLiteral("Send Feedback"), mark, "Send Feedback", Sent::focus));
    waitForQuiet();

    mark = heardCount();
    input.chord({"Return"});
    ASSERT_TRUE(waitFor([&] { return sheet->page() == DesktopFeedbackSheet::Page::done; }, "the thanks page"));
    EXPECT_TRUE(hearAnnounced(QStringLiteral("Feedback sent"), mark, "the thanks"));
    ASSERT_TRUE(waitFor([&] { return focus() == sheet->primaryButton(); }, "the keyboard on Done"));
    waitForQuiet();
    mark = heardCount();
    input.chord({"Return"});
    ASSERT_TRUE(waitFor([&] { return !sheets.showing() && focus() == feedbackRow; },
                        "the keyboard back on Send feedback"));
    EXPECT_TRUE(waitToHear(QStringLiteral("Send feedback"), mark, "Send feedback, the sheet closed", Sent::focus));
    waitForQuiet();

    // Report an issue: on Include and Continue, Tab round its two buttons.
    ASSERT_TRUE(tabOnto(QStringLiteral("Report an issue")));
    QWidget* issueRow = focus();
    mark = heardCount();
    input.chord({"Return"});
    ASSERT_TRUE(waitFor([&] { return sheets.showing() == FeedbackSheets::Kind::issue; }, "the issue sheet"));
    auto* issue = window().findChild<DesktopFeedbackSheet*>();
    ASSERT_TRUE(issue);
    ASSERT_TRUE(waitFor([&] { return focus() == issue->primaryButton(); }, "the keyboard on Include and Continue"));
    EXPECT_TRUE(waitToHear(QStringLiteral("Include and Continue"), mark, "Include and Continue", Sent::focus));
    waitForQuiet();
    const auto on = [&](QWidget* widget) { return [this, widget] { return focus() == widget; }; };
    EXPECT_TRUE(pressOnto({"Tab"}, on(issue->secondaryButton()), QStringLiteral("Don\u2019t Include and Continue"),
                          "Tab to Don't Include"));
    EXPECT_TRUE(pressOnto({"Tab"}, on(issue->primaryButton()), QStringLiteral("Include and Continue"),
                          "Tab round to Include and Continue"));
    mark = heardCount();
    input.chord({"Escape"});
    ASSERT_TRUE(waitFor([&] { return !sheets.showing() && focus() == issueRow; },
                        "the keyboard back on Report an issue"));
    EXPECT_TRUE(waitToHear(QStringLiteral("Report an issue"), mark, "Report an issue, the sheet closed", Sent::focus));
}

} // namespace OrcaSheetsJourneys
