#include "core/gateway/EventStreamParser.h"
#include "support/GatewayFixture.h"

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
        return gateway->events([this](bool value) { asleep.append(value); },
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
    QDeadlineTimer deadline(20000);
    while (received.isEmpty()) {
        ASSERT_FALSE(deadline.hasExpired());
        while (auto event = stream.tryNext())
            received.append(*event);
        if (time.sleeperCount() == 0) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            continue;
        }
        ASSERT_EQ(time.pendingDelays().first(), 1s);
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
