#include "Journey.h"

#include "app/search/SearchPanel.h"
#include "app/shell/MainScreen.h"
#include "app/state/SearchState.h"

#include <QLineEdit>

namespace PaletteJourneys {

using namespace pelmar;
using namespace pelmar::journey;
using namespace std::chrono_literals;

// Ctrl+K opens the palette with its field taking the keys; a few letters
// find a chat, and Enter opens it and closes the palette.
TEST_F(Journey, CtrlKFindsAChatByNameAndEnterOpensIt)
{
    SearchState& search = context().search();
    input.chord({"Control_L", "k"});
    ASSERT_TRUE(waitFor([&] { return search.isOpen(); }, "the palette open"));
    auto* layer = qobject_cast<SearchLayer*>(screen().layer(MainScreen::Layer::search));
    ASSERT_TRUE(layer);
    SearchPanel* panel = nullptr;
    // The field takes the keys a moment after the palette shows, on the
    // demo's clock.
    ASSERT_TRUE(advanceUntil([&] { return (panel = layer->panel()) && panel->isVisible() && panel->field()->hasFocus(); },
                             "the palette's field focused", 2s, 20ms));

    input.type(QStringLiteral("bookk"));
    EXPECT_EQ(panel->field()->text(), QStringLiteral("bookk"));
    ASSERT_TRUE(advanceUntil([&] { return search.query() == u"bookk" && panel->lit() >= 0; }, "a row lit", 5s, 50ms));

    input.chord({"Return"});
    EXPECT_TRUE(waitFor([&] { return !search.isOpen() && shownChat() == u"bookkeeper"; }, "the chat opened"));
}

} // namespace PaletteJourneys
