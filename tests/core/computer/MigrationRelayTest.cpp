/*
 * Checks the relay that holds a stream of migration events open, reconnects with growing pauses
 * and passes events to its listeners. Most cases drive it through a fake service, whose writers
 * feed, end or fail each stream, and through a virtual clock that moves when a test advances it.
 * The relay resumes from the last offset it received, and a watchdog breaks silent streams while
 * an operation is expected. Events are drained after each action because the relay reacts through
 * the event loop. The last case uses a local server and real HTTP.
 */
#include "core/account/PelmarAPIError.h"
#include "core/computer/MigrationRelay.h"
#include "core/wire/ConnectEnvelopes.h"

#include "core/wire/NetworkHTTPClient.h"

#include "support/ConnectStandIn.h"
#include "support/EventLoop.h"
#include "support/ScriptedAccountClient.h"

#include <QNetworkAccessManager>

#include <gtest/gtest.h>

namespace MigrationRelayTests {

using namespace std::chrono_literals;
using namespace pelmar;

namespace {

// The service side: every stream the relay opens, with its offset and the
// writer that feeds it.
struct FakeService {
    // One entry is added per opened stream, so the size also counts the connections.
    QStringList offsets;
    QList<JSONStream::Writer> streams;

    MigrationRelay::Opener opener()
    {
        // The lambda holds a pointer to this service, which must therefore outlive any relay that
        // uses it.
        return [this](const QString& offset) {
            offsets.append(offset);
            JSONStream stream;
            // The writer is kept while the stream goes to the relay, so a test can feed a
            // connection that is already being read.
            streams.append(stream.writer());
            return stream;
        };
    }
    // Needs at least one opened stream, since taking the last element of an empty list is not
    // allowed.
    const JSONStream::Writer& current() const { return streams.last(); }
};

JSON event(const char* phase, const char* operationId = nullptr)
{
    JSON::Object object{{"phase", phase}};
    if (operationId)
        object.insert(QStringLiteral("operationId"), operationId);
    return JSON(std::move(object));
}

// The relay is declared after the clock and the service it is built from, so it is also destroyed
// before them.
struct RelayTest : ::testing::Test {
    VirtualTime time;
    FakeService service;
    MigrationRelay relay{service.opener(), time, time};
    QList<MigrationEvent> heard;

