/*
 * Drives LiveBackend through the shared gateway fixture, with answers scripted on two sides: api
 * plays the computer service and server plays the gateway. A test queues answers under a method
 * name, runs a call, then checks both the result and the body that went out, read back with
 * sent(). Answers queued for one method are used in the order they were added, so the order of the
 * calls matters. Waiting is measured in virtual time, which moves when a test advances it.
 */
#include "core/backend/AnswerReading.h"
#include "core/backend/LiveBackend.h"
#include "core/gateway/GatewayError.h"
#include "core/wire/TransportError.h"

#include "support/GatewayFixture.h"

#include <QRegularExpression>

#include <cmath>

namespace LiveBackendTests {

using namespace pelmar;
using namespace pelmar::test;
using namespace std::chrono_literals;

namespace {

const QString ensureBox = QStringLiteral("EnsureTarnBox");
const QString runState = QStringLiteral("GetTarnBoxRunState");

// Exceptions of other types pass through, so a wrong kind of failure shows up as itself. A task
// that completes normally reaches the final throw.
template <typename E, typename T>
E failureOf(QCoro::Task<T>&& task)
{
    try {
        run(std::move(task));
    } catch (const E& error) {
        return error;
    }
    throw std::runtime_error("expected a failure");
}

class LiveBackendTest : public GatewayFixture {
protected:
    // Uses the fixture's gateway and virtual time, so advancing time in a test also moves the
    // backend's own waits.
    std::shared_ptr<LiveBackend> backend = std::make_shared<LiveBackend>(gateway, api, http, time, time);

    void SetUp() override { api->setFallback(ensureBox, {box()}); }

    // The backend holds the fixture's gateway and api, so it is released before the fixture takes
    // them down.
    void TearDown() override
    {
        backend.reset();
        GatewayFixture::TearDown();
    }

    // The body of the latest request to `path`.
    JSON sent(const QString& path) const
    {
        // Searched from the newest request back, since many tests call the same path several
        // times. If the path was never called the result is an empty JSON, which then fails the
        // comparison in the test.
        const auto requests = server.requests();
        for (auto it = requests.rbegin(); it != requests.rend(); ++it) {
            if (it->path == path)
                return JSON::parseData(it->body);
        }
        return JSON();
    }

    // Makes the gateway hold the computer asleep: the service says it may
    // sleep, and a probe finds it hibernated.
    void putToSleep()
    {
        // Queued twice because it is read twice: once by getTarnBoxRunState and once by the probe
        // that ensureAwake(true) makes. That probe throws when it finds the computer hibernated,
        // and the gateway then remembers it as asleep.
        const JSON hibernated = JSON::object({{"state", 2}, {"letsSleep", true}});
        api->answer(runState, hibernated);
        api->answer(runState, hibernated);
        run(gateway->getTarnBoxRunState());
        EXPECT_THROW(run(gateway->ensureAwake(true)), GatewayError);
        ASSERT_EQ(gateway->rest(), Gateway::Rest::Asleep);
    }
};

} // namespace

TEST_F(LiveBackendTest, ReadsRostersPagesAndRoutinesLeniently)
{
    // Of the four entries the one with an empty id and the one without an id are dropped, which
    // leaves a1 and a2. The second answer is an object instead of a bare array and reads as an
    // empty roster, not as a failure.
    server.answer("listAgents", {200, R"([{"id":"a1"},{"id":""},{"name":"x"},{"id":"a2"}])"});
    server.answer("listAgents", {200, R"({"roster":[{"id":"a1"}]})"});
    QList<Agent> roster = run(backend->listAgents());
    ASSERT_EQ(roster.size(), 2);
    EXPECT_EQ(roster[1].id, u"a2");
    EXPECT_TRUE(run(backend->listAgents()).isEmpty());
    EXPECT_EQ(sent("/api/listAgents"), JSON(JSON::Object{}));

    // e2 has no kind and the third entry has an empty id, so e1 and e3 remain. The marker 12.6 is
    // rounded to 13.
    server.answer("openAgentTail", {200, R"({"entries":[{"id":"e1","kind":"message"},{"id":"e2"},{"id":"","kind":"m"},
                                      {"id":"e3","kind":"notice"}],"nextBeforeSeq":12.6})"});
    TranscriptPage page = run(backend->openAgentTail("a1"));
    ASSERT_EQ(page.entries.size(), 2);
    EXPECT_EQ(page.entries[1].id, u"e3");
    EXPECT_EQ(page.olderBefore, 13);
    EXPECT_EQ(sent("/api/openAgentTail"), JSON::object({{"id", "a1"}, {"limit", 500}}));

