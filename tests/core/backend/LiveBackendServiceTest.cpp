// The live backend over the live account client and the real gateway:
// desktop-API, dictation, dashboard and rebuild calls reach the account-API
// stand-in, gateway calls the gateway stand-in, over real sockets.

#include "core/account/MemoryVault.h"
#include "core/account/PelmarAPI.h"
#include "core/account/PelmarAPIError.h"
#include "core/backend/LiveBackend.h"
#include "core/base/Bytes.h"
#include "core/computer/MigrationRelay.h"
#include "core/gateway/GatewayError.h"
#include "core/gateway/MemorySavedGateway.h"
#include "core/wire/NetworkHTTPClient.h"

#include "support/GatewayFixture.h"
#include "support/StandInAccountAPI.h"
#include "support/StandInGateway.h"

#include <QNetworkAccessManager>

namespace LiveBackendServiceTests {

using namespace pelmar;
using namespace pelmar::test;
using Response = StandInAccountAPI::Response;

namespace {

// Runs the task to its end and hands back a copy of the E it threw, so a test can look at message
// and status. An exception of another type isn't caught here and reaches the test as itself, and a
// task that succeeds ends in the runtime_error below; either way the test fails.
template <typename E, typename T>
E failureOf(QCoro::Task<T>&& task)
{
    try {
        run(std::move(task));
    } catch (const E& error) {
        return error;
    }
    throw std::runtime_error("expected a failure of another kind");
}

class LiveBackendServiceTest : public ::testing::Test {
protected:
    // Milliseconds, so code that needs seconds divides by 1000.
    static constexpr double start = 1'700'000'000'000;

    StandInAccountAPI account;
    StandInGateway computer;
    VirtualTime time;
    QNetworkAccessManager manager;
    std::shared_ptr<NetworkHTTPClient> http = std::make_shared<NetworkHTTPClient>(&manager);
    std::shared_ptr<MemoryVault> vault = std::make_shared<MemoryVault>();
    // The account client's clock is a lambda that stays at start, so the session saved in SetUp
    // keeps its full hour however long the test runs.
    std::shared_ptr<PelmarAPI> api = PelmarAPI::create(
        QUrl(account.base()), QStringLiteral("linux-1.0+1"), vault, http, QStringLiteral("de"), [] { return start; },
        time);
    std::shared_ptr<Gateway> gateway =
        Gateway::create(api, http, http, std::make_shared<MemorySavedGateway>(), time, time);
    std::shared_ptr<LiveBackend> backend = std::make_shared<LiveBackend>(gateway, api, http, time, time);

    void SetUp() override
    {
        // exp counts seconds: 1'700'000'000 + 3600 = 1'700'003'600. The tokens saved below carry
        // the same moment in milliseconds, start + 3'600'000, and the two must agree.
        const JSON claims = JSON::object({{"sub", "user-1"}, {"exp", start / 1000 + 3600}});
        const QString token = QStringLiteral("eyJhbGciOiJub25lIn0.") + base64URLString(claims.encodedData()) + ".c2ln";
        vault->save(SessionTokens{token, QStringLiteral("refresh-1"), start + 3'600'000});
        account.setFallback(
            "/pelmar.v1.ComputerService/EnsureTarnBox",
            {200,
             JSON::object({{"gatewayUrl", QString(computer.base() + u'/')}, {"gatewayToken", "gw"}}).encodedData()});
    }

