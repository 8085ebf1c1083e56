#include "core/backend/LiveBackend.h"
#include "core/computer/MigrationRelay.h"

#include "support/ConnectStandIn.h"
#include "support/GatewayFixture.h"

namespace LiveBackendEventsTests {

using namespace pelmar;
using namespace pelmar::test;
using namespace std::chrono_literals;

namespace {

using Session = StandInGateway::EventSession;
using End = Session::End;

// The blank line ends one server-sent event, so joined results arrive as several events in a
// single chunk.
QByteArray sse(const char* channel, const JSON& payload)
{
    return "data: " + JSON::object({{"channel", channel}, {"payload", payload}}).encodedData() + "\n\n";
}

// Builds a Connect stream frame: one flag byte, a four-byte big-endian length, then the payload.
// Only the lowest length byte is set, so a payload may have at most 255 bytes. The report used
// below has 58, giving the header 00 00 00 00 3A.
QByteArray envelope(char flags, const QByteArray& payload)
{
    QByteArray bytes(5, '\0');
    bytes[0] = flags;
    bytes[4] = char(payload.size());
    return bytes + payload;
}

JSON toolCall(const char* id)
{
    return JSON::object({{"kind", "tool-call"}, {"id", id}, {"status", "running"}});
}

class LiveBackendEventsTest : public GatewayFixture {
protected:
    // The computer service: every migration watch gets one progress report
    // and stays open.
    ConnectStandIn service{[](const ConnectStandIn::Request&) {
        return ConnectStandIn::Answer{
            200, {envelope(0, R"({"phase":"creating","operationId":"op-1","offsetKey":"k1"})")}, true};
    }};
    std::shared_ptr<LiveBackend> backend;

    // The service address is in place before the backend is built, and the fallback box lets a
    // gateway connect more than once.
    void SetUp() override
    {
        api->setFallback(QStringLiteral("EnsureTarnBox"), {box()});
        api->baseURL = service.url();
        backend = std::make_shared<LiveBackend>(gateway, api, http, time, time);
    }

    // The gateway's event readers still running (each keeps the gateway).
    long readers(long owners = 2) const { return gateway.use_count() - owners; }

    // The backend goes first, so that it no longer holds the gateway when the fixture is torn
    // down.
    void TearDown() override
    {
        backend.reset();
        GatewayFixture::TearDown();
    }

    // Grows over all gather calls of a test, so counts are totals since its start and not since
    // the last wait.
    QList<BackendEvent> received;

    // Reads from `stream` into `received` until `done` holds.
    bool gather(const BackendEventStream& stream, const std::function<bool()>& done)
    {
        // The stream is emptied before the condition is checked, so the condition sees everything
        // that has arrived. It runs repeatedly, and some tests use it to move the clock or read a
        // second stream.
        return waitUntil([&] {
            while (auto event = stream.tryNext())
                received.append(*event);
            return done();
        });
    }

