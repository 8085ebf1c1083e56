/*
 * Checks the cards that offer apps to connect: the naming rules, the control a card shows, the
 * height of the measuring copy, and the way into the window's consent question. A request lists
 * its apps by name, and the slug made from a name becomes the id of the consent. Refusals are kept
 * in the view's state and not in the request, so a test puts one there and touches the entry.
 * Connecting belongs to the window's one connector, which the cards only ask.
 */
#include "app/cards/ConnectorCards.h"
#include "app/kit/AppLogoTile.h"
#include "app/kit/CardParts.h"
#include "app/state/DesktopConnector.h"
#include "core/store/AppSlug.h"

#include "app/cards/CardTestData.h"

#include <QTest>

namespace ConnectorCardsTests {

using namespace pelmar;
using Kind = ConnectorControl::Kind;

TEST(ConnectorCardRules, SlugsToolLinesAndTheControlsOrder)
{
    EXPECT_EQ(AppSlug("My App 2"), "my-app-2");
    // Two spaces in a row make a single hyphen, as the dot does, so the result has no doubled
    // hyphens.
    EXPECT_EQ(AppSlug("A.B  C"), "a-b-c");
    // No tools means no line at all, not a line that says zero.
    EXPECT_EQ(ConnectorCard::toolLine(0), std::nullopt);
    EXPECT_EQ(ConnectorCard::toolLine(1), "1 tool");
    EXPECT_EQ(ConnectorCard::toolLine(5), "5 tools");
    // Being connected wins over the second flag, which counts only for an app that is not
    // connected yet.
    EXPECT_EQ(ConnectorCard::controlFor(true, true), Kind::connected);
    EXPECT_EQ(ConnectorCard::controlFor(false, true), Kind::comingSoon);
    EXPECT_EQ(ConnectorCard::controlFor(false, false), Kind::connect);
    // A mark by slug; nothing for an unknown name.
    EXPECT_EQ(brandLogo("Notion"), ":/core/brands/notion.svg");
    EXPECT_EQ(brandLogo("No Such Brand Anywhere"), std::nullopt);
}

struct ConnectorCardsFixture : test::CardFixture {
    // The connected mark belongs to the request as a whole, so it holds for every app named in it.
    ChatRow::Connectors request(QStringList names, bool connected = false)
    {
        return ChatRow::Connectors{"c1", std::move(names), connected, std::nullopt};
    }
};

TEST_F(ConnectorCardsFixture, MarkedConnectedShowsConnectedOnEveryCard)
{
    auto view = make<ConnectorCards>("c1", request({"Notion", "Linear"}, true));
    ASSERT_EQ(view->cards().size(), 2);
    for (ConnectorCard* card : view->cards()) {
        EXPECT_EQ(card->control()->kind(), Kind::connected);
        EXPECT_EQ(card->control()->text(), "Connected");
    }
    // Two cards of a 40 pt tile and 12 pt of padding each, 8 pt apart.
    EXPECT_GE(view->heightForWidth(520), look().px(2 * 64 + 8) - 2);
}

// The transcript measures rows on a card that is never shown: its parts
// count all the same.
TEST_F(ConnectorCardsFixture, TheMeasuringCardIsAsTallAsTheShownOne)
{
    auto shown = make<ConnectorCards>("c1", request({"Notion", "Linear"}));
    // Set up by hand, because make() would show the card.
    ConnectorCards measurer(*host, nullptr);
    measurer.setMeasuring(true);
    measurer.setAttribute(Qt::WA_DontShowOnScreen);
    bind(measurer, "c1", request({"Notion", "Linear"}));
    EXPECT_EQ(measurer.heightForWidth(520), shown->heightForWidth(520));
    // Equal heights alone would also pass if both cards came out empty, so the height is held to a
    // minimum too.
    EXPECT_GE(measurer.heightForWidth(520), look().px(2 * 64 + 8) - 2);
}

TEST_F(ConnectorCardsFixture, WhileOneConnectsTheOthersWaitAndARefusalReadsRetry)
{
    auto view = make<ConnectorCards>("c1", request({"Alpha Tool", "Beta Tool"}));
    ASSERT_EQ(view->cards().size(), 2);
    ConnectorCard* alpha = view->cards()[0];
    ConnectorCard* beta = view->cards()[1];
    EXPECT_EQ(alpha->control()->kind(), Kind::connect);
    EXPECT_EQ(alpha->control()->text(), "Connect");
    EXPECT_EQ(alpha->control()->accessibleName(), "Connect Alpha Tool");
    EXPECT_FALSE(alpha->tools()->isVisibleTo(alpha));
    // A refusal: the card reads "Retry".
    view->state().refused.insert("Alpha Tool");
    // The refusal is filed under the app's name as the request spells it; touching the entry makes
    // the card take it up.
    view->viewState().touch("c1");
    EXPECT_EQ(alpha->control()->text(), "Retry");
    EXPECT_EQ(alpha->control()->accessibleName(), "Retry");
    // A refusal is not a connection under way, so the other card stays usable.
    EXPECT_TRUE(beta->control()->isEnabled());
}

// Connect asks the window's connector, which puts its consent question for
// that app on screen; closing it leaves the card as it was.
TEST_F(ConnectorCardsFixture, ConnectPutsTheWindowsConsentQuestionForThatApp)
{
    auto view = make<ConnectorCards>("c1", request({"Alpha Tool", "Beta Tool"}));
    ASSERT_EQ(view->cards().size(), 2);
    DesktopConnector& connector = app.context->connector();
    // Makes sure that the question found below comes from the click.
    ASSERT_FALSE(connector.asking());
    QTest::mouseClick(view->cards()[1]->control(), Qt::LeftButton);
    ASSERT_TRUE(connector.asking());
    EXPECT_EQ(connector.asking()->consent.title, "Beta Tool");
    EXPECT_EQ(connector.asking()->consent.id, "beta-tool");
    connector.dismiss();
    EXPECT_FALSE(connector.asking());
    EXPECT_FALSE(connector.connecting());
    // Closing the question is not a refusal: nothing is filed, so the control reads "Connect" and
    // not "Retry".
    EXPECT_TRUE(view->state().refused.isEmpty());
    EXPECT_EQ(view->cards()[1]->control()->text(), "Connect");
}

} // namespace ConnectorCardsTests
