#include "core/account/PelmarAPIError.h"
#include "core/diagnostics/RecentActivity.h"
#include "core/gateway/EventStreamParser.h"
#include "support/GatewayFixture.h"

namespace GatewayEventsTests {

using namespace pelmar;
using namespace pelmar::test;
using namespace std::chrono_literals;

namespace {

using Session = StandInGateway::EventSession;
using End = Session::End;

class GatewayEventsTest : public GatewayFixture {
protected:
    QList<bool> live;
    QList<bool> asleep;
    QList<GatewayEvent> received;

    void SetUp() override { api->setFallback(QStringLiteral("EnsureTarnBox"), {box()}); }

    GatewayEventStream open()
    {
        return gateway->events(&receiver, [this](bool value) { asleep.append(value); },
                               [this](bool value) { live.append(value); });
    }

    bool receive(const GatewayEventStream& stream, int count)
    {
        return waitUntil([&] {
            while (auto event = stream.tryNext())
                received.append(*event);
            return received.size() >= count;
        });
    }
};

} // namespace

TEST_F(GatewayEventsTest, ReconnectsAfterDropsWithGrowingDelays)
{
    server.addEventSession({200, {"data: {\"channel\":\"roster\",\"payload\":{\"n\":1}}\r\n\r\n"}, End::Close});
    GatewayEventStream stream = open();
    ASSERT_TRUE(receive(stream, 1));
    EXPECT_EQ(received.first(), (GatewayEvent{QStringLiteral("roster"), JSON::object({{"n", 1}})}));
    // Every further connection is answered 503.
    for (auto delay : {1s, 2s, 4s, 8s, 10s, 10s}) {
        ASSERT_EQ(nextDelay(), delay);
        time.advance(delay);
    }
    EXPECT_EQ(server.count(QStringLiteral("/events")), 6);
    EXPECT_EQ(live.first(), true);
    EXPECT_EQ(live.count(false), 6);
    for (const auto& request : server.requests()) {
        if (request.path != QStringLiteral("/events"))
            continue;
        EXPECT_EQ(headerValue(request.headers, u"authorization"), QStringLiteral("Bearer tok"));
        EXPECT_EQ(headerValue(request.headers, u"accept"), QStringLiteral("text/event-stream"));
    }
}

TEST_F(GatewayEventsTest, RefusedOrBrokenStreamsAreRetriedWithoutEndingTheSequence)
{
    server.addEventSession({401});
    server.addEventSession({200, {"data: {\"channel\":\"half\""}, End::Close});         // closes mid-event
    server.addEventSession({200, {"data: {\"channel\":\"cut\"}\n"}, End::Drop});        // drops
    server.addEventSession({200, {QByteArray(EventStreamParser::maxLineBytes + 1, 'x')}, End::Hold});
    server.addEventSession({200, {"data: {\"channel\":\"ok\"}\n\n"}, End::Hold});
    GatewayEventStream stream = open();
    ASSERT_EQ(nextDelay(), 1s); // after the 401
    EXPECT_EQ(live, QList<bool>{false});
    time.advance(1s);
    // Each of the next three was an open stream that ended, so each is
    // followed by a 1 s delay. (The network stack may itself resend a
    // request whose connection dropped before any body arrived; the two
    // sessions then read as one, so fewer delays are fine.)
    int delays = 0;
    for (;;) {
        // The event arrives, or the loop waits to reconnect.
        ASSERT_TRUE(waitUntil(
            [&] {
                while (auto event = stream.tryNext())
                    received.append(*event);
                return !received.isEmpty() || time.sleeperCount() > 0;
            },
            20000));
        if (!received.isEmpty())
            break;
        ASSERT_EQ(time.pendingDelays().first(), 1s)
            << RecentActivity::lines().filter(QStringLiteral("gateway events:")).join(u'\n').toStdString();
        ASSERT_LT(++delays, 4);
        time.advance(1s);
    }
    ASSERT_TRUE(receive(stream, 1));
    EXPECT_EQ(received, (QList<GatewayEvent>{GatewayEvent{QStringLiteral("ok"), JSON()}}));
    EXPECT_TRUE(gateway->streamLive());
    EXPECT_EQ(live.size(), 2 + 2 * delays);
    EXPECT_EQ(live.last(), true);
    server.release();
}

TEST_F(GatewayEventsTest, WaitsOutARestingComputerThenConnectsAtOnce)
{
    api->answer(QStringLiteral("GetTarnBoxRunState"),
                JSON::object({{"state", "TARN_BOX_RUN_STATE_HIBERNATED"}, {"letsSleep", true}}));
    api->setFallback(QStringLiteral("GetTarnBoxRunState"), {JSON::object({{"state", 2}})});
    server.addEventSession({200, {"data: {\"channel\":\"awake\"}\n\n"}, End::Hold});
    GatewayEventStream stream = open();
    for (int i = 0; i < 29; ++i) {
        ASSERT_EQ(nextDelay(), 1s) << i;
        time.advance(1s);
    }
    EXPECT_EQ(server.count(QStringLiteral("/events")), 0);
    EXPECT_EQ(api->callCount(QStringLiteral("GetTarnBoxRunState")), 2);
    api->setFallback(QStringLiteral("GetTarnBoxRunState"), {JSON::object({{"state", 0}})});
    ASSERT_EQ(nextDelay(), 1s);
    time.advance(1s); // the 30th pause: probe finds it running
    ASSERT_TRUE(receive(stream, 1));
    EXPECT_EQ(asleep, QList<bool>{true});
    EXPECT_EQ(time.sleeperCount(), 0);
    server.release();
}

TEST_F(GatewayEventsTest, EndingTheReaderEndsTheLoop)
{
    {
        GatewayEventStream stream = open();
        ASSERT_EQ(nextDelay(), 1s); // the default 503
    }
    ASSERT_TRUE(waitUntil([&] { return time.sleeperCount() == 0; }));
    time.advance(60s);
    drainEvents();
    EXPECT_EQ(server.count(QStringLiteral("/events")), 1);
}

TEST_F(GatewayEventsTest, WhenTheComputerMaySleepEachReconnectProbesFirst)
{
    api->setFallback(QStringLiteral("EnsureTarnBox"), {box(QStringLiteral("tok"), true)});
    api->setFallback(QStringLiteral("GetTarnBoxRunState"), {JSON::object({{"state", 0}, {"letsSleep", true}})});
    GatewayEventStream stream = open();
    for (auto delay : {1s, 2s, 4s}) {
        ASSERT_EQ(nextDelay(), delay);
        time.advance(delay);
    }
    ASSERT_EQ(nextDelay(), 8s);
    // The launch check, then one probe before each of the four reconnects.
    EXPECT_EQ(api->callCount(QStringLiteral("GetTarnBoxRunState")), 5);
    EXPECT_EQ(asleep, (QList<bool>{false, false, false, false}));
    EXPECT_EQ(server.count(QStringLiteral("/events")), 4);
}

TEST_F(GatewayEventsTest, MovedAndReplacedStreamsEndTheirLoopsAndFreeTheGateway)
{
    std::optional<GatewayEventStream> first(open());
    ASSERT_EQ(nextDelay(), 1s); // the default 503
    GatewayEventStream taker(std::move(*first));
    first.reset(); // a moved-from stream is destroyed cleanly and stops nothing
    time.advance(1s);
    ASSERT_EQ(nextDelay(), 2s) << "moving the handle stopped its loop";

    // Assigning another stream over it stops the first loop.
    taker = open();
    ASSERT_TRUE(waitUntil([&] { return time.sleeperCount() == 1 && time.pendingDelays().first() == 1s; }));
    {
        GatewayEventStream last(std::move(taker));
    }
    // Every loop has ended and let go of the gateway.
    EXPECT_TRUE(waitUntil([&] { return time.sleeperCount() == 0 && gateway.use_count() == 1; }));
    EXPECT_EQ(test::run(taker.next()), std::nullopt);
}

TEST_F(GatewayEventsTest, ALongOutageKeepsReconnectingEveryTenSeconds)
{
    GatewayEventStream stream = open();
    // Past the 31st attempt in a row, where the delay's doubling overflowed.
    for (int attempt = 1; attempt <= 40; ++attempt) {
        const auto delay = nextDelay();
        ASSERT_EQ(delay, attempt < 5 ? std::chrono::milliseconds(1000 << (attempt - 1)) : 10000ms) << attempt;
        time.advance(delay);
    }
    EXPECT_TRUE(waitUntil([&] { return server.count(QStringLiteral("/events")) == 41; }));
}

TEST_F(GatewayEventsTest, FailuresAreLoggedRedactedOncePerRun)
{
    api->setFallback(QStringLiteral("EnsureTarnBox"),
                     {JSON(), std::make_exception_ptr(PelmarAPIError(
                                  QStringLiteral("box refused for network_token=s3cr3t"), 500))});
    GatewayEventStream stream = open();
    for (int i = 0; i < 3; ++i) {
        const auto delay = nextDelay();
        ASSERT_GT(delay.count(), 0);
        time.advance(delay);
    }
    const QStringList logged = RecentActivity::lines().filter(QStringLiteral("gateway events:"));
    ASSERT_FALSE(logged.isEmpty());
    EXPECT_TRUE(logged.last().endsWith(u" gateway events: box refused for network_token=***")) << logged.last().toStdString();
    EXPECT_EQ(logged.filter(QStringLiteral("box refused")).size(), 1) << "the same failure is logged once";
}

TEST_F(GatewayEventsTest, ADestroyedReceiverIsNeverCalled)
{
    auto mortal = std::make_unique<QObject>();
    int calls = 0;
    GatewayEventStream stream = gateway->events(mortal.get(), [&](bool) { ++calls; }, [&](bool) { ++calls; });
    ASSERT_EQ(nextDelay(), 1s);
    EXPECT_EQ(calls, 1); // the failed first connect
    mortal.reset();
    time.advance(1s);
    ASSERT_EQ(nextDelay(), 2s);
    EXPECT_EQ(calls, 1);
}

} // namespace GatewayEventsTests