    // The events received of one kind, in order.
    template <typename T>
    QList<BackendEvent> only() const
    {
        // Filtering keeps the arrival order, which makes the result comparable even when other
        // sources put events in between.
        QList<BackendEvent> kept;
        for (const BackendEvent& event : received) {
            if (event.is<T>())
                kept.append(event);
        }
        return kept;
    }
    template <typename T>
    qsizetype count() const
    {
        return only<T>().size();
    }
};

const BackendEvent connected = BackendEvent::Connection{true};
const BackendEvent lost = BackendEvent::Connection{false};
const BackendEvent migration = BackendEvent::Migration{{QStringLiteral("op-1"), MigrationPhase::creating, ""}};

} // namespace

TEST_F(LiveBackendEventsTest, MergesDecodedEventsReportsAndProgressKeepingEachSourcesOrder)
{
    api->setFallback(QStringLiteral("EnsureTarnBox"), {box(QStringLiteral("tok"), true)});
    // The running state reported here is what the stream later passes on as a single
    // ComputerAsleep{false}.
    api->setFallback(QStringLiteral("GetTarnBoxRunState"),
                     {JSON::object({{"state", "TARN_BOX_RUN_STATE_RUNNING"}, {"letsSleep", true}})});
    const JSON outline = JSON::object({{"agentId", "a1"}, {"items", JSON::array({toolCall("t1"), toolCall("t2")})}});
    // This session closes after three events, which forces a reconnect. The mcp-auth event in the
    // middle decodes to nothing and must not disturb its neighbours.
    server.addEventSession({200,
                            {sse("outline", outline) + sse("mcp-auth", JSON::Object{}) +
                             sse("host-settings", JSON::object({{"fields", JSON::array({"userLang"})}}))},
                            End::Close});
    server.addEventSession({200, {sse("tray", JSON::object({{"id", "n1"}}))}, End::Hold});
    BackendEventStream stream = backend->events();

    // Two connection reports mean that the stream came up and then went down, so the backend is
    // now about to pause.
    ASSERT_TRUE(gather(
        stream, [&] { return count<BackendEvent::Connection>() == 2 && count<BackendEvent::SettingsChanged>() == 1; }));
    // Nothing reconnects until the virtual clock moves. Checking the pause first makes sure that
    // the advance really ends it.
    ASSERT_EQ(nextDelay(), 1s);
    time.advance(1s);
    ASSERT_TRUE(
        gather(stream, [&] { return count<BackendEvent::Tray>() == 1 && count<BackendEvent::Migration>() == 1; }));

    // One gateway event that decodes into two gives both, in order, before
    // the next gateway event's.
    QList<BackendEvent> decoded;
    // Only events that come from gateway messages are kept, since reports and progress may fall
    // anywhere between them.
    for (const BackendEvent& event : received) {
        if (event.is<BackendEvent::Step>() || event.is<BackendEvent::SettingsChanged>() ||
            event.is<BackendEvent::Tray>())
            decoded.append(event);
    }
    EXPECT_EQ(decoded,
              QList<BackendEvent>({BackendEvent::Step{"a1", "t1", "", true}, BackendEvent::Step{"a1", "t2", "", true},
                                   BackendEvent::SettingsChanged{{"userLang"}},
                                   BackendEvent::Tray{JSON::object({{"id", "n1"}})}}));
    EXPECT_EQ(only<BackendEvent::Connection>(),
              QList<BackendEvent>(
                  {BackendEvent::Connection{true}, BackendEvent::Connection{false}, BackendEvent::Connection{true}}));
    EXPECT_EQ(only<BackendEvent::ComputerAsleep>(), QList<BackendEvent>({BackendEvent::ComputerAsleep{false}}));
    EXPECT_EQ(only<BackendEvent::Migration>(), QList<BackendEvent>({migration}));
    // The gateway reconnected, but the migration watch is separate and was opened just once.
    EXPECT_EQ(service.requests().size(), 1);
}

TEST_F(LiveBackendEventsTest, ADroppedStreamIsReportedAndReconnected)
{
    const BackendEvent before = BackendEvent::Tray{JSON::object({{"id", "before"}})};
    const BackendEvent after = BackendEvent::Tray{JSON::object({{"id", "after"}})};
    server.addEventSession({200, {sse("tray", JSON::object({{"id", "before"}}))}, End::Drop});
    // The network stack may resend a dropped request by itself and use up
    // a session; a spare one keeps the test about the backend.
    server.addEventSession({200, {sse("tray", JSON::object({{"id", "after"}}))}, End::Hold});
    server.addEventSession({200, {sse("tray", JSON::object({{"id", "after"}}))}, End::Hold});
    BackendEventStream stream = backend->events();
    ASSERT_TRUE(gather(stream, [&] {
        // The moment the drop is noticed is not fixed, so the clock is moved only when someone is
        // already waiting on it.
        if (time.sleeperCount() > 0)
            time.advanceToNext(); // the pause before reconnecting
        return only<BackendEvent::Tray>().contains(after);
    }));
    EXPECT_EQ(only<BackendEvent::Tray>().first(), before);
    const QList<BackendEvent> reports = only<BackendEvent::Connection>();
    // A resend may add reports, so just the first two and the last are fixed: up, down, and
    // finally up.
    ASSERT_GE(reports.size(), 3);
    EXPECT_EQ(reports.mid(0, 2), QList<BackendEvent>({connected, lost}));
    EXPECT_EQ(reports.last(), connected);
}

TEST_F(LiveBackendEventsTest, CancellingTheReaderEndsThePumpAndStopsTheRelay)
{
    server.addEventSession({200, {}, End::Hold});
    BackendEventStream stream = backend->events();
    // Waits until both the gateway stream and the migration watch are open, so that cancelling has
    // two live connections to end.
    ASSERT_TRUE(gather(stream, [&] {
        return count<BackendEvent::Migration>() == 1 && server.openEventStreams() == 1 &&
               service.openConnections() == 1;
    }));

    // The count is the gateway's use count less two owners, the fixture and the backend; what
    // remains is the one reader.
    EXPECT_EQ(readers(), 1);
    stream.cancel();
    EXPECT_TRUE(waitUntil([&] { return readers() == 0 && service.openConnections() == 0; }));
    // A cancelled stream ends with nullopt instead of leaving its reader waiting.
    EXPECT_EQ(run(stream.next()), std::nullopt);
    // No reconnect pause may be left on the clock, or the reader could come back later.
    EXPECT_EQ(time.sleeperCount(), 0);

    // Cancelling again, or dropping the handle, does nothing more.
    stream.cancel();
    // Assigning an empty stream destroys the cancelled handle, which is the second way of ending
    // it.
    stream = BackendEventStream(Channel<BackendEvent>(), CancelToken());
    // Gives late work a chance to run, so the unchanged request counts really show that nothing
    // was reopened.
    drainEvents();
    EXPECT_EQ(server.count(QStringLiteral("/events")), 1);
    EXPECT_EQ(service.requests().size(), 1);
}

TEST_F(LiveBackendEventsTest, EveryStreamGetsEveryEventAndEndingOneStopsTheRelayForAll)
{
    const QByteArray roster = sse("agents", JSON::array({JSON::object({{"id", "a1"}})}));
    // Two sessions are needed because every stream opens its own /events request.
    server.addEventSession({200, {roster}, End::Hold});
    server.addEventSession({200, {roster}, End::Hold});
    auto first = std::make_unique<BackendEventStream>(backend->events());
    BackendEventStream second = backend->events();

    QList<BackendEvent> firstEvents;
    // Both streams are emptied in the same wait. The first needs at least three events: the
    // roster, the progress and a connection report.
    ASSERT_TRUE(gather(second, [&] {
        while (auto event = first->tryNext())
            firstEvents.append(*event);
        return count<BackendEvent::Agents>() == 1 && count<BackendEvent::Migration>() == 1 &&
               firstEvents.count(migration) == 1 && firstEvents.size() >= 3;
    }));
    EXPECT_EQ(firstEvents.count(BackendEvent(BackendEvent::Agents{{*Agent::fromJSON(JSON::object({{"id", "a1"}}))}})),
              1);
    EXPECT_EQ(server.count(QStringLiteral("/events")), 2);
    EXPECT_EQ(service.requests().size(), 1); // one relay, two listeners

    // Destroying a stream cancels it too. Its gateway reader ends, leaving one of two, and the
    // shared relay stops although the second stream is still open.
    first.reset();
    ASSERT_TRUE(waitUntil([&] { return readers() == 1 && service.openConnections() == 0; }));
    // The second stream still reads the gateway, but hears no more progress
    // until a new stream starts the relay again.
    EXPECT_FALSE(backend->migrations()->isWatching());
    BackendEventStream third = backend->events();
    // The restarted relay reports to the second stream as well, raising its count from 1 to 2
    // without that stream being reopened.
    ASSERT_TRUE(gather(second, [&] { return count<BackendEvent::Migration>() == 2; }));
}

TEST_F(LiveBackendEventsTest, WithoutAnAccountClientThereIsNoProgressToFollow)
{
    // The fixture's backend stays alive beside this one, so the gateway has three owners and
    // readers must be told so.
    auto signedOut = std::make_shared<LiveBackend>(gateway, nullptr, http, time, time);
    server.addEventSession({200, {sse("agents", JSON::array({}))}, End::Hold});
    BackendEventStream stream = signedOut->events();
    ASSERT_TRUE(gather(stream, [&] { return count<BackendEvent::Agents>() == 1; }));
    EXPECT_EQ(readers(3), 1);
    stream.cancel();
    EXPECT_TRUE(waitUntil([&] { return readers(3) == 0; }));
    // Checked after the stream has ended, when no event can still be on its way.
    EXPECT_EQ(count<BackendEvent::Migration>(), 0);
    EXPECT_TRUE(service.requests().isEmpty());
}

} // namespace LiveBackendEventsTests