    // A marker sent as text isn't converted, so this page equals a default one. Older pages ask
    // for 100 entries, while opening a transcript asks for 500.
    server.answer("getAgentTranscriptTail", {200, R"({"entries":[],"nextBeforeSeq":"12"})"});
    EXPECT_EQ(run(backend->transcriptPage("a1", 40)), TranscriptPage());
    EXPECT_EQ(sent("/api/getAgentTranscriptTail"), JSON::object({{"id", "a1"}, {"limit", 100}, {"beforeSeq", 40}}));
    // Each of these leaves olderBefore unset: infinity, a missing value, text, and 1e19, which
    // lies above the largest signed 64-bit number (about 9.2e18).
    for (const JSON& marker : {JSON(INFINITY), JSON(), JSON(1e19), JSON("12")})
        EXPECT_EQ(AnswerReading::page(JSON::object({{"nextBeforeSeq", marker}})).olderBefore, std::nullopt);

    // Here a bare array of entries is accepted, and the caller's limit goes out unchanged with no
    // beforeSeq.
    server.answer("getAgentTranscriptTail", {200, R"([{"id":"e1","kind":"message"}])"});
    EXPECT_EQ(run(backend->getAgentTranscriptTail("a1", 7)).size(), 1);
    EXPECT_EQ(sent("/api/getAgentTranscriptTail"), JSON::object({{"id", "a1"}, {"limit", 7}}));

    server.answer("getAgentAutomations", {200, R"({"automations":[{"id":"r1"}]})"});
    // "automations" has to be an array; a single object in its place gives an empty list.
    server.answer("getAgentAutomations", {200, R"({"automations":{"id":"r1"}})"});
    EXPECT_EQ(run(backend->getAgentAutomations("a1")), QList<JSON>({JSON::object({{"id", "r1"}})}));
    EXPECT_TRUE(run(backend->getAgentAutomations("a1")).isEmpty());
}

TEST_F(LiveBackendTest, OpeningATranscriptFallsBackUnlessTheComputerRests)
{
    // Without a beforeSeq, transcriptPage opens the tail. When openAgentTail fails, the same page
    // is asked of getAgentTranscriptTail, still with the opening limit of 500 and not the 100 of
    // older pages.
    server.answer("openAgentTail", {404, R"({"error":"unknown method"})"});
    server.answer("getAgentTranscriptTail", {200, R"({"entries":[{"id":"e1","kind":"message"}]})"});
    EXPECT_EQ(run(backend->transcriptPage("a1", std::nullopt)).entries.size(), 1);
    EXPECT_EQ(sent("/api/getAgentTranscriptTail"), JSON::object({{"id", "a1"}, {"limit", 500}}));

    // The fallback's own failure is the result.
    server.answer("openAgentTail", {500, "down"});
    server.answer("getAgentTranscriptTail", {403, R"({"error":"not yours"})"});
    EXPECT_EQ(failureOf<GatewayError>(backend->openAgentTail("a1")).message(), u"not yours");

    // Counted before the computer is put to sleep, so the equal count at the end shows that
    // neither the sleep probe nor the refused opening reached the gateway. A resting failure must
    // not start the fallback, which would be one more call to a sleeping computer.
    const int before = server.requests().size();
    putToSleep();
    GatewayError resting = failureOf<GatewayError>(backend->openAgentTail("a1"));
    EXPECT_TRUE(resting.resting());
    EXPECT_EQ(resting.message(), u"Pelmar's computer is asleep.");
    EXPECT_EQ(server.requests().size(), before);
}