    void SetUp() override
    {
        relay.addListener([this](const MigrationEvent& e) { heard.append(e); });
        relay.start();
        test::drainEvents();
    }
    // A loop still reading its stream would outlive the test.
    void TearDown() override
    {
        relay.stop();
        test::drainEvents();
    }
    // Moves the clock in one step, then lets the relay handle whatever came due.
    void advance(std::chrono::milliseconds step)
    {
        time.advance(step);
        test::drainEvents();
    }
    void send(const JSON& value)
    {
        service.current().yield(value);
        test::drainEvents();
    }
    void endStream()
    {
        service.current().finish();
        test::drainEvents();
    }
    void failStream(std::exception_ptr error)
    {
        service.current().fail(std::move(error));
        test::drainEvents();
    }
};

} // namespace

TEST_F(RelayTest, StartsOneLoopAndResumesFromTheLastOffsetAfterStop)
{
    relay.start();
    test::drainEvents();
    // The second start opened no further stream, as a loop was already running.
    EXPECT_EQ(service.offsets, QStringList{""});
    send(JSON::object({{"offsetKey", "k1"}}));
    EXPECT_TRUE(heard.isEmpty()); // an offset alone is not an event
    relay.stop();
    test::drainEvents();
    EXPECT_TRUE(service.streams[0].cancelled().isCancelled());
    relay.start();
    test::drainEvents();
    // The offset survives a stop, so the new loop continues after k1.
    EXPECT_EQ(service.offsets, (QStringList{"", "k1"}));
}

TEST_F(RelayTest, BacksOffWhileStreamsEndAtOnceWithNothing)
{
    QList<std::chrono::milliseconds> pauses;
    for (int i = 0; i < 7; ++i) {
        advance(1s);
        endStream();
        // The pause is recorded before it is run down; exactly one delay may be pending at this
        // point.
        pauses.append(time.pendingDelays());
        advance(time.pendingDelays().first());
    }
    // The pause doubles from 3 seconds with every quick, empty end and is capped: the sixth would
    // be 96 but stays at 60.
    EXPECT_EQ(pauses, (QList<std::chrono::milliseconds>{3s, 6s, 12s, 24s, 48s, 60s, 60s}));
    // One stream from the start plus one after each of the seven pauses.
    EXPECT_EQ(service.offsets.size(), 8);

    send(JSON::object({{"offsetKey", "k"}})); // delivers something: back to 3 s
    endStream();
    EXPECT_EQ(time.pendingDelays(), QList<std::chrono::milliseconds>{3s});
    EXPECT_EQ(MigrationRelay::retryDelay(0), 3);
    EXPECT_EQ(MigrationRelay::retryDelay(6), 60);
}

TEST_F(RelayTest, ALongEmptyStreamIsNoQuickEnd)
{
    advance(1s);
    endStream();
    advance(3s);
    advance(1s);
    endStream();
    // Two quick ends in a row, so the pause has doubled once.
    EXPECT_EQ(time.pendingDelays(), QList<std::chrono::milliseconds>{6s});
    advance(6s);
    // This stream also delivers nothing, but it lasts ten seconds, which is enough to end the
    // streak.
    advance(10s);
    endStream();
    EXPECT_EQ(time.pendingDelays(), QList<std::chrono::milliseconds>{3s});
    advance(3s);
    advance(1s);
    endStream();
    EXPECT_EQ(time.pendingDelays(), QList<std::chrono::milliseconds>{3s}); // the count started over
}

TEST_F(RelayTest, AFailureBeforeAnythingArrivesForgetsTheOffset)
{
    send(JSON::object({{"offsetKey", "k1"}}));
    endStream();
    advance(3s);
    EXPECT_EQ(service.offsets.last(), u"k1");

    // A cut says nothing against the offset, so k1 is used again even though this stream delivered
    // nothing.
    failStream(std::make_exception_ptr(ConnectStreamCut())); // a cut keeps it
    advance(3s);
    EXPECT_EQ(service.offsets.last(), u"k1");

    send(JSON::object({{"offsetKey", "k2"}}));
    failStream(std::make_exception_ptr(PelmarAPIError(QStringLiteral("x"), 500))); // after a message: kept
    advance(3s);
    EXPECT_EQ(service.offsets.last(), u"k2");

    // An error before any message may mean the service refuses the offset itself; keeping it could
    // fail the same way forever.
    failStream(std::make_exception_ptr(PelmarAPIError(QStringLiteral("x"), 500)));
    advance(3s);
    EXPECT_EQ(service.offsets.last(), u"");
}

TEST_F(RelayTest, LatestFollowsTheConnectionThenTheLastFinishedOperation)
{
    EXPECT_FALSE(relay.latest());
    // The done event is remembered beyond its stream, which the next check shows after the end.
    send(event("done", "A"));
    endStream();
    EXPECT_EQ(relay.latest()->operationId, u"A");
    advance(3s);
    send(event("moving")); // no operation id: the finished one stays
    EXPECT_EQ(relay.latest()->phase, MigrationPhase::moving);
    endStream();
    EXPECT_EQ(relay.latest()->operationId, u"A");
    advance(3s);
    send(event("creating", "B"));
    endStream();
    // B has started, so the finished A is out of date, and B's own unfinished event does not
    // outlive its connection.
    EXPECT_FALSE(relay.latest());
    EXPECT_EQ(heard.size(), 3);
}

TEST_F(RelayTest, WatchdogReconnectsASilentStreamAndGivesUpAfterTwentySilences)
{
    relay.expect(QStringLiteral("A"));
    EXPECT_EQ(relay.owed(), u"A");
    // The steps add up to 60 seconds, but each event restarts the 30-second limit, so the first
    // stream lives on.
    for (int i = 0; i < 3; ++i) {
        advance(20s);
        send(event("moving", "A")); // progress keeps the connection
    }
    EXPECT_EQ(service.streams.size(), 1);
    advance(30s);
    EXPECT_TRUE(service.streams[0].cancelled().isCancelled());
    // The watchdog cancels the stream; the new one opens after the usual pause.
    advance(3s);
    EXPECT_EQ(service.streams.size(), 2);

    // 19 more silences are broken (the last reconnect waits in its pause);
    // the 21st gives up.
    for (int i = 0; i < 19; ++i)
        advance(30s);
    EXPECT_TRUE(relay.isWatching());
    // The two streams so far plus 18 reopened ones; the nineteenth reconnect is still waiting.
    EXPECT_EQ(service.streams.size(), 20);
    advance(30s);
    EXPECT_EQ(service.streams.size(), 21);
    // Giving up disarms the watchdog without cancelling the stream that is open at that moment.
    EXPECT_FALSE(service.streams.last().cancelled().isCancelled());
    EXPECT_FALSE(relay.isWatching());
    EXPECT_FALSE(relay.owed());
    const auto opened = service.streams.size();
    advance(120s);
    EXPECT_EQ(service.streams.size(), opened); // the last connection is left alone
}

TEST_F(RelayTest, OnlyTheOwedOperationsEndDisarmsTheWatchdog)
{
    relay.expect(QStringLiteral("A"));
    send(event("failed", "B"));
    EXPECT_TRUE(relay.isWatching());
    // An end without an operation id is not proof that A has finished, so the watch goes on.
    send(event("done"));
    EXPECT_TRUE(relay.isWatching());
    send(event("done", "A"));
    EXPECT_FALSE(relay.isWatching());
    EXPECT_FALSE(relay.owed());
}

TEST_F(RelayTest, ExpectCutsALongBackOffShort)
{
    for (int i = 0; i < 4; ++i) {
        advance(1s);
        endStream();
        // The fourth pause is left pending, because it is the one that expect has to cut.
        if (i < 3)
            advance(time.pendingDelays().first());
    }
    EXPECT_EQ(time.pendingDelays(), QList<std::chrono::milliseconds>{24s});
    relay.expect(QStringLiteral("op"));
    test::drainEvents();
    // Four streams ended and the fifth opened without the clock moving.
    EXPECT_EQ(service.streams.size(), 5); // reconnected at once

    advance(1s);
    endStream(); // a 3-second pause is not cut
    relay.expect(QStringLiteral("op"));
    test::drainEvents();
    EXPECT_EQ(service.streams.size(), 5);
}

TEST(MigrationRelay, RemoverStopsOnlyItsListenerAndOutlivesTheRelay)
{
    VirtualTime time;
    FakeService service;
    std::function<void()> removeFirst;
    int first = 0, second = 0;
    {
        MigrationRelay relay(service.opener(), time, time);
        removeFirst = relay.addListener([&](const MigrationEvent&) { ++first; });
        relay.addListener([&](const MigrationEvent&) { ++second; });
        relay.start();
        test::drainEvents();
        service.current().yield(event("done"));
        test::drainEvents();
        removeFirst();
        service.current().yield(event("done"));
        test::drainEvents();
    }
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 2);
    removeFirst(); // the relay is gone: nothing happens
    test::drainEvents();
    // Destroying the relay cancelled the stream it was still reading.
    EXPECT_TRUE(service.streams[0].cancelled().isCancelled());
}

