#include "core/localexec/LocalExec.h"
#include "support/LocalHandsFixture.h"

#include <gtest/gtest.h>

namespace LocalHandsStreamTests {

using namespace pelmar;
using namespace pelmar::test;
using namespace std::chrono_literals;
using Session = StandInGateway::LocalExecSession;
using End = StandInGateway::EventSession::End;

namespace {

QByteArray data(const JSON& frame)
{
    return "data: " + frame.encodedData() + "\n\n";
}

const QByteArray welcome = data(JSON::object({{"kind", "welcome"}, {"providerId", "p-1"}}));

QByteArray shell(const QString& requestId, const QString& command)
{
    return data(JSON::object({{"kind", "exec"},
                              {"requestId", requestId},
                              {"serverMessage", JSON::object({{"shellStreamArgs", JSON::object({{"command", command}})}})}}));
}

class LocalHandsStreamTest : public LocalHandsFixture {
protected:
    std::shared_ptr<Outcome<bool>> running;

    void start() { running = launch(provider->run(loop)); }

    void TearDown() override
    {
        loop.cancel();
        server.release();
        if (running) {
            EXPECT_TRUE(waitUntil([&] { return running->done; }, 8000)) << "the loop did not shut down";
        }
        LocalHandsFixture::TearDown();
    }

    int gets() const { return server.count(LocalExecWire::requestsPath); }

    QList<JSON> batches() const
    {
        QList<JSON> parsed;
        for (const QByteArray& body : server.localExecBatches())
            parsed.append(JSON::parseData(body));
        return parsed;
    }

    QString logText() const
    {
        LocalExecLog::flush();
        return QString::fromUtf8(home.readFile(".pelmar/local-exec-daemon.log"));
    }
};

} // namespace

TEST_F(LocalHandsStreamTest, WelcomeAndARequestWholeOrByteByByte)
{
    for (const auto delivery : {Session::Delivery::Whole, Session::Delivery::ByteByByte})
        server.addLocalExecSession({200, {welcome + shell("r1", "printf 'hi\\n'")}, delivery, End::Hold});
    start();
    ASSERT_TRUE(waitUntil([&] { return framesFor("r1").size() == 4; }));
    // The hello goes first, before any welcome, so without a provider id;
    // the answers carry the id the welcome gave.
    const QList<JSON> sent = batches();
    EXPECT_EQ(sent.first(), JSON::object({{"frames", JSON::array({provider->helloFrame()})}}));
    EXPECT_EQ(provider->helloFrame().value(u"computerId"), JSON("test-host"));
    for (const JSON& batch : sent.mid(1))
        EXPECT_EQ(batch.value(u"providerId"), JSON("p-1"));
    const auto request = server.requests().first();
    EXPECT_EQ(request.path, LocalExecWire::requestsPath);
    EXPECT_EQ(headerValue(request.headers, u"authorization"), QStringLiteral("Bearer tok"));
    EXPECT_EQ(headerValue(request.headers, u"accept"), QStringLiteral("text/event-stream"));

    // The stream ends: after 1 s the next one brings the same bytes one at
    // a time, and they give the same request.
    server.release();
    ASSERT_TRUE(waitUntil([&] { return time.pendingDelays() == QList<std::chrono::milliseconds>{1s}; }));
    EXPECT_FALSE(provider->providerId());
    time.advance(1s);
    ASSERT_TRUE(waitUntil([&] { return framesFor("r1").size() == 8; }));
    EXPECT_EQ(gets(), 2);
}

TEST_F(LocalHandsStreamTest, FailedStreamsBackOffAndForgetTheConnection)
{
    start();
    QList<std::chrono::milliseconds> delays;
    for (int i = 0; i < 6; ++i) {
        ASSERT_TRUE(waitUntil([&] { return gets() == i + 1 && time.sleeperCount() > 0; }));
        delays << time.pendingDelays().first();
        time.advance(delays.last());
    }
    EXPECT_EQ(delays, (QList<std::chrono::milliseconds>{1s, 2s, 4s, 8s, 10s, 10s}));
    // Every third failure forgets the gateway connection: resolved afresh.
    EXPECT_TRUE(waitUntil([&] { return api->callCount("EnsureTarnBox") == 3; }));
}

TEST_F(LocalHandsStreamTest, SilentStreamIsCutAndKeepAlivesKeepItOpen)
{
    server.addLocalExecSession({200, {welcome}, Session::Delivery::Whole, End::Hold});
    server.addLocalExecSession({200, {welcome}, Session::Delivery::Whole, End::Hold});
    start();
    ASSERT_TRUE(waitUntil([&] { return provider->providerId().has_value(); }));
    // A keep-alive comment every 20 s: never cut.
    for (int i = 0; i < 3; ++i) {
        for (int step = 0; step < 2; ++step) {
            ASSERT_EQ(nextDelay(), 10s);
            time.advance(10s);
        }
        server.pushLocalExec(": keep-alive\n\n");
        ASSERT_TRUE(waitUntil([&] { return provider->lastChunk() == time.now(); }));
    }
    EXPECT_EQ(gets(), 1);
    // Then silence: the check 40 s after the last chunk cuts the stream
    // (the one 30 s after does not), and the provider reconnects.
    for (int step = 0; step < 4; ++step) {
        ASSERT_EQ(nextDelay(), 10s);
        time.advance(10s);
    }
    ASSERT_EQ(nextDelay(), 1s);
    EXPECT_FALSE(provider->providerId());
    EXPECT_EQ(gets(), 1);
    time.advance(1s);
    ASSERT_TRUE(waitUntil([&] { return gets() == 2; }));
}

TEST_F(LocalHandsStreamTest, OversizedFrameAnswersItsRequest)
{
    provider->handle(LocalExecEventParser::Event::tooLarge(QStringLiteral("r-1")));
    provider->handle(LocalExecEventParser::Event::tooLarge(std::nullopt));
    provider->handle(LocalExecEventParser::Event::unreadable());
    ASSERT_TRUE(waitUntil([&] { return !frames().isEmpty(); }));
    EXPECT_EQ(frames(), QList<JSON>{LocalExecWire::fileError("r-1", LocalExec::uploadTooLargeText())});
    EXPECT_TRUE(logText().contains("[local-exec-provider] dropping unparseable request frame: SyntaxError\n"));
}

TEST_F(LocalHandsStreamTest, FailingBatchIsRetriedAheadOfNewerFrames)
{
    for (int i = 0; i < 3; ++i)
        server.answerLocalExecResponses({503, "{}"});
    provider->enqueue(LocalExecWire::fileError("a", "first"));
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(nextDelay(), 200ms);
        time.advance(200ms);
    }
    ASSERT_EQ(nextDelay(), 2s);
    EXPECT_TRUE(logText().contains("[local-exec-provider] 1-frame response batch failed 3 POSTs: Error (http_503)\n"));
    provider->enqueue(LocalExecWire::fileError("b", "second"));
    time.advance(2s);
    ASSERT_TRUE(waitUntil([&] { return server.localExecBatches().size() == 4; }));
    EXPECT_EQ(batches().last().value(u"frames"),
              JSON(JSON::array({LocalExecWire::fileError("a", "first"), LocalExecWire::fileError("b", "second")})));
    EXPECT_FALSE(batches().last().value(u"providerId"));
}

