/*
 * Sends plugin installs through the real backend and gateway classes to the fixture's server, to
 * check the exact request body and that a secret value does not leak. One install succeeds and one
 * fails, and afterwards both the error text and the activity log are searched for the secret.
 */
#include "core/backend/LiveBackend.h"
#include "core/diagnostics/RecentActivity.h"
#include "core/gateway/GatewayError.h"
#include "core/plugins/PluginCalls.h"

#include "support/GatewayFixture.h"

namespace PluginCallsLiveTests {

using namespace pelmar;
using namespace pelmar::test;

namespace {

class PluginCallsLiveTest : public GatewayFixture {
protected:
    std::shared_ptr<LiveBackend> backend = std::make_shared<LiveBackend>(gateway, api, http, time, time);

    // Any request for the box gets this answer, so the gateway can find its computer however often
    // it asks.
    void SetUp() override { api->setFallback(QStringLiteral("EnsureTarnBox"), {box()}); }

    void TearDown() override
    {
        // The backend uses the fixture's gateway and clock, so it is let go before the fixture
        // takes those down.
        backend.reset();
        GatewayFixture::TearDown();
    }

    // Walks the requests from newest to oldest, so it returns the latest body for the path, or a
    // null value if there was none.
    JSON lastBody(const QString& path) const
    {
        const auto requests = server.requests();
        for (auto it = requests.rbegin(); it != requests.rend(); ++it) {
            if (it->path == path)
                return JSON::parseData(it->body);
        }
        return JSON();
    }
};

} // namespace

TEST_F(PluginCallsLiveTest, InstallGoesThroughTheGatewayAndKeepsSecretsOutOfTheLog)
{
    const QString secret = QStringLiteral("sk-live-7f3a9c");
    // The server row with the empty id must be dropped, which leaves one server from two.
    server.answer("desktopMcp", {200, R"({"servers":[{"id":"s","status":"needsAuth"},{"id":""}]})"});
    server.answer("desktopMcp", {500, R"({"error":"install exploded"})"});

    PluginCalls calls(backend);
    const auto servers = run(calls.installEntry("p", {{"token", secret}}, true));
    ASSERT_TRUE(servers);
    ASSERT_EQ(servers->size(), 1);
    EXPECT_EQ(servers->first().status, u"needsAuth");
    EXPECT_EQ(lastBody("/api/desktopMcp"),
              JSON::object({{"action", "installEntry"},
                            {"args", JSON::array({JSON::object({{"entryId", "p"},
                                                                {"values", JSON::object({{"token", secret}})},
                                                                {"hasTeamConfiguredVariables", true}})})}}));

    try {
        run(calls.installEntry("p", {{"token", secret}}, false));
        FAIL() << "no failure";
    } catch (const GatewayError& error) {
        EXPECT_EQ(error.status(), 500);
        EXPECT_EQ(error.method(), QStringLiteral("desktopMcp"));
        EXPECT_FALSE(error.description().contains(secret));
    }
    // Both installs have run by now, so the log is searched after a success as well as a failure.
    EXPECT_FALSE(RecentActivity::lines().join(u'\n').contains(secret));
}

} // namespace PluginCallsLiveTests
