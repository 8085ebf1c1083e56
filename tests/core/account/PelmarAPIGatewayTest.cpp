// The live account client in the gateway's place of a scripted one: the
// gateway, the computer-service stream and the rebuild requests reach the
// computer service through it, over real sockets.

#include "core/account/ComputerServiceStream.h"
#include "core/account/PelmarAPIError.h"
#include "core/computer/ComputerRecreate.h"
#include "core/gateway/Gateway.h"
#include "core/gateway/MemorySavedGateway.h"
#include "core/wire/ConnectEnvelopes.h"

#include "AccountFixtures.h"
#include "support/StandInGateway.h"

#include <QtEndian>

namespace PelmarAPIGatewayTests {

using namespace pelmar;
using namespace pelmar::test;
using Response = StandInAccountAPI::Response;

namespace {

// Builds one Connect envelope: the flag byte, the payload length in big-endian order, then the
// payload. A payload of 18 bytes has the length bytes 00 00 00 12.
QByteArray envelope(char flags, const QByteArray& payload)
{
    QByteArray bytes(5, '\0');
    bytes[0] = flags;
    qToBigEndian<quint32>(quint32(payload.size()), bytes.data() + 1);
    return bytes + payload;
}

// Nothing is caught here, so a failing stream throws out through run() and fails the test instead
// of returning a short list.
QCoro::Task<QList<JSON>> drain(JSONStream stream)
{
    QList<JSON> values;
    while (std::optional<JSON> value = co_await stream.next())
        values.append(*value);
    co_return values;
}

class PelmarAPIGatewayTest : public AccountAPITest {
protected:
    // Declared before the gateway, so the computer it talks to is still there when the fixture
    // releases its hold on the gateway.
    StandInGateway computer;
    // Shared with the gateway, so a test can look at what was saved.
    std::shared_ptr<MemorySavedGateway> saved = std::make_shared<MemorySavedGateway>();
    std::shared_ptr<Gateway> gateway = Gateway::create(api, http, http, saved, time, time);
    const QString ensure = QStringLiteral("/pelmar.v1.ComputerService/EnsureTarnBox");

    void TearDown() override
    {
        drainEvents();
        // Work still running may hold its own reference to the gateway. Waiting until the fixture
        // is the only owner lets that work finish before the members are destroyed, and after two
        // seconds the teardown goes on anyway.
        waitUntil([&] { return gateway.use_count() == 1; }, 2000);
    }
};

} // namespace

TEST_F(PelmarAPIGatewayTest, GatewayResolvesThroughTheComputerService)
{
    // Signing in comes first because the request for the gateway's address must carry the access
    // token.
    const SessionTokens tokens = signIn();
    // The address is given with a trailing slash, and the connection is later expected to hold it
    // without one.
    server.answer(ensure, {200, JSON::object({{"gatewayUrl", QString(computer.base() + u'/')},
                                              {"gatewayToken", "gw-token"}})
                                    .encodedData()});
    computer.answer("getHostSettings", {200, R"({"hasSeenOnboarding":true})"});

    // Nothing has set up a connection before this call, so the call itself has to ask the computer
    // service for the address and token and then reach the computer.
    EXPECT_EQ(run(gateway->callRPC("getHostSettings", JSON::Object{}, true)),
              JSON::object({{"hasSeenOnboarding", true}}));
    ASSERT_TRUE(gateway->connection());
    EXPECT_EQ(gateway->connection()->baseURL, computer.base());
    EXPECT_EQ(gateway->connection()->token, u"gw-token");

    const StandInAccountAPI::Request request = server.requests(ensure).first();
    EXPECT_EQ(request.method, u"POST");
    // The call has no parameters but still sends an empty JSON object.
    EXPECT_EQ(request.body, "{}");
    EXPECT_EQ(bearer(request), "Bearer " + tokens.accessToken);
    EXPECT_EQ(request.header("connect-protocol-version"), u"1");
    EXPECT_EQ(request.header("x-pelmar-client-version"), u"linux-1.4.2+57");
    // The record is kept for the account the token names.
    EXPECT_TRUE(saved->record());
    EXPECT_EQ(api->accountScope(), u"user-1");
}

TEST_F(PelmarAPIGatewayTest, TheMigrationStreamAndRebuildRequestsGoThroughTheLiveClient)
{
    const SessionTokens tokens = signIn();
    // The body holds one message and the end envelope. The content type is given explicitly
    // because this answer is a stream of envelopes and not plain JSON.
    server.answer("/pelmar.v1.ComputerService/WatchTarnBoxMigration",
                  {200, envelope(0, R"({"phase":"moving"})") + envelope(2, "{}"), {}, StandInAccountAPI::Fault::None,
                   {}, "application/connect+json"});
    const QList<JSON> values = run(
        drain(streamComputerService(*api, *http, "WatchTarnBoxMigration", JSON::object({{"includeFinished", true}}))));
    // Only the message is delivered; the end envelope adds no value.
    EXPECT_EQ(values, QList<JSON>{JSON::object({{"phase", "moving"}})});
    const StandInAccountAPI::Request watch = server.requests("/pelmar.v1.ComputerService/WatchTarnBoxMigration").first();
    EXPECT_EQ(bearer(watch), "Bearer " + tokens.accessToken);
    EXPECT_EQ(watch.header("x-tarn-box-namespace"), u"prod");

    // The two answers sit on different paths, so the results below also show which one each
    // request used: update() goes to RecreateTarnBox and reset() to ForceRecreateTarnBox.
    server.answer("/pelmar.v1.ComputerService/RecreateTarnBox", {200, R"({"started":true,"operationId":"op-1"})"});
    server.answer("/pelmar.v1.ComputerService/ForceRecreateTarnBox", {409, R"({"message":"Busy rebuilding"})"});
    EXPECT_EQ(run(ComputerRecreate::update(api.get(), false)), RecreateAnswer::started("op-1"));
    // The false passed to update() arrives as force, and the request asks to keep the data.
    EXPECT_EQ(server.requests("/pelmar.v1.ComputerService/RecreateTarnBox").first().body,
              R"({"force":false,"preserveData":true})");
    // The 409 surfaces as a PelmarAPIError whose message is taken from the JSON body of the
    // answer.
    EXPECT_EQ(failureOf<PelmarAPIError>(ComputerRecreate::reset(api.get())).message(), u"Busy rebuilding");
}

} // namespace PelmarAPIGatewayTests
