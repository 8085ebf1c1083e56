#include "app/cards/ListenerConnectCardView.h"
#include "app/kit/CardParts.h"
#include "app/ui/Spinner.h"

#include "app/cards/CardTestData.h"

#include <QDesktopServices>
#include <QTest>
#include <QUrl>

namespace ListenerConnectCardTests {

using namespace pelmar;

// Catches the addresses the card hands the system.
class ListenerOpened final : public QObject {
    Q_OBJECT

public:
    QList<QUrl> urls;
public Q_SLOTS:
    void open(const QUrl& url) { urls.append(url); }
};

TEST(ListenerConnectRules, NamesAndMessages)
{
    EXPECT_EQ(ListenerConnectCardView::platformName("slack"), "Slack");
    EXPECT_EQ(ListenerConnectCardView::platformName("github"), "GitHub");
    EXPECT_EQ(ListenerConnectCardView::platformName("other"), "GitHub");
    EXPECT_EQ(ListenerConnectCardView::message("slack", std::nullopt), "Connect Slack so this routine can fire.");
    EXPECT_EQ(ListenerConnectCardView::message("slack", QString("to hear #ops")), "Connect Slack to hear #ops.");
    EXPECT_EQ(ListenerConnectCardView::message("github", QString("")), "Connect GitHub .");
}

struct ListenerConnectFixture : test::CardFixture {
    ListenerOpened opened;
    void SetUp() override
    {
        test::CardFixture::SetUp();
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
    backend->fail("rpc:getListenerIntegrations", std::runtime_error("down"));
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
    EXPECT_TRUE(view->connectButton()->isEnabled());
}

TEST_F(ListenerConnectFixture, ASpinnerWhileCheckingThenConnected)
{
    auto hold = backend->hold("rpc:getListenerIntegrations");
    auto view = make<ListenerConnectCardView>("l1", ChatRow::ListenerConnect{"l1", "github", QString("to watch PRs")});
    EXPECT_TRUE(view->spinner()->isVisibleTo(view.get()));
    EXPECT_EQ(view->spinner()->accessibleName(), "Checking connection status");
    hold->answer(JSON::object({{"integrations", JSON::array({JSON::object({{"platform", "github"}, {"isConnected", true}})})}}));
    test::drainEvents();
    EXPECT_FALSE(view->spinner()->isVisibleTo(view.get()));
}

} // namespace ListenerConnectCardTests

#include "ListenerConnectCardTest.moc"
