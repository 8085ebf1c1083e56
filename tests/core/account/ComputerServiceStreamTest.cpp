#include "core/account/PelmarAPIError.h"
#include "core/account/ComputerServiceStream.h"
#include "core/wire/ConnectEnvelopes.h"
#include "core/wire/NetworkHTTPClient.h"

#include "support/ConnectStandIn.h"
#include "support/EventLoop.h"
#include "support/ScriptedAccountClient.h"

#include <QNetworkAccessManager>
#include <QtEndian>

#include <gtest/gtest.h>

namespace ComputerServiceStreamTests {

using namespace pelmar;
using test::ConnectStandIn;

namespace {

// An envelope is one flag byte, a big-endian 32-bit payload length and the payload. For example,
// envelope(2, "{}") gives the bytes 02 00 00 00 02 followed by the two braces. Flag 0 carries a
// message and flag 2 ends the stream.
QByteArray envelope(char flags, const QByteArray& payload)
{
    QByteArray bytes(5, '\0');
    bytes[0] = flags;
    qToBigEndian<quint32>(quint32(payload.size()), bytes.data() + 1);
    return QByteArray(bytes + payload);
}

// A null error means the stream ended normally. Values received before a failure stay in the list.
struct Outcome {
    QList<JSON> values;
    std::exception_ptr error;

    // Gives an empty string when there is no error. An exception that is not an Error is not
    // caught here and reaches the test.
    QString errorText() const
    {
        try {
            if (error)
                std::rethrow_exception(error);
        } catch (const Error& e) {
            return e.description();
        }
        return {};
    }
    template <typename E>
    const E* errorAs() const
    {
        try {
            if (error)
                std::rethrow_exception(error);
        } catch (const E& e) {
            // One slot for each E and thread keeps the copy alive after the handler ends. A later
            // call for the same E overwrites it, so an earlier pointer then shows the newer error.
            static thread_local std::optional<E> kept;
            kept.emplace(e);
            return &*kept;
        } catch (...) {
        }
        return nullptr;
    }
};

// Takes the stream by value, so the coroutine owns it until it finishes. The exception is stored,
// not passed on, since letting it out would lose the values already collected.
QCoro::Task<Outcome> drain(JSONStream stream)
{
    Outcome outcome;
    try {
        while (auto value = co_await stream.next())
            outcome.values.append(*value);
    } catch (...) {
        outcome.error = std::current_exception();
    }
    co_return outcome;
}

struct StreamTest : ::testing::Test {
    // Declared before http, which holds a pointer to it, so that it is destroyed after http.
    QNetworkAccessManager manager;
    NetworkHTTPClient http{&manager};
    test::ScriptedAccountClient api;
    const JSON body = JSON::object({{"fromOffsetKey", "k"}, {"includeFinished", true}});

    Outcome call(ConnectStandIn& server)
    {
        api.baseURL = server.url(QStringLiteral("//")); // trailing slashes are trimmed
        return test::run(drain(streamComputerService(api, http, QStringLiteral("WatchTarnBoxMigration"), body)));
    }
};

} // namespace

TEST_F(StreamTest, ReadsEnvelopesFedOneByteAtATime)
{
    // With one byte per piece even the five-byte header arrives split, so the reader has to keep
    // partial headers as well as partial payloads between reads.
    ConnectStandIn server([](const ConnectStandIn::Request&) {
        return ConnectStandIn::Answer{200, ConnectStandIn::bytewise(QByteArray(envelope(0, R"({"phase":"moving"})") +
                                                                               envelope(0, R"({"offsetKey":"k2"})") +
                                                                               envelope(2, "{}")))};
    });
    const Outcome outcome = call(server);
    EXPECT_FALSE(outcome.error) << outcome.errorText().toStdString();
    // The closing envelope's "{}" ends the stream and is not delivered as a value.
    EXPECT_EQ(outcome.values, (QList<JSON>{JSON::object({{"phase", "moving"}}), JSON::object({{"offsetKey", "k2"}})}));

    ASSERT_EQ(server.requests().size(), 1);
    const auto request = server.requests().first();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, "/pelmar.v1.ComputerService/WatchTarnBoxMigration");
    EXPECT_EQ(request.headers.value("content-type"), "application/connect+json");
    EXPECT_EQ(request.headers.value("connect-protocol-version"), "1");
    EXPECT_EQ(request.headers.value("authorization"), "Bearer access-1");
    EXPECT_EQ(request.headers.value("x-pelmar-client-type"), "tarn");
    // The request body is framed as an envelope too, not sent as bare JSON.
    EXPECT_EQ(request.body, ConnectEnvelopes::frame(body));
}

