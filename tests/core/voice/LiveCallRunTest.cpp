// A running call: voice events, the chat during the call, the tools, and
// the end with its record and recap.

#include "LiveCallFixture.h"

#include "core/account/PelmarAPIError.h"
#include "core/base/ThreadContext.h"
#include "core/gateway/GatewayError.h"

namespace LiveCallRunTests {

using namespace std::chrono_literals;
using namespace pelmar;
using namespace pelmar::test;
using Phase = CallState::Phase;

namespace {

const QString endPath = QStringLiteral("api:proxy/v1/voice/calls/conv-1/end");

} // namespace

TEST_F(LiveCallTest, EventsBecomeLines)
{
    make();
    connectCall();
    transport->report({VoiceEvent::Line{true, "  Hello  "}});
    // This is the message the engine sends along with an update (see
    // RepliesFromTheOutboxWaitForQuiet), so showing it would put the engine's words into the
    // conversation.
    transport->report({VoiceEvent::Line{false, " (Your work just came back.) "}});
    transport->report({VoiceEvent::Line{false, "\n"}});
    EXPECT_EQ(state()->lines, (QList<CallLine>{{true, "Hello"}}));

    // A transcript replaces the lines gathered so far, so "Hello" goes. Its note has more words
    // than the one above and is still dropped, and " ok " keeps its spaces where a single line is
    // trimmed.
    transport->report({VoiceEvent::Transcript{{{true, "Hi"},
                                               {false, "  "},
                                               {false, "(Your work just came back. Tell me what it found.)"},
                                               {false, " ok "}}}});
    EXPECT_EQ(state()->lines, (QList<CallLine>{{true, "Hi"}, {false, " ok "}}));

    // The activity score alone tells nobody.
    const int count = published.size();
    transport->report({VoiceEvent::Activity{0.8}});
    EXPECT_EQ(published.size(), count);
}

// Four calls on one engine. A failure before connecting ends the call, and its text becomes the
// status only if it reads as plain words; blank or technical text gives "Couldn't connect".
TEST_F(LiveCallTest, TransportFailures)
{
    make();
    backend->answer(tokenPath, JSON::object({{"token", token}}));
    engine->start("A", "Ava", "");
    advance(2400ms);
    transport->report({VoiceEvent::Failed{" \n "}});
    EXPECT_EQ(state()->status, "Couldn't connect");
    // The log keeps the text untrimmed: of the two spaces after the colon, the second belongs to
    // the failure.
    EXPECT_TRUE(logs().contains("banner: sdk error before connecting:  \n "));
    // failedStays is empty, so the failed call has to be dismissed before the next one; draining
    // runs out what the first left waiting.
    engine->dismiss();
    drainAll();

    backend->answer(tokenPath, JSON::object({{"token", token}}));
    engine->start("A", "Ava", "");
    advance(2400ms);
    transport->report({VoiceEvent::Failed{"  The line is busy. "}});
    EXPECT_EQ(state()->status, "The line is busy.");
    engine->dismiss();
    drainAll();

    backend->answer(tokenPath, JSON::object({{"token", token}}));
    engine->start("A", "Ava", "");
    advance(2400ms);
    transport->report({VoiceEvent::Failed{"Error: WebSocket 1006 at wss://api.example.com/v1"}});
    EXPECT_EQ(state()->status, "Couldn't connect");
    engine->dismiss();
    drainAll();

    // After connecting a failure is only logged; the end comes with "ended".
    connectCall();
    transport->report({VoiceEvent::Failed{"glitch"}});
    EXPECT_EQ(state()->phase, Phase::live);
    EXPECT_TRUE(logs().contains("banner: sdk error: glitch"));
    transport->report({VoiceEvent::Ended{}});
    EXPECT_EQ(state()->status, "Call ended");
    EXPECT_FALSE(state()->failed);
}

TEST_F(LiveCallTest, AnEndBeforeConnectingIsAFailure)
{
    make();
    backend->answer(tokenPath, JSON::object({{"token", token}}));
    engine->start("A", "Ava", "");
    advance(2400ms);
    transport->report({VoiceEvent::Ended{}});
    EXPECT_TRUE(state()->failed);
    EXPECT_EQ(state()->status, "Couldn't connect");
    EXPECT_EQ(journal.count("end"), 1);
}

// The transport may finish connecting after the person has hung up. Such a conversation would stay
// open with nobody in the call, so the engine ends the transport again and leaves the ended state
// as it was.
TEST_F(LiveCallTest, AConversationThatConnectsAfterTheHangUpIsClosed)
{
    make();
    backend->answer(tokenPath, JSON::object({{"token", token}}));
    engine->start("A", "Ava", "");
    advance(2400ms);
    engine->hangUp();
    drainEvents();
    // The hang-up has ended the transport already, so the check is for one more than this count.
    const int ends = journal.count("end");
    transport->report({VoiceEvent::Connected{"late"}});
    EXPECT_EQ(journal.count("end"), ends + 1);
    EXPECT_EQ(state()->phase, Phase::ended);
    EXPECT_FALSE(state()->connectedAt.has_value());
}

// States can reach a listener in another order than they were published. The sequence number that
// goes out with each state settles which one is newer.
TEST_F(LiveCallTest, ALateLevelTickCannotReviveAnEndedCall)
{
    make();
    connectCall();
    advance(1s);
    engine->hangUp();
    const auto all = published.all();
    // The last live state (a level tick) and the ended state after it.
    const auto tick = std::find_if(all.rbegin(), all.rend(), [](const auto& p) {
        return p.first && p.first->phase == Phase::live && !p.first->levels.isEmpty();
    });
    ASSERT_NE(tick, all.rend());
    const auto ended = all.last();
    ASSERT_EQ(ended.first->phase, Phase::ended);
    EXPECT_LT(tick->second, ended.second);

    // Delivered the wrong way round, the store keeps the end.
    LatestCallState store;
    store.offer(ended.first, ended.second);
    // offer() answers false for a state whose number is below the one held, and the store stays as
    // it is.
    EXPECT_FALSE(store.offer(tick->first, tick->second));
    EXPECT_EQ(store.state()->phase, Phase::ended);
}

// A hang-up arms a clearing 1.2 s later. It must belong to its own call: here it comes due while
// the next call is on show and would wipe that call's failure text.
TEST_F(LiveCallTest, AnEarlierCallsClearingLeavesTheNextCallAlone)
{
    make();
    connectCall();
    advance(10s);
    engine->hangUp();
    engine->dismiss(); // within the 1.2 s
    EXPECT_FALSE(state().has_value());

    backend->fail(tokenPath, PelmarAPIError("No minutes left.", 402));
    engine->start("A", "Ava", "");
    ASSERT_TRUE(state()->failed);
    advance(1300ms); // the first call's clearing comes due
    ASSERT_TRUE(state().has_value());
    EXPECT_EQ(state()->status, "Out of credit for calls");
}

TEST_F(LiveCallTest, FailedCallsClearThemselvesWhenConfigured)
{
    // Set before make(), which copies it into the setup; it is in seconds, hence the checks at
    // 3999 ms and 4000 ms.
    failedStays = 4;
    make();
    backend->fail(tokenPath, PelmarAPIError("Not yet.", 503));
    engine->start("A", "Ava", "");
    advance(3999ms);
    EXPECT_TRUE(state().has_value());
    advance(1ms);
    EXPECT_FALSE(state().has_value());
}

// When the call channel cannot be opened the call runs over the chat, and its end is filed there
// as one message: duration, blank line, recap.
TEST_F(LiveCallTest, AChatCallIsFiledAsAMessageWithItsRecap)
{
    backend->fail("rpc:voiceCall:open", GatewayError("no call channel", true));
    backend->answer(endPath, JSON::object({{"summary", "S"}, {"transcript", JSON::array({JSON::Object()})}}));
    make();
    connectCall();
    EXPECT_TRUE(engine->snapshot().viaChat);
    advance(75s);
    engine->hangUp();
    drainEvents();

    EXPECT_EQ(backend->count(endPath), 1);
    EXPECT_EQ(backend->lastArgs(endPath),
              JSON::object({{"method", "POST"}, {"body", JSON::object({{"seconds", 75}})}}));
    EXPECT_EQ(backend->lastArgs("rpc:appendSendMessage"),
              JSON::object({{"agentId", "A"},
                            {"message", JSON::object({{"type", "text"}, {"content", "Voice call \u00b7 1:15\n\nS"}})}}));
    EXPECT_EQ(backend->count("rpc:voiceCall:ended"), 0);
    EXPECT_EQ(journal.count("end tone"), 1);
    EXPECT_TRUE(logs().contains("call ended: 75s"));
    EXPECT_EQ(state()->status, "Call ended");
    advance(1200ms);
    EXPECT_FALSE(state().has_value());
}

// The end request is repeated until its answer is ready, three times at most: at once, 5 s later
// and 10 s after that. The checks stand 1 ms before each due time and right at it.
TEST_F(LiveCallTest, EndRequestsThatAllFailAreAskedThreeTimes)
{
    backend->setFallback(endPath, {JSON(), std::make_exception_ptr(PelmarAPIError("busy", 500))});
    make();
    connectCall();
    advance(200s);
    transport->report({VoiceEvent::Line{true, "Hi"}});
    engine->hangUp();
    EXPECT_EQ(backend->count(endPath), 1);
    advance(4999ms);
    EXPECT_EQ(backend->count(endPath), 1);
    advance(1ms);
    EXPECT_EQ(backend->count(endPath), 2);
    advance(9999ms);
    EXPECT_EQ(backend->count(endPath), 2);
    advance(1ms);
    EXPECT_EQ(backend->count(endPath), 3);

    // Opened on the service: the record goes there, without a recap; its
    // answer does not settle the call, so the chat gets the message too.
    const JSON record = backend->lastArgs("rpc:voiceCall:ended").value(u"record").value_or(JSON());
    // No answer brought a transcript, so the engine files the lines it heard itself, with true
    // turned into the speaker "user".
    EXPECT_EQ(record, JSON::object({{"seconds", 200},
                                    {"personName", "Sam"},
                                    {"recap", nullptr},
                                    {"transcript", JSON::array({JSON::object({{"speaker", "user"}, {"text", "Hi"}})})}}));
    // 200 s is 3:20. With no recap the message ends there, without the blank line.
    EXPECT_EQ(backend->lastArgs("rpc:appendSendMessage").value(u"message").value_or(JSON()),
              JSON::object({{"type", "text"}, {"content", "Voice call \u00b7 3:20"}}));
    advance(60s);
    EXPECT_EQ(backend->count(endPath), 3);
}

TEST_F(LiveCallTest, ASettledRecordNeedsNoMessage)
{
    // An answer without a summary is not ready yet, so this first one leads to a second request
    // after 5 s.
    backend->answer(endPath, JSON::object({{"transcript", JSON::array({1})}}));
    backend->answer(endPath, JSON::object({{"summary", "S"}, {"transcript", JSON::array({"t"})}}));
    // An answer with an exchange number settles the record on the service; without one, as in the
    // test before, the chat gets a message as well.
    backend->answer("rpc:voiceCall:ended", JSON::object({{"exchange", 12}}));
    make();
    connectCall();
    advance(125s);
    engine->hangUp();
    advance(5s);
    EXPECT_EQ(backend->count(endPath), 2); // the second answer was ready
    advance(60s);
    EXPECT_EQ(backend->count(endPath), 2);
    const JSON record = backend->lastArgs("rpc:voiceCall:ended").value(u"record").value_or(JSON());
    EXPECT_EQ(record.value(u"recap"), JSON("S"));
    EXPECT_EQ(record.value(u"transcript"), JSON::array({"t"}));
    EXPECT_EQ(record.value(u"seconds"), JSON(125));
    EXPECT_EQ(backend->count("rpc:appendSendMessage"), 0);
}

// Opened on the service but never connected: the service is told of the end so that the call does
// not stay open there, but there is no conversation to ask a recap for and nothing worth a
// message.
TEST_F(LiveCallTest, AHangUpWhileRingingFilesAnEmptyRecordAndNoMessage)
{
    make();
    auto held = backend->hold(tokenPath);
    engine->start("A", "Ava", "");
    held->answer(JSON::object({{"token", token}, {"conversation_id", "conv-1"}}));
    drainEvents();
    ASSERT_TRUE(engine->snapshot().opened);
    advance(1s);
    engine->hangUp();
    engine->hangUp(); // the second only ends the transport once more
    drainAll();
    EXPECT_EQ(journal.count("end tone"), 0);
    EXPECT_EQ(journal.count("end"), 2);
    EXPECT_EQ(backend->count(endPath), 0);
    EXPECT_EQ(backend->count("rpc:voiceCall:ended"), 1);
    const JSON record = backend->lastArgs("rpc:voiceCall:ended").value(u"record").value_or(JSON());
    EXPECT_EQ(record.value(u"seconds"), JSON(0));
    // value() gives an optional, so this holds only if recap is present and null; a missing member
    // would differ.
    EXPECT_EQ(record.value(u"recap"), JSON());
    EXPECT_EQ(backend->count("rpc:appendSendMessage"), 0);
    EXPECT_EQ(logs().count("call ended before it connected (agent A)"), 1);
}

// The hang-up overtakes the open request. When the request then succeeds, the service holds a call
// nobody is in, so the engine closes it with an empty record.
TEST_F(LiveCallTest, ACallOpenedAfterItsHangUpIsClosedAgain)
{
    make();
    backend->answer(tokenPath, JSON::object({{"token", token}}));
    auto open = backend->hold("rpc:voiceCall:open");
    engine->start("A", "Ava", "");
    ASSERT_TRUE(open->reached());
    engine->hangUp();
    open->answer(JSON::Object());
    advance(30s);
    ASSERT_EQ(backend->count("rpc:voiceCall:ended"), 1);
    EXPECT_EQ(backend->lastArgs("rpc:voiceCall:ended"),
              JSON::object({{"agentId", "A"},
                            {"callId", engine->snapshot().callId},
                            {"kind", "ended"},
                            {"record", JSON::object({{"seconds", 0}, {"recap", nullptr}, {"transcript", JSON::Array()}})}}));
    EXPECT_EQ(backend->count("rpc:voiceCall:outbox"), 0);
    EXPECT_TRUE(transport->starts().isEmpty());
}

// The id comes from outside and is put into a path, so it is percent-encoded: "/" becomes %2F, a
// space %20, "?" %3F, "#" %23 and "%" %25.
TEST_F(LiveCallTest, TheConversationIdIsOnePathSegment)
{
    EXPECT_EQ(LiveCall::endPath("conv-1"), "proxy/v1/voice/calls/conv-1/end");
    EXPECT_EQ(LiveCall::endPath("a/b c?d#e%"), "proxy/v1/voice/calls/a%2Fb%20c%3Fd%23e%25/end");
    // Dots are not changed by percent-encoding, so ".." would still mean the parent directory, and
    // an empty id would leave two slashes together. Neither gets a path.
    EXPECT_EQ(LiveCall::endPath(".."), std::nullopt);
    EXPECT_EQ(LiveCall::endPath(""), std::nullopt);

    backend->answer("api:proxy/v1/voice/calls/x%2F..%2Fadmin/end",
                    JSON::object({{"summary", "S"}, {"transcript", JSON::array({1})}}));
    make();
    connectCall("x/../admin");
    advance(5s);
    engine->hangUp();
    EXPECT_EQ(backend->count("api:proxy/v1/voice/calls/x%2F..%2Fadmin/end"), 1);
}

TEST_F(LiveCallTest, RepliesFromTheOutboxWaitForQuiet)
{
    backend->answer("rpc:voiceCall:outbox",
                    JSON::object({{"messages", JSON::array({JSON::object({{"seq", 1}, {"text", "one"}}),
                                                            JSON::object({{"seq", 2}, {"text", " two\n"}})})}}));
    // Of these five one is queued: the second 3 is a duplicate, the next two have no numeric seq,
    // and the last is blank. The blank one still moves "after" to 4.
    backend->answer("rpc:voiceCall:outbox",
                    JSON::object({{"messages", JSON::array({JSON::object({{"seq", 3}, {"text", "three"}}),
                                                            JSON::object({{"seq", 3}, {"text", "again"}}),
                                                            JSON::object({{"text", "no number"}}),
                                                            JSON::object({{"seq", "5"}, {"text", "text number"}}),
                                                            JSON::object({{"seq", 4}, {"text", "   "}})})}}));
    make();
    connectCall();
    transport->report({VoiceEvent::AgentSpeaking{true}});
    advance(5s);
    EXPECT_TRUE(transport->updates().isEmpty());
    EXPECT_EQ(engine->snapshot().pendingReplies, 3);
    EXPECT_EQ(engine->snapshot().after, 4);

    transport->report({VoiceEvent::AgentSpeaking{false}});
    // 0.7 counts as talking and 0.2 below does not, so the pause begins with the lower score.
    transport->report({VoiceEvent::Activity{0.7}}); // the person is talking
    advance(3s);
    EXPECT_TRUE(transport->updates().isEmpty());

    transport->report({VoiceEvent::Activity{0.2}});
    // The fixture sets quiet to 1 second; the extra 100 ms is one more step of advance().
    advance(1100ms);
    ASSERT_EQ(transport->updates().size(), 1);
    const auto [update, message] = transport->updates().first();
    EXPECT_TRUE(update.startsWith("Your work came back: one two three If it answers")) << update.toStdString();
    EXPECT_EQ(message, "(Your work just came back.)");
    advance(10s);
    EXPECT_EQ(transport->updates().size(), 1);
}

// Over the chat, new replies are told from old ones by what an earlier read contained. If that
// read fails, the next good one takes its place, so "r1" counts as already there.
TEST_F(LiveCallTest, ChatRepliesAlreadyThereAreNeverRelayed)
{
    const QString longReply = QString(2500, 'b');
    backend->fail("rpc:voiceCall:open", GatewayError("no call channel", true));
    backend->answer("rpc:getAgentTranscriptTail", JSON::object({{"entries", JSON::Array()}})); // the call's brief
    backend->fail("rpc:getAgentTranscriptTail", GatewayError("down", false));             // the seeding read
    backend->answer("rpc:getAgentTranscriptTail", JSON::object({{"entries", JSON::array({chatReply("r1", "EARLIER")})}}));
    backend->setFallback("rpc:getAgentTranscriptTail",
                         {JSON::object({{"entries", JSON::array({chatReply("r1", "EARLIER"), chatReply("r2", longReply)})}}),
                          nullptr});
    make();
    connectCall();
    advance(10s);
    ASSERT_EQ(transport->updates().size(), 1);
    const QString update = transport->updates().first().first;
    EXPECT_FALSE(update.contains("EARLIER"));
    EXPECT_TRUE(update.contains(QString(2000, 'b') + " If it answers"));
    EXPECT_FALSE(update.contains(QString(2001, 'b')));
}

// A few failed polls leave the last activity standing. After ten in a row the engine gives up
// polling and removes the line, which could no longer be kept up to date.
TEST_F(LiveCallTest, TenFailedPollsEndTheActivityLine)
{
    // This one serves the roster read when the call starts; the one below is what the first poll
    // finds, and its tool WebSearch gives the activity text.
    backend->answer("listAgents", JSON::array({agentJSON("A", "Ava")}));
    backend->answer("listAgents",
                    JSON::array({agentJSON("A", "Ava", {{"isRunning", true},
                                                        {"currentActivity", JSON::object({{"kind", "tool"},
                                                                                          {"tool", "WebSearch"}})}})}));
    backend->answer("rpc:voiceCall:outbox", JSON::Object());
    backend->setFallback("rpc:voiceCall:outbox", {JSON(), std::make_exception_ptr(GatewayError("down", false))});
    make();
    connectCall();
    EXPECT_EQ(state()->activity, "Searching the web…"); // the first poll ran at 1.2 s
    // This leads to 12.4 s, with nine failures between 2.4 s and 12 s.
    advance(10s); // polls from 2.4 s on fail, one every 1.2 s
    EXPECT_EQ(state()->activity, "Searching the web…");
    advance(1s); // the tenth failure in a row, at 13.2 s
    EXPECT_EQ(state()->activity, std::nullopt);
    const int polls = backend->count("rpc:voiceCall:outbox");
    EXPECT_EQ(polls, 11);
    advance(1min);
    EXPECT_EQ(backend->count("rpc:voiceCall:outbox"), polls);
}

TEST_F(LiveCallTest, SendTaskOverTheChat)
{
    backend->fail("rpc:voiceCall:open", GatewayError("no call channel", true));
    make();
    connectCall();
    // A blank task still goes out, as "Are you there?".
    transport->report({VoiceEvent::Tool{"send_task", "t1", JSON::object({{"task", "   "}})}});
    // Tool names are matched exactly: a capital or a trailing space makes an unknown tool, which
    // is answered but sends nothing.
    transport->report({VoiceEvent::Tool{"Send_task", "t2", JSON::object({{"task", "x"}})}});
    transport->report({VoiceEvent::Tool{"send_task ", "t3", JSON::Object()}});
    transport->report({VoiceEvent::Tool{"send_task", "t4",
                                        JSON::object({{"task", "\nPlease send the weekly report.  "},
                                                      {"quote", " the weekly one "}})}});
    drainEvents();

    const QList<JSON> prompts = backend->argsOf("sendPrompt");
    ASSERT_EQ(prompts.size(), 2);
    EXPECT_EQ(prompts[0].value(u"prompt"),
              JSON("(On our call) Are you there?\nAnswer here in a sentence or two of plain text; it is read out to "
                   "me on the call."));
    EXPECT_EQ(prompts[1].value(u"prompt"),
              JSON("(On our call) Please send the weekly report.\nMy words: \"the weekly one\"\nAnswer here in a "
                   "sentence or two of plain text; it is read out to me on the call."));
    EXPECT_EQ(prompts[0].value(u"agentId"), JSON("A"));

    const auto results = transport->toolResults();
    ASSERT_EQ(results.size(), 4);
    const QString sent = "Sent. If you have not acknowledged it yet, do so in a few words, then carry on with them. "
                         "What it turns up comes back to you here.";
    EXPECT_EQ(results[0], std::make_pair(QString("t1"), sent));
    EXPECT_EQ(results[1], std::make_pair(QString("t2"), QString("That tool isn't here.")));
    EXPECT_EQ(results[2], std::make_pair(QString("t3"), QString("That tool isn't here.")));
    EXPECT_EQ(results[3], std::make_pair(QString("t4"), sent));
    EXPECT_EQ(engine->snapshot().lastTask, "Please send the weekly report.");
    // Made from the task: "Please" and the full stop go, and "send" becomes "Sending".
    EXPECT_EQ(state()->activity, "Sending the weekly report…");
}

TEST_F(LiveCallTest, SendTaskOverTheCallChannel)
{
    // This failure is used up by the first request, so t1 fails and t2 gets the backend's plain
    // answer.
    backend->fail("rpc:voiceCall:request", GatewayError("down", false));
    make();
    connectCall();
    transport->report({VoiceEvent::Tool{"send_task", "t1", JSON::object({{"task", "Book it"}, {"quote", 7}})}});
    transport->report({VoiceEvent::Tool{"send_task", "t2", JSON::object({{"task", QString(2500, 'x')}, {"quote", "  "}})}});
    drainEvents();
    const QList<JSON> requests = backend->argsOf("rpc:voiceCall:request");
    ASSERT_EQ(requests.size(), 2);
    // The task is cut from 2500 to 2000 characters, and a blank quote is left out instead of being
    // sent empty.
    EXPECT_EQ(requests[1], JSON::object({{"agentId", "A"},
                                         {"callId", engine->snapshot().callId},
                                         {"kind", "request"},
                                         {"request", QString(2000, 'x')}}));
    const auto results = transport->toolResults();
    ASSERT_EQ(results.size(), 2);
    EXPECT_EQ(results[0].second, "That did not come back. Say you could not get to it, and offer to try again.");
    EXPECT_EQ(engine->snapshot().lastTask, QString(2000, 'x')); // the failed one left nothing

    // After the end nothing goes.
    engine->hangUp();
    drainEvents();
    transport->report({VoiceEvent::Tool{"send_task", "t3", JSON::object({{"task", "late"}})}});
    drainAll();
    EXPECT_EQ(backend->argsOf("rpc:voiceCall:request").size(), 2);
}

TEST_F(LiveCallTest, RecallReadsTheLatestTextMessages)
{
    backend->answer("rpc:getAgentTranscriptTail", JSON::Array()); // the call's brief
    make();
    connectCall();
    // This answer is a bare array, where other tests wrap the list in "entries"; the engine reads
    // both.
    backend->answer("rpc:getAgentTranscriptTail",
                    JSON::array({JSON::object({{"kind", "message"}, {"role", "user"}, {"content", "Hi"}}),
                                 chatReply("e1", "Hello")}));
    backend->fail("rpc:getAgentTranscriptTail", GatewayError("down", false));
    transport->report({VoiceEvent::Tool{"recall_text_messages", "r1", JSON()}});
    drainEvents();
    transport->report({VoiceEvent::Tool{"recall_text_messages", "r2", JSON()}});
    drainEvents();
    const auto results = transport->toolResults();
    ASSERT_EQ(results.size(), 2);
    EXPECT_EQ(results[0].second, "Your latest text messages, oldest first:\nThem: Hi\nYou: Hello");
    EXPECT_EQ(results[1].second, "The text messages could not be read just now.");
    // Index 0 is the brief's read with limit 80. The call channel is open here, so replies are
    // polled from the outbox and add no transcript reads of their own.
    EXPECT_EQ(backend->argsOf("rpc:getAgentTranscriptTail").at(1), JSON::object({{"id", "A"}, {"limit", 60}}));
}

// Events from the transport's own thread race hang-ups, dismissals and new
// calls; whatever order the states reach a store in, it ends up with the
// engine's own.
TEST_F(LiveCallTest, EventsFromTheTransportThreadRaceHangUps)
{
    make();
    auto store = std::make_shared<LatestCallState>();
    // Listeners can be called on the transport's thread, so states are posted to this one, where
    // the store is used. They may arrive out of order and carry their sequence for that.
    QObject* main = currentThreadContext();
    engine->observe([store, main](const std::optional<CallState>& state, quint64 sequence) {
        postTo(main, [store, state, sequence] { store->offer(state, sequence); });
    });
    backend->setFallback(tokenPath, {JSON::object({{"token", token}, {"conversation_id", "conv-1"}}), nullptr});
    for (int round = 0; round < 60; ++round) {
        SCOPED_TRACE(round);
        engine->start("A", "Ava", "");
        advance(2400ms);
        QList<VoiceEvent> events{{VoiceEvent::Connected{"conv-1"}}};
        for (int i = 0; i < 40; ++i) {
            events << VoiceEvent{VoiceEvent::Activity{i / 40.0}} << VoiceEvent{VoiceEvent::AgentSpeaking{i % 2 == 0}}
                   << VoiceEvent{VoiceEvent::Line{i % 3 == 0, QString("line %1").arg(i)}};
        }
        events << VoiceEvent{VoiceEvent::Tool{"Browse", "t", JSON()}} << VoiceEvent{VoiceEvent::Ended{}};
        transport->reportFromThread(events);
        // 0 to 6 ticks of 90 ms let the hang-up fall at different points among the events.
        for (int tick = 0; tick < round % 7; ++tick)
            advance(90ms);
        engine->hangUp();
        if (round % 3 == 0)
            engine->dismiss();
        // From here no more events come, so what follows is settled: 2 s cover the clearing after
        // 1.2 s, and the last drain delivers the posted states to the store.
        transport->join();
        drainEvents();
        advance(2s);
        drainEvents();
        engine->dismiss();
        drainEvents();
        EXPECT_FALSE(store->state().has_value());
    }
    // One per round: each start was taken, so none met a call left over from the round before.
    EXPECT_EQ(engine->snapshot().generation, 60u);
}

} // namespace LiveCallRunTests
