#include "core/wire/NetworkHTTPClient.h"
#include "core/wire/TransportError.h"
#include "support/EventLoop.h"
#include "support/LoopbackServer.h"
#include "support/Needs.h"
#include "support/StandInGateway.h"
#include "support/TempDir.h"

#include <QNetworkAccessManager>
#include <QTimer>

#include <gtest/gtest.h>
#include <httplib.h>

namespace NetworkHTTPClientTests {

using namespace pelmar;
using namespace pelmar::test;

namespace {

class NetworkHTTPClientTest : public ::testing::Test {
protected:
    QNetworkAccessManager manager;
    NetworkHTTPClient client{&manager};

    TransportError::Kind failureOf(HTTPRequest request)
    {
        try {
            run(client.send(std::move(request)));
        } catch (const TransportError& error) {
            return error.kind();
        }
        ADD_FAILURE() << "expected a transport failure";
        return TransportError::Kind::Other;
    }
};

} // namespace

TEST_F(NetworkHTTPClientTest, AnyStatusIsAnAnswerWithHeadersAndBody)
{
    StandInGateway gateway;
    gateway.answer(QStringLiteral("missing"),
                   {404, R"({"error":"no such call"})", {{QStringLiteral("Retry-After"), QStringLiteral("7")}}});
    HTTPRequest request = jsonPostRequest(QUrl(gateway.base() + QStringLiteral("/api/missing")),
                                          JSON::object({{"a", 1}}), {{QStringLiteral("x-extra"), QStringLiteral("v")}});
    HTTPAnswer answer = run(client.send(request));
    EXPECT_EQ(answer.status, 404);
    EXPECT_EQ(answer.body, QByteArray(R"({"error":"no such call"})"));
    EXPECT_EQ(answer.header(u"retry-after"), QStringLiteral("7"));

    const auto seen = gateway.requests();
    ASSERT_EQ(seen.size(), 1);
    EXPECT_EQ(seen[0].method, QStringLiteral("POST"));
    EXPECT_EQ(seen[0].body, QByteArray(R"({"a":1})"));
    EXPECT_EQ(headerValue(seen[0].headers, u"content-type"), QStringLiteral("application/json"));
    EXPECT_EQ(headerValue(seen[0].headers, u"x-extra"), QStringLiteral("v"));
}

TEST_F(NetworkHTTPClientTest, TransportFailuresAreClassified)
{
    StandInGateway gateway;
    gateway.answer(QStringLiteral("drop"), {200, QByteArray(100, 'x'), {}, StandInGateway::Fault::Drop});
    EXPECT_EQ(failureOf(jsonPostRequest(QUrl(gateway.base() + QStringLiteral("/api/drop")), JSON())),
              TransportError::Kind::ConnectionLost);

    gateway.answer(QStringLiteral("stall"), {200, "{}", {}, StandInGateway::Fault::Stall});
    HTTPRequest slow = jsonPostRequest(QUrl(gateway.base() + QStringLiteral("/api/stall")), JSON());
    slow.timeoutSeconds = 0.2;
    EXPECT_EQ(failureOf(slow), TransportError::Kind::TimedOut);
    gateway.release();

    const QString closed = gateway.base();
    gateway.server().stop();
    EXPECT_EQ(failureOf(HTTPRequest(QUrl(closed + QStringLiteral("/health")))), TransportError::Kind::CannotConnect);
    EXPECT_EQ(failureOf(HTTPRequest(QUrl(QStringLiteral("ftp://127.0.0.1/x")))), TransportError::Kind::BadAddress);
}

TEST_F(NetworkHTTPClientTest, CredentialsOnlyOverTLSOrLoopback)
{
    HTTPRequest request(QUrl(QStringLiteral("http://gateway.invalid/api/x")));
    request.setHeader(QStringLiteral("authorization"), QStringLiteral("Bearer secret"));
    EXPECT_EQ(failureOf(request), TransportError::Kind::InsecureAddress);

    HTTPRequest networkToken(QUrl(QStringLiteral("http://10.0.0.1/api/x")));
    networkToken.setHeader(QStringLiteral("x-kelvane-network-token"), QStringLiteral("n"));
    EXPECT_EQ(failureOf(networkToken), TransportError::Kind::InsecureAddress);

    StandInGateway gateway;
    HTTPRequest loopback(QUrl(gateway.base() + QStringLiteral("/health")));
    loopback.setHeader(QStringLiteral("authorization"), QStringLiteral("Bearer secret"));
    EXPECT_EQ(run(client.send(loopback)).status, 200);
}

TEST_F(NetworkHTTPClientTest, SignedRequestsFollowOnlySameOriginRedirects)
{
    LoopbackServer server;
    std::atomic<int> landed = 0;
    server.http().Get("/elsewhere", [&](const httplib::Request&, httplib::Response& response) {
        ++landed;
        response.set_content("{}", "application/json");
    });
    server.http().Get("/away", [&](const httplib::Request&, httplib::Response& response) {
        // "localhost" is another origin than "127.0.0.1".
        response.set_redirect("http://localhost:" + std::to_string(server.port()) + "/elsewhere");
    });
    server.http().Get("/near", [&](const httplib::Request&, httplib::Response& response) {
        response.set_redirect("/elsewhere");
    });
    server.start();

    HTTPRequest signedAway(server.url(QStringLiteral("/away")));
    signedAway.setHeader(QStringLiteral("authorization"), QStringLiteral("Bearer secret"));
    failureOf(signedAway);
    EXPECT_EQ(landed, 0);

    HTTPRequest signedNear(server.url(QStringLiteral("/near")));
    signedNear.setHeader(QStringLiteral("authorization"), QStringLiteral("Bearer secret"));
    EXPECT_EQ(run(client.send(signedNear)).status, 200);
    EXPECT_EQ(landed, 1);

    EXPECT_EQ(run(client.send(HTTPRequest(server.url(QStringLiteral("/away"))))).status, 200);
    EXPECT_EQ(landed, 2);
}

TEST_F(NetworkHTTPClientTest, RequestsWithASecretBodyAreNotResentToAnotherHost)
{
    LoopbackServer server;
    std::atomic<int> landed = 0;
    QByteArray landedBody;
    server.http().Post("/elsewhere", [&](const httplib::Request& request, httplib::Response& response) {
        ++landed;
        landedBody = QByteArray::fromStdString(request.body);
        response.set_content("{}", "application/json");
    });
    server.http().Post("/away", [&](const httplib::Request&, httplib::Response& response) {
        response.status = 307;
        response.set_header("Location", "http://localhost:" + std::to_string(server.port()) + "/elsewhere");
    });
    server.http().Post("/near", [&](const httplib::Request&, httplib::Response& response) {
        response.status = 307;
        response.set_header("Location", "/elsewhere");
    });
    server.start();

    HTTPRequest secret = jsonPostRequest(server.url(QStringLiteral("/away")), JSON::object({{"password", "hunter2"}}));
    secret.secretBody = true;
    failureOf(secret);
    EXPECT_EQ(landed, 0);

    secret.url = server.url(QStringLiteral("/near"));
    EXPECT_EQ(run(client.send(secret)).status, 200);
    EXPECT_EQ(landed, 1);
    EXPECT_EQ(landedBody, QByteArray(R"({"password":"hunter2"})"));

    // A body without a secret may follow.
    EXPECT_EQ(run(client.send(jsonPostRequest(server.url(QStringLiteral("/away")), JSON::object({{"a", 1}})))).status,
              200);
    EXPECT_EQ(landed, 2);
}

TEST_F(NetworkHTTPClientTest, StreamsDeliverTheBodyAsItArrives)
{
    StandInGateway gateway;
    gateway.addEventSession({200, {"data: one\n\n"}, StandInGateway::EventSession::End::Hold});
    auto stream = run(client.open(HTTPRequest(QUrl(gateway.base() + QStringLiteral("/events"))), {}));
    EXPECT_EQ(stream->status(), 200);
    EXPECT_EQ(headerValue(stream->headers(), u"content-type"), QStringLiteral("text/event-stream"));
    EXPECT_EQ(run(stream->read({})), QByteArray("data: one\n\n"));

    gateway.push("data: two\n\n");
    EXPECT_EQ(run(stream->read({})), QByteArray("data: two\n\n"));

    CancelToken token;
    QTimer::singleShot(10, [token] { token.cancel(); });
    EXPECT_THROW(run(stream->read(token)), CancelledError);
    gateway.release();
}

TEST_F(NetworkHTTPClientTest, CertificateErrorsAreNeverIgnored)
{
    TempDir dir;
    if (const std::optional<QString> why = pelmar::test::makeLoopbackCertificate(dir.path()))
        PELMAR_NEEDS("openssl") << why->toStdString();

    LoopbackServer server(dir.filePath(QStringLiteral("cert.pem")), dir.filePath(QStringLiteral("key.pem")));
    std::atomic<int> answered = 0;
    server.http().Get("/health", [&](const httplib::Request&, httplib::Response& response) {
        ++answered;
        response.set_content("{}", "application/json");
    });
    server.start();
    HTTPRequest request(server.url(QStringLiteral("/health")));
    request.setHeader(QStringLiteral("authorization"), QStringLiteral("Bearer secret"));
    EXPECT_EQ(failureOf(request), TransportError::Kind::SecureConnectionFailed);
    EXPECT_EQ(answered, 0);
}

TEST_F(NetworkHTTPClientTest, ManagerGoingAwayFailsTheRequestInsteadOfHangingIt)
{
    StandInGateway gateway;
    gateway.answer(QStringLiteral("stall"), {200, "{}", {}, StandInGateway::Fault::Stall});
    auto* shortLived = new QNetworkAccessManager;
    NetworkHTTPClient lonely(shortLived);
    bool done = false;
    bool failed = false;
    auto watch = [](QCoro::Task<HTTPAnswer> task, bool& done, bool& failed) -> QCoro::Task<> {
        try {
            co_await std::move(task);
        } catch (const TransportError&) {
            failed = true;
        }
        done = true;
    };
    watch(lonely.send(jsonPostRequest(QUrl(gateway.base() + QStringLiteral("/api/stall")), JSON())), done, failed);
    ASSERT_TRUE(waitUntil([&] { return gateway.count(QStringLiteral("/api/stall")) == 1; }));
    delete shortLived;
    EXPECT_TRUE(waitUntil([&] { return done; }));
    EXPECT_TRUE(failed);
    gateway.release();
}

TEST_F(NetworkHTTPClientTest, AnswersLongerThanTheLimitFailClearly)
{
    LoopbackServer server;
    const std::string kilobyte(1024, 'x');
    server.http().Get("/announced", [&](const httplib::Request&, httplib::Response& response) {
        response.set_content(kilobyte + "y", "application/json");
    });
    server.http().Get("/exact", [&](const httplib::Request&, httplib::Response& response) {
        response.set_content(kilobyte, "application/json");
    });
    // Chunked: the length is learnt only as the body arrives.
    server.http().Get("/chunked", [&](const httplib::Request&, httplib::Response& response) {
        response.set_chunked_content_provider("application/json", [&](size_t offset, httplib::DataSink& sink) {
            if (offset >= 4096) {
                sink.done();
                return true;
            }
            return sink.write(kilobyte.data(), kilobyte.size());
        });
    });
    // Announces a gigabyte and holds: the client must not wait for it.
    server.http().Get("/huge", [&](const httplib::Request&, httplib::Response& response) {
        response.set_content_provider(size_t(1) << 30, "application/json", [&](size_t, size_t, httplib::DataSink&) {
            std::unique_lock lock(server.mutex());
            server.holdUntilReleased(lock);
            return false;
        });
    });
    server.start();

    auto limited = [&](const char* path) {
        HTTPRequest request(server.url(QString::fromUtf8(path)));
        request.maxAnswerBytes = 1024;
        return request;
    };
    EXPECT_EQ(run(client.send(limited("/exact"))).body.size(), 1024);
    EXPECT_EQ(failureOf(limited("/announced")), TransportError::Kind::TooLarge);
    EXPECT_EQ(failureOf(limited("/chunked")), TransportError::Kind::TooLarge);

    // JSON answers stop at 64 MiB.
    const HTTPRequest json = jsonPostRequest(server.url(QStringLiteral("/huge")), JSON::Object{});
    EXPECT_EQ(json.maxAnswerBytes, 64 * 1024 * 1024);
    HTTPRequest huge(server.url(QStringLiteral("/huge")));
    try {
        run(client.send(huge));
        ADD_FAILURE() << "a gigabyte answer was taken";
    } catch (const TransportError& error) {
        EXPECT_EQ(error.kind(), TransportError::Kind::TooLarge);
        EXPECT_EQ(error.description(), u"The server's answer is larger than the 64 MiB allowed; it was not read.");
    }
    server.release();
}

TEST_F(NetworkHTTPClientTest, CancellingASendAbandonsTheRequest)
{
    StandInGateway gateway;
    gateway.answer(QStringLiteral("stall"), {200, "{}", {}, StandInGateway::Fault::Stall});
    CancelToken token;
    auto sent = launch(client.send(jsonPostRequest(QUrl(gateway.base() + QStringLiteral("/api/stall")), JSON()), token));
    ASSERT_TRUE(waitUntil([&] { return gateway.count(QStringLiteral("/api/stall")) == 1; }));
    token.cancel();
    ASSERT_TRUE(waitUntil([&] { return sent->done; }));
    EXPECT_THROW(std::rethrow_exception(sent->error), CancelledError);
    gateway.release();

    // A token cancelled before the send sends nothing.
    EXPECT_THROW(run(client.send(HTTPRequest(QUrl(gateway.base() + QStringLiteral("/health"))), token)),
                 CancelledError);
    EXPECT_EQ(gateway.count(QStringLiteral("/health")), 0);
}

} // namespace NetworkHTTPClientTests
