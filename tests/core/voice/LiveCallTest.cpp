// The engine's operations and connecting a call.

#include "LiveCallFixture.h"

#include "core/account/PelmarAPIError.h"
#include "core/gateway/GatewayError.h"

namespace LiveCallTests {

using namespace std::chrono_literals;
using namespace pelmar;
using namespace pelmar::test;
using Phase = CallState::Phase;

TEST_F(LiveCallTest, StartRingsAndASecondStartIsIgnored)
{
    make();
    ASSERT_EQ(published.size(), 1); // told at once: no call
    EXPECT_FALSE(published.last().has_value());

    auto held = backend->hold(tokenPath);
    engine->start("A", "Ava", "#f00");
    // The whole state is compared, so the fields not set here have to hold their defaults.
    CallState expected;
    expected.status = "Calling…";
    expected.agentId = "A";
    expected.agentName = "Ava";
    expected.agentColour = "#f00";
    EXPECT_EQ(state(), expected);
    const LiveCall::Snapshot first = engine->snapshot();
    EXPECT_EQ(first.generation, 1u);
    // The length of a UUID without braces: 32 hex digits and four hyphens.
    EXPECT_EQ(first.callId.size(), 36);
    EXPECT_EQ(first.callId, first.callId.toLower());

    // A start during a call must not touch it: no state is published, nothing is logged, and
    // generation and callId stay.
    const int count = published.size();
    engine->start("B", "Max", "");
    EXPECT_EQ(published.size(), count);
    EXPECT_EQ(logs(), QStringList{"call started for agent A"});
    EXPECT_EQ(engine->snapshot().generation, 1u);
    EXPECT_EQ(engine->snapshot().callId, first.callId);
    held->answer(); // lets the token request finish before the fixture goes
}

// dismiss() runs inside the engine's own notification here, so listeners have to be called without
// a lock that dismiss() needs; otherwise this would hang.
TEST_F(LiveCallTest, AListenerMayDismissFromItsNotification)
{
    make();
    engine->observe([this](const std::optional<CallState>& state, quint64) {
        if (state && state->phase == Phase::ended)
            engine->dismiss();
    });
    backend->fail(tokenPath, PelmarAPIError("off", 503));
    engine->start("A", "Ava", "");
    EXPECT_FALSE(state().has_value());

    // A cleared engine takes the next call, as a new generation.
    engine->start("A", "Ava", "");
    EXPECT_EQ(engine->snapshot().generation, 2u);
}

// Preparing and ringing run side by side: the requests go out while the tone plays, but the
// transport starts only when the two opening rings, 2.4 s together, are over.
TEST_F(LiveCallTest, ConnectsInOrder)
{
    // A's own entry gives its title and voice, and B is a teammate; the group and the hidden agent
    // must not turn up in the brief.
    backend->answer("listAgents",
                    JSON::array({agentJSON("B", "Max", {{"title", "Research"}}),
                                 agentJSON("A", "Ava", {{"title", "Chief of Staff"}, {"voiceId", "v-roster"}}),
                                 agentJSON("G", "Team", {{"isGroup", true}}), agentJSON("H", "Ghost", {{"isHiddenFromSidebar", true}})}));
    backend->answer("rpc:getAgentTranscriptTail",
                    JSON::object({{"entries", JSON::array({JSON::object({{"kind", "message"},
                                                                         {"role", "user"},
                                                                         {"content", "Move the review?"}}),
                                                           chatReply("e2", "Done.")})}}));
    backend->answer(tokenPath, JSON::object({{"token", token}}));
    make();
    engine->start("A", "Ava", "#f00");
    advance(2399ms);
    EXPECT_TRUE(transport->starts().isEmpty());
    advance(1ms);

    const QStringList names = backend->callNames();
    ASSERT_GE(names.size(), 4);
    // Just the first four, because outbox polls follow from 1.2 s on.
    EXPECT_EQ(names.mid(0, 4), (QStringList{"listAgents", "rpc:getAgentTranscriptTail", tokenPath, "rpc:voiceCall:open"}));
    EXPECT_EQ(backend->argsOf("rpc:getAgentTranscriptTail").first(), JSON::object({{"id", "A"}, {"limit", 80}}));
    EXPECT_EQ(backend->lastArgs(tokenPath), JSON::object({{"method", "POST"}, {"body", JSON::Object()}}));
    EXPECT_EQ(backend->lastArgs("rpc:voiceCall:open"),
              JSON::object({{"agentId", "A"}, {"callId", engine->snapshot().callId}, {"kind", "open"}}));
    // The ring that plays ends before the tone stops and the voice starts.
    EXPECT_EQ(journal.all(), (QStringList{"ring 2", "stop", "start"}));

    const auto start = transport->starts().first();
    EXPECT_EQ(start.token, token);
    EXPECT_EQ(start.voiceId, "v-roster");
    EXPECT_EQ(start.language, "en");
    EXPECT_TRUE(start.firstMessage.contains("Ava")) << start.firstMessage.toStdString();
    EXPECT_TRUE(start.instructions.startsWith("You are Ava, Chief of Staff, one of Sam's Pelmar agents"));
    // The full stop straight after Max shows that Team and Ghost were left out.
    EXPECT_TRUE(start.instructions.contains("hand work to: Max (Research). When"));
    // The person's entries carry the name from the setup, the agent's own replies "You".
    EXPECT_TRUE(start.instructions.contains("\nSam: Move the review?\nYou: Done.\n\n"));
    EXPECT_TRUE(logs().contains("connect: token issued for agent A (voice v-roster, 2 chat entries read)"));
    // A started transport is not a connected one: the phase changes with the Connected event.
    EXPECT_EQ(state()->phase, Phase::ringing);

    transport->report({VoiceEvent::Connected{"conv-9"}});
    EXPECT_EQ(state()->phase, Phase::live);
    EXPECT_EQ(state()->status, "");
    EXPECT_EQ(state()->connectedAt, time.now());
    EXPECT_TRUE(logs().contains("connected: conversation conv-9"));

    // A second connection keeps the first time.
    advance(3s);
    transport->report({VoiceEvent::Connected{"conv-10"}});
    // Three seconds have passed, so the first time is now minus 3 s; the conversation id does
    // follow the newer event.
    EXPECT_EQ(state()->connectedAt, time.now().addSecs(-3));
    EXPECT_EQ(engine->snapshot().conversationId, "conv-10");

    // Nothing of the call token reached the log.
    for (const QString& line : logs())
        EXPECT_FALSE(line.contains(token)) << line.toStdString();
}

TEST_F(LiveCallTest, FailuresWhileConnectingShowTheirWords)
{
    // One way for connecting to fail: script runs after make() and before start(), and an empty
    // logLine means that none is checked.
    struct Case {
        const char* name;
        std::function<void(LiveCallTest&)> script;
        QString status;
        QString logLine;
    };
    // The status depends on the error code for 402 and 503 and on the error's words for the
    // microphone; the rest share "Couldn't connect". The server's own text goes to the log.
    const Case cases[] = {
        {"402", [](LiveCallTest& t) { t.backend->fail(tokenPath, PelmarAPIError("No minutes left.", 402)); },
         "Out of credit for calls", "connect: the server refused the call: No minutes left."},
        {"503", [](LiveCallTest& t) { t.backend->fail(tokenPath, PelmarAPIError("Not yet.", 503)); },
         "Calls aren't switched on yet", "connect: the server refused the call: Not yet."},
        {"500", [](LiveCallTest& t) { t.backend->fail(tokenPath, PelmarAPIError("Oops.", 500)); }, "Couldn't connect",
         "connect: the server refused the call: Oops."},
        {"other", [](LiveCallTest& t) { t.backend->fail(tokenPath, GatewayError("Offline.", false)); },
         "Couldn't connect", "connect: the server refused the call: Offline."},
        {"no token", [](LiveCallTest& t) { t.backend->answer(tokenPath, JSON::object({{"token", ""}})); },
         "Couldn't connect", ""},
        {"microphone",
         [](LiveCallTest& t) {
             // The token is given so that the call gets as far as the transport's start, which
             // then fails.
             t.backend->answer(tokenPath, JSON::object({{"token", token}}));
             t.transport->startFailure = std::make_exception_ptr(Error("Permission denied"));
         },
         "Pelmar can't use the microphone", "starting the conversation failed: Permission denied"},
        {"start", [](LiveCallTest& t) {
             t.backend->answer(tokenPath, JSON::object({{"token", token}}));
             t.transport->startFailure = std::make_exception_ptr(Error("The socket closed."));
         },
         "Couldn't connect", "starting the conversation failed: The socket closed."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new backend leaves behind scripts that the last case did not use. The log box is
        // emptied and not replaced, and make() hands it to the new engine.
        backend = std::make_shared<CallBackend>(&time);
        logLines->set({});
        make();
        c.script(*this);
        engine->start("A", "Ava", "");
        // Past the 2.4 s of ringing, after which the transport is started.
        advance(5s);
        ASSERT_TRUE(state().has_value());
        EXPECT_TRUE(state()->failed);
        EXPECT_EQ(state()->phase, Phase::ended);
        EXPECT_EQ(state()->status, c.status);
        EXPECT_TRUE(state()->endedAt.has_value());
        if (!c.logLine.isEmpty()) {
            EXPECT_TRUE(logs().contains(c.logLine)) << logs().join(" | ").toStdString();
        }
        EXPECT_EQ(logs().last(), "call failed: " + c.status);
        // A failed call stays until it is dismissed.
        advance(60s);
        EXPECT_TRUE(state().has_value());
        engine->dismiss();
        EXPECT_FALSE(state().has_value());
        // TearDown() handles just the last engine, so this one is released and its waiting work
        // run out here.
        engine.reset();
        drainAll();
    }
}

TEST_F(LiveCallTest, SevenRingsWithoutATokenFail)
{
    make();
    auto held = backend->hold(tokenPath);
    engine->start("A", "Ava", "");
    // Seven rings of 1.2 s are 8.4 s.
    advance(8399ms);
    EXPECT_EQ(state()->phase, Phase::ringing);
    advance(1ms);
    EXPECT_EQ(state()->status, "Couldn't connect");
    EXPECT_TRUE(state()->failed);
    // The opening tone counts as two rings, so it and five single ones make seven.
    EXPECT_EQ(journal.all().mid(0, 6), (QStringList{"ring 2", "ring 1", "ring 1", "ring 1", "ring 1", "ring 1"}));
    EXPECT_TRUE(logs().contains("connect: no token after 7 rings"));

    // The late answer changes nothing.
    const int count = published.size();
    held->answer(JSON::object({{"token", token}}));
    drainAll();
    EXPECT_TRUE(transport->starts().isEmpty());
    EXPECT_EQ(published.size(), count);
}

TEST_F(LiveCallTest, ATokenDuringTheThirdRingConnectsAfterThatRing)
{
    make();
    auto held = backend->hold(tokenPath);
    engine->start("A", "Ava", "");
    // Two rings take 2.4 s and the third runs to 3.6 s. The token comes at 3.0 s, and the last 600
    // ms of the ring are played out before connecting.
    advance(3000ms); // the third ring began at 2.4 s
    held->answer(JSON::object({{"token", token}}));
    drainEvents();
    EXPECT_TRUE(transport->starts().isEmpty());
    advance(599ms);
    EXPECT_TRUE(transport->starts().isEmpty());
    advance(1ms);
    EXPECT_EQ(journal.all(), (QStringList{"ring 2", "ring 1", "stop", "start"}));
}

// Without tones there are no rings to count, so neither the limit of seven nor the wait for a ring
// to end applies, and no "stop" is recorded.
TEST_F(LiveCallTest, SilentCallsWaitForTheTokenAsLongAsItTakes)
{
    silent = true;
    make();
    auto held = backend->hold(tokenPath);
    engine->start("A", "Ava", "");
    advance(60s);
    EXPECT_EQ(state()->phase, Phase::ringing);
    held->answer(JSON::object({{"token", token}}));
    drainEvents();
    EXPECT_EQ(transport->starts().size(), 1);
    EXPECT_TRUE(journal.all() == QStringList{"start"});
}

TEST_F(LiveCallTest, AHangUpDuringTheTokenRequestEndsTheCallNormally)
{
    make();
    auto held = backend->hold(tokenPath);
    engine->start("A", "Ava", "");
    advance(1s);
    engine->hangUp();
    EXPECT_EQ(state()->status, "Call ended");
    EXPECT_FALSE(state()->failed);

    const int count = published.size();
    // The refusal is still logged, but the call has ended already, so it must not turn into a
    // failed one.
    held->fail(PelmarAPIError("Cancelled.", 0));
    drainEvents();
    EXPECT_TRUE(logs().contains("connect: the server refused the call: Cancelled."));
    EXPECT_FALSE(logs().join('\n').contains("call failed"));
    EXPECT_EQ(published.size(), count);
    EXPECT_TRUE(transport->starts().isEmpty());
    EXPECT_EQ(journal.count("end"), 1);
    EXPECT_EQ(journal.count("end tone"), 0); // it never got past ringing
    EXPECT_TRUE(logs().contains("call ended before it connected (agent A)"));

    // Cleared 1.2 s after the end, then the next call is a new generation.
    advance(1200ms);
    EXPECT_FALSE(state().has_value());
    // Read after the clearing: the snapshot keeps the old id until the next start.
    const QString firstCallId = engine->snapshot().callId;
    backend->answer(tokenPath, JSON::object({{"token", token}}));
    engine->start("A", "Ava", "");
    EXPECT_EQ(engine->snapshot().generation, 2u);
    EXPECT_NE(engine->snapshot().callId, firstCallId);
}

// Roster and chat only enrich the brief. If they cannot be read, the name comes from start(), the
// title is left out, and fixed sentences take the place of teammates and messages.
TEST_F(LiveCallTest, RosterAndChatFailuresDoNotStopTheCall)
{
    backend->fail("listAgents", GatewayError("down", false));
    backend->fail("rpc:getAgentTranscriptTail", GatewayError("down", false));
    make();
    connectCall();
    EXPECT_EQ(state()->phase, Phase::live);
    const auto start = transport->starts().first();
    EXPECT_TRUE(start.instructions.startsWith("You are Ava, one of Sam's"));
    EXPECT_TRUE(start.instructions.contains("You have no teammates yet."));
    EXPECT_TRUE(start.instructions.contains("You and they have not written to each other yet."));
    EXPECT_EQ(start.voiceId, std::nullopt);
    EXPECT_TRUE(logs().contains("connect: token issued for agent A (voice the agent's own, 0 chat entries read)"));
}

TEST_F(LiveCallTest, TheVoiceChoiceWinsOverTheRoster)
{
    backend->answer("listAgents", JSON::array({agentJSON("A", "Ava", {{"voiceId", "v-roster"}})}));
    // Set up by hand because make() gives no voiceFor. No tones are passed and published is not
    // listening, so the token connects at once and connectCall() answers a default state.
    LiveCall::Setup setup;
    setup.backend = backend;
    setup.transport = transport;
    setup.voiceFor = [](QString agentId) -> QCoro::Task<std::optional<QString>> { co_return "v-" + agentId; };
    setup.clock = &time;
    setup.sleeper = &time;
    engine = LiveCall::create(setup);
    connectCall();
    EXPECT_EQ(transport->starts().first().voiceId, "v-A");
}

TEST_F(LiveCallTest, TheCallTokenNeverReachesTheLog)
{
    make();
    backend->answer(tokenPath, JSON::object({{"token", token}}));
    // The failure text goes to the log, as the cases above show, and here it has the token inside;
    // the engine has to take it out first.
    transport->startFailure =
        std::make_exception_ptr(Error("Couldn't open wss://voice.example/c?conversation_signature=" + token));
    engine->start("A", "Ava", "");
    advance(3s);
    EXPECT_EQ(state()->status, "Couldn't connect");
    // An empty log would let the loop pass without checking a line.
    ASSERT_FALSE(logs().isEmpty());
    for (const QString& line : logs())
        EXPECT_FALSE(line.contains(token)) << line.toStdString();
}

TEST_F(LiveCallTest, MutingReachesTheTransportWithOrWithoutACall)
{
    make();
    const int count = published.size();
    // The transport gets the muting at once; the state has nothing to show it in while there is no
    // call.
    engine->setMuted(true);
    EXPECT_EQ(published.size(), count); // no call, nobody told
    EXPECT_EQ(journal.count("mute"), 1);

    connectCall();
    engine->setMuted(true);
    EXPECT_TRUE(state()->isMuted);
    advance(100ms);
    // A level tick comes within 100 ms and fills 24 bars.
    ASSERT_EQ(state()->levels.size(), 24);
    // The levels are copied because state() returns a temporary, which could be gone while the
    // loop still reads from it.
    for (double level : QList<double>(state().value().levels))
        EXPECT_EQ(level, 0); // muted, the agent silent

    transport->report({VoiceEvent::AgentSpeaking{true}});
    advance(100ms);
    for (double level : QList<double>(state().value().levels)) {
        EXPECT_GE(level, 0.25); // the agent's voice shows whatever the muting
        EXPECT_LE(level, 1.0);
    }
    engine->setMuted(false);
    EXPECT_EQ(journal.count("unmute"), 1);
}

} // namespace LiveCallTests
