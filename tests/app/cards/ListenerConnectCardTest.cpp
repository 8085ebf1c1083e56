/*
 * Tests the card that asks the user to connect a platform for a routine. A card checks the
 * connection once it is bound, shows a spinner until the reply comes, and then offers "Connect" or
 * marks the platform as connected. Clicking "Connect" fetches an address from the backend and
 * hands it to QDesktopServices, where the fixture catches it so that no browser opens. Tests
 * script the backend before making the card, since the check starts with it, and drain events to
 * let replies through.
 */
#include "app/cards/ListenerConnectCardView.h"
#include "app/kit/CardParts.h"
#include "app/ui/Spinner.h"
#include "core/base/Detach.h"
#include "core/store/AppCatalog.h"

#include "app/cards/CardTestData.h"

#include <QDesktopServices>
#include <QFontMetricsF>
#include <QTest>
#include <QUrl>

#include <cmath>

namespace ListenerConnectCardTests {

using namespace pelmar;

// Catches the addresses the card hands the system.
class ListenerOpened final : public QObject {
    Q_OBJECT

public:
    // Kept in the order of opening, repeats included, so the size tells how many times the card
    // opened something.
    QList<QUrl> urls;
public Q_SLOTS:
    // QDesktopServices calls this by its name, given as "open" in SetUp, so it has to remain a
    // slot that takes one URL.
    void open(const QUrl& url) { urls.append(url); }
};

TEST(ListenerConnectRules, NamesAndMessages)
{
    EXPECT_EQ(ListenerConnectCardView::platformName("slack"), "Slack");
    EXPECT_EQ(ListenerConnectCardView::platformName("github"), "GitHub");
    // Anything other than "slack" falls back to GitHub, unknown names included.
    EXPECT_EQ(ListenerConnectCardView::platformName("other"), "GitHub");
    EXPECT_EQ(ListenerConnectCardView::message("slack", std::nullopt), "Connect Slack so this routine can fire.");
    EXPECT_EQ(ListenerConnectCardView::message("slack", QString("to hear #ops")), "Connect Slack to hear #ops.");
    // Only a missing reason selects the standard wording. An empty string counts as a reason and
    // is put between the name and the full stop as it stands.
    EXPECT_EQ(ListenerConnectCardView::message("github", QString("")), "Connect GitHub .");
}

struct ListenerConnectFixture : test::CardFixture {
    ListenerOpened opened;
    void SetUp() override
    {
        test::CardFixture::SetUp();
        // The handler applies to the whole process and points at a member of this fixture, so
        // TearDown has to remove it before the fixture is destroyed.
        QDesktopServices::setUrlHandler("https", &opened, "open");
    }
    void TearDown() override
    {
        QDesktopServices::unsetUrlHandler("https");
        test::CardFixture::TearDown();
    }
};

TEST_F(ListenerConnectFixture, AFailedCheckOffersConnectAndTwoQuickClicksFetchOneAddress)
{
    // A check that fails must end as "not connected", so the user still gets a button instead of
    // an endless spinner.
    backend->fail("rpc:getListenerIntegrations", std::runtime_error("down"));
    // The held reply keeps the first fetch open while the second click arrives; that click must
    // not start another one.
    auto hold = backend->hold("rpc:getListenerConnectUrl");
    auto view = make<ListenerConnectCardView>("l1", ChatRow::ListenerConnect{"l1", "slack", std::nullopt});
    EXPECT_EQ(view->title()->text(), "Connect Slack");
    EXPECT_EQ(view->messageText()->text(), "Connect Slack so this routine can fire.");
    test::drainEvents();
    ASSERT_EQ(view->connected(), false);
    ASSERT_TRUE(view->connectButton()->isVisibleTo(view.get()));
    EXPECT_FALSE(view->spinner()->isVisibleTo(view.get()));
    QTest::mouseClick(view->connectButton(), Qt::LeftButton);
    QTest::mouseClick(view->connectButton(), Qt::LeftButton);
    test::drainEvents();
    EXPECT_EQ(backend->count("rpc:getListenerConnectUrl"), 1);
    hold->answer(JSON::object({{"url", "https://connect.example.com/slack"}}));
    test::drainEvents();
    ASSERT_EQ(opened.urls.size(), 1);
    EXPECT_EQ(opened.urls[0], QUrl("https://connect.example.com/slack"));
    // Once the address has been opened the button works again, so the user can retry.
    EXPECT_TRUE(view->connectButton()->isEnabled());
}

// In a narrow chat the message wraps beside "Connect": the row the hidden
// measuring card gives is as high as the shown card, whose message shows
// whole, for each answer of the check.
TEST_F(ListenerConnectFixture, InANarrowChatTheRowIsAsHighAsTheCardWithItsAnswer)
{
    const ChatRow::ListenerConnect card{"l1", "slack", QString("so this routine can fire")};
    // Wide enough for the message on one line beside the small spinner of
    // the check, not beside "Connect".
    const QFontMetricsF metrics(look().font(12));
    // The text width is rounded up so that a fraction of a pixel cannot force a wrap. The sum
    // inside px, 74, scales with the look, while the last 18 pixels do not.
    const int width = int(std::ceil(metrics.horizontalAdvance(ListenerConnectCardView::message("slack", card.reason))))
        + look().px(12 + 30 + 10 + 10 + 12) + 16 + 2;
    // Both answers are tried because the button and the connected mark leave different room for
    // the message.
    for (const bool connected : {false, true}) {
        SCOPED_TRACE(connected);
        backend->answer("rpc:getListenerIntegrations", JSON::object({{"integrations", JSON::array({JSON::object(
                                                              {{"platform", "slack"}, {"isConnected", connected}})})}}));
        auto view = make<ListenerConnectCardView>("l1", card, width);
        test::drainEvents();
        ASSERT_EQ(view->connected(), connected);
        // This second card is never put on screen. It is bound after the shown card has its
        // answer, and has to arrive at the same height for the same width.
        ListenerConnectCardView measurer(*host, nullptr);
        measurer.setMeasuring(true);
        measurer.setAttribute(Qt::WA_DontShowOnScreen);
        bind(measurer, "l1", card, width);
        EXPECT_EQ(measurer.heightForWidth(width), view->heightForWidth(width));
        // The shown card gets the height the measurer gave, not its own, so a row measured too low
        // would cut the message and fail the checks below.
        view->resize(width, measurer.heightForWidth(width));
        test::drainEvents();
        CardText* message = view->messageText();
        // The message needs at least the height its text takes when wrapped at its present width,
        // and its lower edge has to stay inside the card.
        EXPECT_GE(message->height(), message->heightForWidth(message->width()));
        EXPECT_LE(message->geometry().bottom(), view->height());
    }
}

TEST_F(ListenerConnectFixture, ASpinnerWhileCheckingThenConnected)
{
    // Without the hold the reply could arrive before the spinner is looked at.
    auto hold = backend->hold("rpc:getListenerIntegrations");
    auto view = make<ListenerConnectCardView>("l1", ChatRow::ListenerConnect{"l1", "github", QString("to watch PRs")});
    EXPECT_TRUE(view->spinner()->isVisibleTo(view.get()));
    EXPECT_EQ(view->spinner()->accessibleName(), "Checking connection status");
    hold->answer(JSON::object({{"integrations", JSON::array({JSON::object({{"platform", "github"}, {"isConnected", true}})})}}));
    test::drainEvents();
    EXPECT_FALSE(view->spinner()->isVisibleTo(view.get()));
}

// A connection made elsewhere (in the Connectors window, on another
// device) shows on the card shown now: when the connected apps change the
// card asks again, keeping what it knew until the answer comes, and stops
// offering "Connect".
TEST_F(ListenerConnectFixture, TheCardFollowsAConnectionMadeElsewhere)
{
    // Builds the reply to the connection check, with Slack connected or not.
    auto integrations = [](bool slack) {
        return JSON::object({{"integrations", JSON::array({JSON::object({{"platform", "slack"}, {"isConnected", slack}})})}});
    };
    backend->answer("rpc:getListenerIntegrations", integrations(false));
    auto view = make<ListenerConnectCardView>("l1", ChatRow::ListenerConnect{"l1", "slack", std::nullopt});
    test::drainEvents();
    ASSERT_EQ(view->connected(), false);
    ASSERT_TRUE(view->connectButton()->isVisibleTo(view.get()));

    // Set only after the first check was answered, so it catches the second one and leaves time to
    // look at the card in between.
    auto asked = backend->hold("rpc:getListenerIntegrations");
    // This reply has to be in place before the apps are loaded: a newly connected Slack app in the
    // list is the change that makes the card ask again.
    backend->answer("rpc:desktopMcp:listServers",
                    JSON::object({{"servers", JSON::array({JSON::object({{"id", "srv-slack"},
                                                                          {"name", "Slack"},
                                                                          {"pluginId", "slack"},
                                                                          {"accountKey", "default"},
                                                                          {"status", "connected"},
                                                                          {"toolCount", 12}})})}}));
    runDetached(app.apps().loadApps(true));
    test::drainEvents();
    // The first call came from making the card, the second from the change in the apps.
    ASSERT_EQ(backend->count("rpc:getListenerIntegrations"), 2) << "the card never asked again";
    EXPECT_TRUE(view->connectButton()->isVisibleTo(view.get())) << "what the card knew went while it asked";
    asked->answer(integrations(true));
    test::drainEvents();
    // The new answer replaces the old one on the same view, without another bind.
    EXPECT_EQ(view->connected(), true);
    EXPECT_FALSE(view->connectButton()->isVisibleTo(view.get()));
    EXPECT_TRUE(view->connectedMark()->isVisibleTo(view.get()));
}

} // namespace ListenerConnectCardTests

#include "ListenerConnectCardTest.moc"
