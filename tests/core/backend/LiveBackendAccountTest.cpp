/*
 * Checks the parts of LiveBackend that go through the account client: plain API calls, dashboard
 * calls, transcription, rebuilding the computer and its rest state. Without a client, these calls
 * must fail locally with a sign-in error and send nothing. With one, arguments, results and errors
 * must pass through unchanged. A started rebuild must also drop the gateway connection, which the
 * tests observe by counting how often the computer is requested again.
 */
#include "core/account/PelmarAPIError.h"
#include "core/backend/LiveBackend.h"
#include "core/computer/MigrationRelay.h"

#include "support/ConnectStandIn.h"
#include "support/GatewayFixture.h"

namespace LiveBackendAccountTests {

using namespace pelmar;
using namespace pelmar::test;
using namespace std::chrono_literals;

namespace {

// The number of calls to this method shows how often the gateway had to set up a connection.
const QString ensureBox = QStringLiteral("EnsureTarnBox");

// Throws if the task succeeds, which ends the test there, so a returned error is always one the
// backend raised.
template <typename T>
PelmarAPIError apiFailure(QCoro::Task<T>&& task)
{
    try {
        run(std::move(task));
    } catch (const PelmarAPIError& error) {
        return error;
    }
    throw std::runtime_error("expected a PelmarAPIError");
}

class LiveBackendAccountTest : public GatewayFixture {
protected:
    // A fallback can answer repeatedly, so tests may connect and reconnect without scripting the
    // box each time.
    void SetUp() override { api->setFallback(ensureBox, {box()}); }
};

} // namespace

TEST_F(LiveBackendAccountTest, WithoutAnAccountClientAccountCallsAskToSignIn)
{
    // The fixture's own client still exists but is not handed over, so its empty call list at the
    // end shows that nothing reached it by another way.
    LiveBackend backend(gateway, nullptr, http, time, time);
    // No client also means no migration relay, so callers must check this pointer before using it.
    EXPECT_FALSE(backend.migrations());
    struct Case {
        const char* name;
        PelmarAPIError error;
        const char* message;
    };
    // Each call runs while the array is being built; the loop afterwards only compares the stored
    // errors. The dashboard has its own wording, but the status is 401 throughout.
    const Case cases[] = {
        {"callAPI", apiFailure(backend.callAPI("me", std::nullopt, std::nullopt)), "Sign in to Pelmar first."},
        {"transcribeAudio", apiFailure(backend.transcribeAudio("abc", "audio/mp4")), "Sign in to Pelmar first."},
        {"recreateTarnBox", apiFailure(backend.recreateTarnBox(false)), "Sign in to Pelmar first."},
        {"forceRecreateTarnBox", apiFailure(backend.forceRecreateTarnBox()), "Sign in to Pelmar first."},
        {"callDashboard", apiFailure(backend.callDashboard("GetTeamAdminSettingsOrEmptyIfNotInTeam", JSON::Object{})),
         "Sign in to Pelmar to continue"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.error.message(), QString::fromUtf8(c.message)) << c.name;
        EXPECT_EQ(c.error.status(), 401) << c.name;
    }
    // Asking for the latest migration is not an error when signed out; there simply is none.
    EXPECT_EQ(run(backend.latestMigration()), std::nullopt);
    EXPECT_TRUE(api->calls.isEmpty());
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(LiveBackendAccountTest, AccountCallsPassThroughTheClient)
{
    LiveBackend backend(gateway, api, http, time, time);
    // Answers are matched by method name, not by order, while the calls list below keeps the order
    // in which they were made.
    api->answer("chats/send", JSON::object({{"ok", true}}));
    api->answer("GetTeamAdminSettingsOrEmptyIfNotInTeam", JSON::object({{"team", 1}}));
    api->answer("transcribe", "hello there");
    api->fail("me", PelmarAPIError("Session expired", 401, QStringLiteral("expired")));

    EXPECT_EQ(run(backend.callAPI("chats/send", std::nullopt, JSON::object({{"p", 1}}))), JSON::object({{"ok", true}}));
    EXPECT_EQ(run(backend.callDashboard("GetTeamAdminSettingsOrEmptyIfNotInTeam", JSON::Object{})),
              JSON::object({{"team", 1}}));
    EXPECT_EQ(run(backend.transcribeAudio("RIFF", "audio/mp4")), u"hello there");
    // The client's error arrives with its code intact, not replaced by a general one.
    const PelmarAPIError expired = apiFailure(backend.callAPI("me", QStringLiteral("GET"), std::nullopt));
    EXPECT_EQ(expired.code(), u"expired");

    ASSERT_EQ(api->calls.size(), 4);
    EXPECT_EQ(api->calls[0].method, u"chats/send");
    // A missing HTTP method is handed on as missing; the backend does not fill in a default.
    EXPECT_EQ(api->calls[0].httpMethod, std::nullopt);
    EXPECT_EQ(api->calls[0].body, JSON::object({{"p", 1}}));
    EXPECT_EQ(api->calls[1].service, u"pelmar.v1.DashboardService");
    // The audio bytes travel unencoded, with their media type recorded as the body.
    EXPECT_EQ(api->calls[2].audio, "RIFF");
    EXPECT_EQ(api->calls[2].body, JSON("audio/mp4"));
    EXPECT_EQ(api->calls[3].httpMethod, u"GET");
}

TEST_F(LiveBackendAccountTest, AStartedRebuildDropsTheConnectionAndARejectedOneKeepsIt)
{
    LiveBackend backend(gateway, api, http, time, time);
    // This first request opens the connection, giving the count of 1 that later steps are compared
    // with.
    run(backend.rpc("listAgents", JSON::Object{}));
    ASSERT_EQ(api->callCount(ensureBox), 1);

    api->answer("RecreateTarnBox", JSON::object({{"started", false}, {"reason", "busy"}}));
    EXPECT_EQ(run(backend.recreateTarnBox(false)),
              RecreateAnswer::rejected(QStringLiteral("Couldn't update the computer (busy). It is unchanged.")));
    // Even an unforced rebuild states explicitly that the data is to be kept.
    EXPECT_EQ(api->calls.last().body, JSON::object({{"force", false}, {"preserveData", true}}));
    EXPECT_EQ(api->calls.last().service, u"pelmar.v1.ComputerService");
    // A rejected rebuild leaves the computer alone, so this request reuses the connection and the
    // count stays 1.
    run(backend.rpc("listAgents", JSON::Object{}));
    EXPECT_EQ(api->callCount(ensureBox), 1);

    api->answer("RecreateTarnBox", JSON::object({{"started", true}, {"operationId", "op-1"}}));
    EXPECT_EQ(run(backend.recreateTarnBox(true)), RecreateAnswer::started(QStringLiteral("op-1")));
    // Once a rebuild has started the old connection is of no use. It is dropped at once, and the
    // next request asks for the box again, raising the count to 2.
    EXPECT_FALSE(gateway->connection());
    run(backend.rpc("listAgents", JSON::Object{}));
    EXPECT_EQ(api->callCount(ensureBox), 2);

    // A reset the service cannot name an operation for is followed all the
    // same: the relay, once running, watches for its end.
    ConnectStandIn service([](const ConnectStandIn::Request&) { return ConnectStandIn::Answer{200, {}, true}; });
    api->baseURL = service.url();
    backend.migrations()->start();
    // Without an operationId the answer is untrackable rather than started, yet it still counts as
    // a reset and drops the connection.
    api->answer("ForceRecreateTarnBox", JSON::object({{"started", true}}));
    EXPECT_EQ(run(backend.forceRecreateTarnBox()), RecreateAnswer::untrackable());
    EXPECT_EQ(api->calls.last().body, JSON(JSON::Object{}));
    EXPECT_TRUE(backend.migrations()->isWatching());
    EXPECT_FALSE(gateway->connection());
    backend.migrations()->stop();
}

TEST_F(LiveBackendAccountTest, RestStateComesFromTheGateway)
{
    LiveBackend backend(gateway, api, http, time, time);
    // The service's ABSENT state is reported as Rest::Absent until clearRest forgets it.
    api->answer("GetTarnBoxRunState", JSON::object({{"state", "TARN_BOX_RUN_STATE_ABSENT"}, {"letsSleep", true}}));
    EXPECT_EQ(run(backend.currentRest()), Gateway::Rest::Absent);
    run(backend.clearRest());
    EXPECT_EQ(run(backend.currentRest()), std::nullopt);
}

} // namespace LiveBackendAccountTests