TEST_F(LiveBackendTest, CreatesAgentsAndGroupsAndReadsTheirIds)
{
    server.answer("createAgent", {200, R"({"agent":{"id":"a7"}})"});
    // The blank title is left out of the body, but the empty avatar shape is sent as given: only
    // an absent one is omitted. In the five-argument call further down, the third argument is the
    // description.
    EXPECT_EQ(run(backend->createAgent("Ann", "  ", QStringLiteral(""), std::nullopt)), u"a7");
    JSON params = sent("/api/createAgent");
    // The prefix is followed by exactly 36 hex digits or hyphens, the length of a written UUID.
    // The anchors rule out text before or after it.
    static const QRegularExpression nonce(QStringLiteral("\\Aios-[0-9a-f-]{36}\\z"));
    EXPECT_TRUE(nonce.match(params.find(u"clientNonce")->stringValue().value_or(QString())).hasMatch());
    // The nonce is new on each call, so it is blanked here to let the rest of the body be compared
    // as a whole. An unexpected extra member would fail this too.
    EXPECT_EQ(params.setting("clientNonce", ""), JSON::object({{"name", "Ann"},
                                                               {"description", ""},
                                                               {"isKickstartRequested", true},
                                                               {"origin", "user"},
                                                               {"clientNonce", ""},
                                                               {"avatarShape", ""}}));

    server.answer("createAgent", {200, R"({"agent":{"id":"a8"}})"});
    run(backend->createAgent(" Ann ", "\n Chief \t", "Runs it", std::nullopt, QStringLiteral("v1")));
    params = sent("/api/createAgent");
    // The name keeps its spaces, while the title is trimmed of spaces, tabs and line breaks.
    EXPECT_EQ(*params.find(u"name"), JSON(" Ann "));
    EXPECT_EQ(*params.find(u"title"), JSON("Chief"));
    EXPECT_EQ(*params.find(u"description"), JSON("Runs it"));
    EXPECT_EQ(*params.find(u"voiceId"), JSON("v1"));
    EXPECT_FALSE(params.find(u"avatarShape"));

    // An id at the top level doesn't count for an agent, though it does for a group below. The
    // failure has no status because the HTTP answer itself was a 200.
    server.answer("createAgent", {200, R"({"id":"a9"})"});
    GatewayError noAgent = failureOf<GatewayError>(backend->createAgent("Ann", std::nullopt));
    EXPECT_EQ(noAgent.message(), u"gateway createAgent failed: no agent in the answer");
    EXPECT_TRUE(noAgent.refused());
    EXPECT_EQ(noAgent.method(), u"createAgent");
    EXPECT_FALSE(noAgent.status());

    server.answer("createGroup", {200, R"({"id":"g1"})"});
    // With both ids present the one inside "agent" wins, so the result is g2 and not x.
    server.answer("createGroup", {200, R"({"agent":{"id":"g2"},"id":"x"})"});
    server.answer("createGroup", {200, "{}"});
    EXPECT_EQ(run(backend->createGroup("Team", {"a1", "a2"})), u"g1");
    EXPECT_EQ(sent("/api/createGroup"),
              JSON::object({{"name", "Team"}, {"description", ""}, {"memberAgentIds", JSON::array({"a1", "a2"})}}));
    EXPECT_EQ(run(backend->createGroup("Team", {})), u"g2");
    GatewayError noGroup = failureOf<GatewayError>(backend->createGroup("Team", {}));
    EXPECT_EQ(noGroup.message(), u"gateway createGroup failed: no group in the answer");
    EXPECT_TRUE(noGroup.refused());
    EXPECT_FALSE(noGroup.resting());
}

TEST_F(LiveBackendTest, SendsPromptsCardsAndProfilesOnTheQuickPath)
{
    run(backend->sendPrompt("a1", "hello", {{"/box/a.png", "a.png"}}, {QStringLiteral("e1"), true, {}, 5.0}, "n-1"));
    EXPECT_EQ(sent("/api/sendPrompt"), LiveBackend::promptParams("a1", "hello", {{"/box/a.png", "a.png"}},
                                                                 {QStringLiteral("e1"), true, {}, 5.0}, "n-1"));
    run(backend->respondToWidget("a1", "e2", "yes"));
    EXPECT_EQ(sent("/api/respondToWidget"), JSON::object({{"agentId", "a1"}, {"entryId", "e2"}, {"value", "yes"}}));
    run(backend->updateAgent("a1", "Ann", "Chief", "Runs it"));
    EXPECT_EQ(
        sent("/api/updateAgent"),
        JSON::object({{"id", "a1"},
                      {"profile", JSON::object({{"name", "Ann"}, {"title", "Chief"}, {"description", "Runs it"}})}}));
    run(backend->setAgentUnread("a1"));
    // Marking read sends isUnread as false along with a time. That time comes from the virtual
    // clock, so it can be compared exactly.
    EXPECT_EQ(sent("/api/setAgentUnread"), JSON::object({{"id", "a1"}, {"isUnread", false}, {"atMs", time.nowMs()}}));

    // A network drop is retried once on a fresh connection.
    server.answer("rpcTest", {200, "x", {}, StandInGateway::Fault::Drop});
    server.answer("rpcTest", {200, R"({"ok":1})"});
    EXPECT_EQ(run(backend->rpc("rpcTest", JSON::object({{"k", "v"}}))), JSON::object({{"ok", 1}}));
    EXPECT_EQ(server.count("/api/rpcTest"), 2);

    // While the computer rests the quick path still calls; the guarded ones
    // refuse, and marking read gives up quietly.
    putToSleep();
    // Taken after the computer went to sleep. The three calls that follow must leave it unchanged.
    const int before = server.requests().size();
    EXPECT_NO_THROW(run(backend->setAgentUnread("a1")));
    EXPECT_TRUE(failureOf<GatewayError>(backend->rpcIfAwake("m", JSON())).resting());
    EXPECT_TRUE(failureOf<GatewayError>(backend->listAgents()).resting());
    EXPECT_EQ(server.requests().size(), before);
    run(backend->rpc("m", JSON()));
    // Exactly one: the plain rpc went out, and the earlier rpcIfAwake to the same method added
    // nothing.
    EXPECT_EQ(server.count("/api/m"), 1);
}

