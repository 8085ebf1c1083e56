#include "OrcaJourney.h"

#include "app/connectors/PluginsPanel.h"
#include "app/search/SearchPanel.h"
#include "app/shell/MainScreen.h"
#include "app/signin/ConnectConsentLayer.h"
#include "app/state/DesktopConnector.h"
#include "app/state/PluginsState.h"
#include "app/state/SearchState.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QLineEdit>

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

} // namespace OrcaSheetsJourneys