    void TearDown() override
    {
        // The backend shares ownership of the gateway, so it goes first. Work still in flight may
        // hold the gateway as well; the wait gives it up to two seconds to let go, until the
        // fixture's own reference is the last.
        backend.reset();
        drainEvents();
        waitUntil([&] { return gateway.use_count() == 1; }, 2000);
    }
};

} // namespace

TEST_F(LiveBackendServiceTest, AccountCallsReachTheAccountAPI)
{
    // The desktop API wraps its result: callAPI hands back what is under "data", here
    // {"queued":true}, without the code beside it.
    account.answer("/desktop/api/chats/send", {200, R"({"code":0,"data":{"queued":true}})"});
    const JSON params = LiveBackend::promptParams("a1", "secret plan", {}, {}, "ios-n1");
    EXPECT_EQ(run(backend->callAPI("chats/send", std::nullopt, params)), JSON::object({{"queued", true}}));
    const auto sent = account.requests("/desktop/api/chats/send");
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].method, u"POST");
    EXPECT_EQ(JSON::parseData(sent[0].body), params);
    EXPECT_TRUE(sent[0].header("authorization")->startsWith(u"Bearer eyJ"));

    account.answer("/desktop/api/me/plan", {503, R"({"error":{"message":"Try again soon","code":"busy"}})"});
    // Without params the call goes out as GET, while the one above with params was a POST. The
    // message comes from the error object in the body, the status from the HTTP answer.
    const PelmarAPIError busy = failureOf<PelmarAPIError>(backend->callAPI("me/plan", std::nullopt, std::nullopt));
    EXPECT_EQ(busy.message(), u"Try again soon");
    EXPECT_EQ(busy.status(), 503);
    EXPECT_EQ(account.requests("/desktop/api/me/plan")[0].method, u"GET");

    account.answer("/pelmar.v1.DashboardService/GetTeamAdminSettingsOrEmptyIfNotInTeam", {200, R"({"team":{}})"});
    // Dashboard answers have no "data" wrapper, so the whole body is the result.
    EXPECT_EQ(run(backend->callDashboard("GetTeamAdminSettingsOrEmptyIfNotInTeam", JSON::Object{})),
              JSON::object({{"team", JSON::Object{}}}));

    account.answer("/desktop/api/proxy/v1/audio/transcriptions", {200, R"({"text":"Hallo"})"});
    EXPECT_EQ(run(backend->transcribeAudio("AUDIO", "audio/mp4")), u"Hallo");
    const auto dictation = account.requests("/desktop/api/proxy/v1/audio/transcriptions");
    ASSERT_EQ(dictation.size(), 1);
    // The boundary differs from the text compared here, so just the start of the header is fixed.
    EXPECT_TRUE(dictation[0].header("content-type")->startsWith(u"multipart/form-data; boundary="));

    // Signed out: the client refuses before sending anything.
    vault->save(std::nullopt);
    const int before = account.requests().size();
    EXPECT_EQ(failureOf<PelmarAPIError>(backend->callAPI("me", std::nullopt, std::nullopt)).status(), 401);
    EXPECT_EQ(account.requests().size(), before);
}

TEST_F(LiveBackendServiceTest, ARebuildThroughTheComputerServiceMovesTheGateway)
{
    computer.answer("listAgents", {200, R"([{"id":"a1"}])"});
    // The first gateway call has to find the computer, which costs one EnsureTarnBox.
    EXPECT_EQ(run(backend->listAgents()).size(), 1);
    EXPECT_EQ(account.count("/pelmar.v1.ComputerService/EnsureTarnBox"), 1);

    account.answer("/pelmar.v1.ComputerService/RecreateTarnBox", {200, R"({"started":true,"operationId":"op-9"})"});
    EXPECT_EQ(run(backend->recreateTarnBox(false)), RecreateAnswer::started("op-9"));
    // The argument travels as force; preserveData is sent as true beside it.
    EXPECT_EQ(JSON::parseData(account.requests("/pelmar.v1.ComputerService/RecreateTarnBox")[0].body),
              JSON::object({{"force", false}, {"preserveData", true}}));
    // The operation id from the answer is kept as the migration still owed.
    EXPECT_EQ(backend->migrations()->owed(), u"op-9");
    // A started rebuild makes the known gateway address stale, so the next call asks for it again
    // and the count goes from 1 to 2.
    run(backend->rpc("listAgents", JSON::Object{}));
    EXPECT_EQ(account.count("/pelmar.v1.ComputerService/EnsureTarnBox"), 2);

    // A gateway answer that is not JSON reads as nothing; one without an id
    // fails plainly.
    computer.answer("listAgents", {200, "<html>busy</html>"});
    EXPECT_TRUE(run(backend->listAgents()).isEmpty());
    computer.answer("createAgent", {200, "<html>busy</html>"});
    EXPECT_EQ(failureOf<GatewayError>(backend->createAgent("Ann", std::nullopt)).message(),
              u"gateway createAgent failed: no agent in the answer");
    computer.answer("createAgent", {401, R"({"error":"Unauthorized"})"});
    const GatewayError refused = failureOf<GatewayError>(backend->createAgent("Ann", std::nullopt));
    EXPECT_EQ(refused.message(), u"Unauthorized");
    EXPECT_EQ(refused.status(), 401);
    // One call met the HTML answer and one the 401, so neither was sent a second time.
    EXPECT_EQ(computer.count("/api/createAgent"), 2);
}

} // namespace LiveBackendServiceTests