TEST_F(LiveBackendTest, WaitingCallsWaitForTheComputerAndStopWhenCancelled)
{
    putToSleep();
    CancelToken token;
    auto waiting = launch(backend->rpcAwake("getAgentChannels", JSON::object({{"id", "a1"}}), token));
    // nextDelay has to see the pending wait before time is advanced, or the step could come before
    // the call has begun to wait. A second delay of 1s shows that the call looks again each second
    // while the computer sleeps.
    ASSERT_EQ(nextDelay(), 1s);
    time.advance(1s);
    ASSERT_EQ(nextDelay(), 1s);
    token.cancel();
    // Virtual time stands still here, so the call must end because of the cancel and not because
    // its delay ran out.
    ASSERT_TRUE(waitUntil([&] { return waiting->done; }));
    EXPECT_THROW(std::rethrow_exception(waiting->error), CancelledError);
    // Five more seconds would bring further looks at the computer if the cancelled call were still
    // alive; the count of 0 shows it never went out.
    time.advance(5s);
    drainEvents();
    EXPECT_EQ(server.count("/api/getAgentChannels"), 0);

    // Once the computer is awake, the waiting call goes through.
    auto request = launch(backend->request("getAgentChannels", JSON(), false));
    ASSERT_EQ(nextDelay(), 1s);
    // Lifts the remembered sleep while the call is inside its delay. The second that follows lets
    // that delay end, so the call looks again and goes through.
    run(backend->clearRest());
    time.advance(1s);
    ASSERT_TRUE(waitUntil([&] { return request->done; }));
    EXPECT_FALSE(request->error);
    EXPECT_EQ(server.count("/api/getAgentChannels"), 1);
}

TEST_F(LiveBackendTest, StartsTheComputerAndFindsItsScreen)
{
    // An empty state is kept as empty text, a missing vncUrl means no socket, and 41.5 percent
    // becomes 42.
    server.answer("ensureZezidudBox", {200, R"({"state":"","pull":{"percent":41.5}})"});
    EXPECT_EQ(run(backend->ensureZezidudBox("a1")), (ScreenState{std::nullopt, "", 42}));
    EXPECT_EQ(sent("/api/ensureZezidudBox"), JSON::object({{"id", "a1"}}));

    // An empty vncUrl counts as none, and a percentage sent as text is ignored, so nothing differs
    // from a default ScreenState.
    server.answer("ensureZezidudBox", {200, R"({"vncUrl":"","pull":{"percent":"9"}})"});
    EXPECT_EQ(run(backend->ensureZezidudBox("a1")), ScreenState());

    const QString page = QStringLiteral("https://screen.example/box/vnc.html?path=box%2Fwebsockify");
    server.answer("ensureZezidudBox", {200, JSON::object({{"state", "ready"}, {"vncUrl", page}}).encodedData()});
    const ScreenState ready = run(backend->ensureZezidudBox("a1"));
    ASSERT_TRUE(ready.socket);
    // The expected address is taken from the live connection, so ensureZezidudBox and screenURL
    // must both turn the page address into a socket address the way the connection does.
    EXPECT_EQ(ready.socket, gateway->connection()->screenSocketURL(page));
    EXPECT_EQ(run(backend->screenURL(page)), ready.socket);

    // Without a connection to be had, there is no screen address.
    gateway->forgetConnection();
    // The connection has to be forgotten first, as a remembered one would still give an address.
    // Looking for a new one now fails with HostNotFound, which screenURL turns into no value
    // instead of letting it out.
    api->setFallback(ensureBox,
                     {JSON(), std::make_exception_ptr(TransportError(TransportError::Kind::HostNotFound, "x"))});
    EXPECT_EQ(run(backend->screenURL(page)), std::nullopt);
}

} // namespace LiveBackendTests