TEST_F(StreamTest, EndsAsTheAnswerSays)
{
    struct Case {
        const char* name;
        ConnectStandIn::Answer answer;
        int values;
        QString error; // empty: a normal end
        // Negative skips the PelmarAPIError check. Zero still expects that error type, for a
        // failure reported inside a 200 answer and not by the HTTP status.
        int status;
    };
    const QByteArray moving = envelope(0, R"({"phase":"moving"})");
    // With an empty message the error text falls back to the code, "unavailable". A body that
    // stops without a flag 2 envelope is a cut, yet its two values are kept. Anything after the
    // end envelope is ignored, so the fourth case yields one value and not two.
    const Case cases[] = {
        {"end with an error", {200, {envelope(2, R"({"error":{"message":"","code":"unavailable"}})")}}, 0,
         QStringLiteral("unavailable"), 0},
        {"refused", {401, {}}, 0, QStringLiteral("Pelmar's cloud computer answered WatchTarnBoxMigration with 401."),
         401},
        {"cut after two messages", {200, {moving, moving}}, 2, ConnectStreamCut().description(), -1},
        {"messages after the end", {200, {QByteArray(moving + envelope(2, "") + moving)}}, 1, QString(), -1},
        {"end payload not JSON", {200, {envelope(2, "oops")}}, 0, QString(), -1},
    };
    for (const Case& c : cases) {
        ConnectStandIn server([&](const ConnectStandIn::Request&) { return c.answer; });
        const Outcome outcome = call(server);
        EXPECT_EQ(outcome.values.size(), c.values) << c.name;
        EXPECT_EQ(outcome.errorText(), c.error) << c.name;
        if (c.status >= 0) {
            const auto* error = outcome.errorAs<PelmarAPIError>();
            ASSERT_TRUE(error) << c.name;
            EXPECT_EQ(error->status(), c.status) << c.name;
        }
    }
}

TEST_F(StreamTest, HugeLengthPrefixEndsTheStreamWithoutBufferingIt)
{
    ConnectStandIn server([](const ConnectStandIn::Request&) {
        // The length bytes announce 4294967295 bytes while only 4096 follow. The explicit size 5
        // is needed because the literal starts with a zero byte, which would otherwise end it at
        // once.
        return ConnectStandIn::Answer{200, {QByteArray("\0\xff\xff\xff\xff", 5), QByteArray(4096, 'x')}, true};
    });
    const Outcome outcome = call(server);
    EXPECT_TRUE(outcome.errorAs<ConnectFrameTooLarge>());
    EXPECT_TRUE(test::waitUntil([&] { return server.openConnections() == 0; })); // the request was dropped
}

TEST_F(StreamTest, MessagesBeforeAnOversizedEnvelopeAreDeliveredFirst)
{
    // One piece, so both messages and the oversized header arrive in one read.
    ConnectStandIn server([](const ConnectStandIn::Request&) {
        return ConnectStandIn::Answer{
            200, {QByteArray(envelope(0, "1") + envelope(0, "2") + QByteArray("\0\xff\xff\xff\xff", 5))}, true};
    });
    const Outcome outcome = call(server);
    // The payloads are bare numbers, so a message does not have to be a JSON object.
    EXPECT_EQ(outcome.values, (QList<JSON>{JSON(1), JSON(2)}));
    EXPECT_TRUE(outcome.errorAs<ConnectFrameTooLarge>());
}

TEST_F(StreamTest, SignedOutFailsWithoutARequest)
{
    ConnectStandIn server([](const ConnectStandIn::Request&) { return ConnectStandIn::Answer{}; });
    api.tokens.reset();
    const Outcome outcome = call(server);
    EXPECT_EQ(outcome.errorText(), u"Sign in to Pelmar first.");
    ASSERT_TRUE(outcome.errorAs<PelmarAPIError>());
    // The 401 is produced on the client's side, since the server saw no request.
    EXPECT_EQ(outcome.errorAs<PelmarAPIError>()->status(), 401);
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(StreamTest, DroppingTheStreamCancelsTheRequest)
{
    ConnectStandIn server([](const ConnectStandIn::Request&) {
        return ConnectStandIn::Answer{200, {envelope(0, "{}")}, true};
    });
    api.baseURL = server.url();
    {
        JSONStream stream = streamComputerService(api, http, QStringLiteral("WatchTarnBoxMigration"), body);
        // Taking just one value leaves the request in progress when the block ends and destroys
        // the stream.
        EXPECT_TRUE(test::run(stream.next()).has_value());
        EXPECT_EQ(server.openConnections(), 1);
    }
    // The server notices the closed connection only as events are processed, hence the wait.
    EXPECT_TRUE(test::waitUntil([&] { return server.openConnections() == 0; }));
}

} // namespace ComputerServiceStreamTests