TEST(MigrationRelay, FollowsTheServiceOverARealStream)
{
    // The first stream delivers an event with its offset and is cut; the
    // second, opened from that offset, ends normally.
    auto envelope = [](char flags, const QByteArray& payload) {
        // A Connect envelope is a flag byte and a four-byte big-endian length. Only the lowest
        // length byte is filled in, so a payload here must stay below 256 bytes.
        QByteArray bytes(5, '\0');
        bytes[0] = flags;
        bytes[4] = char(payload.size());
        return QByteArray(bytes + payload);
    };
    int served = 0;
    test::ConnectStandIn server([&](const test::ConnectStandIn::Request&) {
        // The first answer has no closing envelope, so the client sees a cut; the second ends with
        // flag 2, which marks the end of a Connect stream.
        if (served++ == 0)
            return test::ConnectStandIn::Answer{
                200, test::ConnectStandIn::bytewise(envelope(0, R"({"offsetKey":"k7","phase":2,"operationId":"op"})"))};
        return test::ConnectStandIn::Answer{200, {envelope(0, R"({"phase":"done","operationId":"op"})"), envelope(2, "")}};
    });
    QNetworkAccessManager manager;
    NetworkHTTPClient http(&manager);
    test::ScriptedAccountClient api;
    api.baseURL = server.url();
    VirtualTime time;
    MigrationRelay relay(MigrationRelay::serviceOpener(api, http), time, time);
    QList<MigrationEvent> heard;
    relay.addListener([&](const MigrationEvent& e) { heard.append(e); });
    relay.start();
    // The network runs in real time but the pause does not, so the pending delay is a stable point
    // to wait for.
    ASSERT_TRUE(test::waitUntil([&] { return time.pendingDelays().contains(3s); })); // cut, then a pause
    EXPECT_EQ(heard.size(), 1);
    // Nothing called expect here: an event of an unfinished operation arms the watchdog by itself.
    EXPECT_TRUE(relay.isWatching());
    time.advance(3s);
    ASSERT_TRUE(test::waitUntil([&] { return heard.size() == 2; }));
    EXPECT_EQ(heard[1].phase, MigrationPhase::done);
    EXPECT_FALSE(relay.isWatching());
    ASSERT_EQ(server.requests().size(), 2);
    // The second request must carry the offset from the first stream, which shows that it was
    // stored before the cut.
    EXPECT_EQ(server.requests()[1].body,
              ConnectEnvelopes::frame(JSON::object({{"fromOffsetKey", "k7"}, {"includeFinished", true}})));
    relay.stop();
    test::drainEvents();
}

} // namespace MigrationRelayTests