TEST_F(LocalHandsStreamTest, RefusedBatchIsDroppedAndTheNextOnesGo)
{
    for (int i = 0; i < 3; ++i)
        server.answerLocalExecResponses({400, "{}"});
    provider->enqueue(LocalExecWire::fileError("a", "first"));
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(nextDelay(), 200ms);
        time.advance(200ms);
    }
    ASSERT_TRUE(waitUntil([&] { return !provider->isFlushing(); }));
    EXPECT_TRUE(logText().contains(
        "[local-exec-provider] dropping 1-frame response batch after 3 failed POSTs: Error (http_400)\n"));
    provider->enqueue(LocalExecWire::fileError("b", "second"));
    ASSERT_TRUE(waitUntil([&] { return server.localExecBatches().size() == 4; }));
    EXPECT_EQ(batches().last().value(u"frames"), JSON(JSON::array({LocalExecWire::fileError("b", "second")})));
}

TEST_F(LocalHandsStreamTest, ShutdownStopsRunningCommandsAndWaitsForThem)
{
    server.addLocalExecSession({200, {welcome + shell("r1", "print started; sleep 30")}, Session::Delivery::Whole,
                                End::Hold});
    start();
    ASSERT_TRUE(waitFor("r1", [](const QList<JSON>& m) { return m.size() >= 2; }));
    loop.cancel();
    ASSERT_TRUE(waitUntil([&] { return provider->isCancelled("r1"); }));
    time.advance(100ms);
    ASSERT_TRUE(waitUntil([&] { return running->done; }));
    ASSERT_TRUE(waitFor("r1", ends));
    bool aborted = false;
    for (const JSON& message : messagesFor("r1"))
        if (const auto exit = message.value(u"shellStream").value_or(JSON()).value(u"exit"))
            aborted = exit->value(u"abortReason") == JSON("SHELL_ABORT_REASON_USER_ABORT");
    EXPECT_TRUE(aborted);
}

} // namespace LocalHandsStreamTests
