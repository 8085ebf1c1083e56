#include "core/backend/LiveBackend.h"
#include "core/connectors/AppReturnSignIn.h"
#include "core/connectors/ChannelsView.h"
#include "core/connectors/ConnectorCalls.h"
#include "core/diagnostics/RecentActivity.h"

#include "TestConnectorStore.h"
#include "support/GatewayFixture.h"

namespace ConnectorCallsLiveTests {

using namespace pelmar;
using namespace pelmar::test;

namespace {

class ConnectorCallsLiveTest : public GatewayFixture {
protected:
    std::shared_ptr<LiveBackend> backend = std::make_shared<LiveBackend>(gateway, api, http, time, time);
    std::shared_ptr<TestConnectorStore> store = std::make_shared<TestConnectorStore>(time);

    void SetUp() override
    {
        api->setFallback(QStringLiteral("EnsureTarnBox"), {box()});
        store->useBackend(backend);
    }

    void TearDown() override
    {
        store.reset();
        backend.reset();
        GatewayFixture::TearDown();
    }
};

} // namespace

TEST_F(ConnectorCallsLiveTest, BotTokensAndSignInCodesStayOutOfTheLog)
{
    const QString token = QStringLiteral("xoxb-2041-7f3a9c");
    const QString code = QStringLiteral("oauth-code-93b1d2");
    server.setFallback("connectChannel", {500, R"({"error":"connect exploded"})"});
    server.setFallback("getAgentChannels", {500, R"({"error":"read exploded"})"});
    server.setFallback("completeMcpOAuth", {500, R"({"error":"exchange exploded"})"});

    EXPECT_EQ(run(ChannelsView::connect(store, QStringLiteral("a1"), QStringLiteral("slack"), token)), std::nullopt);
    bool sent = false;
    for (const auto& request : server.requests())
        sent = sent || (request.path == u"/api/connectChannel" && request.body.contains(token.toUtf8()));
    EXPECT_TRUE(sent);

    store->waiting.insert(QStringLiteral("st-1"), ReturnedSignIn{QStringLiteral("Notion"), time.now()});
    EXPECT_TRUE(run(ConnectorCalls::completeAppSignIn(store, {QStringLiteral("st-1"), code, {}, {}}, time.now())));
    ASSERT_TRUE(store->problem);
    EXPECT_FALSE(store->problem->contains(code));

    const QString log = RecentActivity::lines().join(u'\n');
    EXPECT_TRUE(log.contains(QStringLiteral("connectChannel")));
    EXPECT_FALSE(log.contains(token));
    EXPECT_FALSE(log.contains(code));
    EXPECT_FALSE(log.contains(QStringLiteral("st-1")));
}

} // namespace ConnectorCallsLiveTests
