/*
 * Runs ElevenLabsVoice against a WebSocket server on the loopback address and against a fake sound
 * device, then compares the events it reports with the JSON messages that reached the server. The
 * fixture owns the server, the shared audio log and the voice object. A test starts a call, waits
 * for the brief to arrive, speaks for the service through `say`, and plays the microphone by
 * calling the callback kept in the log. Network traffic is asynchronous, so each step that needs
 * an answer waits for it with `waitUntil` before checking. Two cases with time limits use a
 * virtual clock that the test moves by hand.
 */
#include "desktop/ElevenLabsVoice.h"

#include "core/base/Clock.h"
#include "core/wire/JSON.h"
#include "desktop/VoiceAudio.h"
#include "support/EventLoop.h"
#include "support/Needs.h"

#include <QCryptographicHash>
#include <QHostAddress>
#include <QTcpServer>
#include <QUrlQuery>
#include <QtEndian>
#include <QWebSocket>
#include <QWebSocketServer>

#include <gtest/gtest.h>

#include <cmath>

namespace ElevenLabsVoiceTests {

using namespace std::chrono_literals;
using namespace pelmar;

namespace {

// What the conversation did with its sound, kept apart from the audio
// object, which the conversation owns.
struct AudioLog {
    // Read through the log at each call to `hasInput()`, so a test can still take the microphone
    // away after the fixture has built the voice object.
    bool hasInput = true;
    // Stays empty until the conversation starts the audio, which lets a test tell "never started"
    // from "started with these rates".
    std::optional<std::pair<int, int>> rates;
    QList<QByteArray> played;
    int clears = 0;
    int stops = 0;
    // Empty until `start` has run, so a test must wait for the connection before calling it. Each
    // later start replaces it, and a call then feeds the newest conversation.
    VoiceAudio::OnInput input;
    VoiceAudio::OnPlaybackIdle idle;
};

// Records calls and plays no sound. Everything it learns goes into the shared log, so the test can
// still read it after the conversation has destroyed its audio object.
class FakeAudio final : public VoiceAudio {
public:
    explicit FakeAudio(std::shared_ptr<AudioLog> log) : m_log(std::move(log)) {}
    bool hasInput() const override { return m_log->hasInput; }
    void start(int inputRate, int outputRate, OnInput onInput, OnPlaybackIdle onIdle) override
    {
        m_log->rates = {inputRate, outputRate};
        // The callbacks are kept but not called from here: the test decides when samples arrive
        // and when playback has run out.
        m_log->input = std::move(onInput);
        m_log->idle = std::move(onIdle);
    }
    void play(const QByteArray& pcm) override { m_log->played.append(pcm); }
    void clearPlayback() override { ++m_log->clears; }
    void stop() override { ++m_log->stops; }

private:
    std::shared_ptr<AudioLog> m_log;
};

// A tone as the microphone would give it: 16-bit mono samples.
QByteArray syntheticPCM(int samples, double frequency, int rate)
{
    // Two bytes for each sample. The buffer can start uninitialized because the loop writes all of
    // it.
    QByteArray pcm(samples * 2, Qt::Uninitialized);
    for (int i = 0; i < samples; ++i) {
        // The peak of 12,000 stays well inside the 16-bit range. For 440 Hz at 16,000 samples a
        // second, sample 0 is 0 and sample 1 is sin(0.1728) * 12,000, rounded to 2063.
        const auto value = qint16(std::lround(std::sin(2 * M_PI * frequency * i / rate) * 12'000));
        qToLittleEndian(value, pcm.data() + i * 2);
    }
    return pcm;
}

// The voice service, on this machine's loopback address. It holds its
// answers back while paused, so a test can overtake a start that waits.
struct StandInVoiceService {
    // One accepted connection with its own messages. It outlives its socket, so a test can still
    // ask what a closed connection had received; the QPointer turns null when the socket is
    // deleted.
    struct Peer {
        QPointer<QWebSocket> socket;
        QUrl url;
        QList<JSON> received;
    };

    QWebSocketServer server{QStringLiteral("voice"), QWebSocketServer::NonSecureMode};
    // The newest connection, and the one `say` writes to. With several calls in one test, use
    // `signedWith` to tell the connections apart.
    QPointer<QWebSocket> peer;
    QUrl requestUrl;
    // Messages from all connections together, in order of arrival. The list in each Peer holds
    // just that connection's share.
    QList<JSON> received;
    QList<std::shared_ptr<Peer>> peers;

    StandInVoiceService()
    {
        // Port 0 lets the system pick a free port, so test runs side by side don't collide.
        // `endpoint()` reads the chosen port back.
        EXPECT_TRUE(server.listen(QHostAddress::LocalHost, 0));
        QObject::connect(&server, &QWebSocketServer::newConnection, &server, [this] {
            // One signal may stand for several waiting connections, for example after accepting
            // was paused, so the queue is emptied each time.
            while (QWebSocket* socket = server.nextPendingConnection()) {
                // The caller owns a pending connection: the server's end
                // goes with the server.
                socket->setParent(&server);
                // Shared between the list and the message handler below, so the handler can go on
                // appending whatever happens to the list.
                auto each = std::make_shared<Peer>(Peer{socket, socket->requestUrl(), {}});
                peers.append(each);
                peer = socket;
                requestUrl = each->url;
                QObject::connect(socket, &QWebSocket::textMessageReceived, socket, [this, each](const QString& text) {
                    received.append(JSON::parseText(text));
                    each->received.append(JSON::parseText(text));
                });
            }
        });
    }

    // The server hands its connections over: they are ours to delete.
    ~StandInVoiceService()
    {
        // Done in the destructor body, while the lists that the message handlers write to still
        // exist. Left to the server member, the sockets would go after those lists. A socket that
        // is already gone is a null pointer here, and deleting that does nothing.
        for (const auto& each : peers)
            delete each->socket;
    }

    QUrl endpoint() const
    {
        return QUrl(QStringLiteral("ws://127.0.0.1:%1/v1/convai/conversation").arg(server.serverPort()));
    }

    // Needs a connection that has been accepted: `peer` is null before the first one, so tests
    // wait for the brief or the connection before they speak.
    void say(const JSON& message) { peer->sendTextMessage(QString::fromUtf8(message.encodedData())); }

    // The connection a call token was signed onto.
    std::shared_ptr<Peer> signedWith(const QString& token) const
    {
        // Compares the decoded query value, so tokens with reserved characters match as the test
        // wrote them. The result is null until that connection has been accepted, which is why
        // waiting conditions test it before using it.
        for (const auto& each : peers) {
            if (QUrlQuery(each->url).queryItemValue("conversation_signature", QUrl::FullyDecoded) == token)
                return each;
        }
        return nullptr;
    }

    static bool isGone(const std::shared_ptr<Peer>& each)
    {
        // A socket that is still closing counts as gone too, since anything but the connected
        // state will do.
        return !each->socket || each->socket->state() != QAbstractSocket::ConnectedState;
    }

    // The messages of a type the client sent.
    QList<JSON> of(const QString& type) const
    {
        QList<JSON> found;
        for (const JSON& message : received) {
            // Microphone chunks carry no "type" field, so they are never found here; look for them
            // in the received lists directly.
            if (message.value(u"type") == JSON(type))
                found.append(message);
        }
        return found;
    }
};

// A WebSocket peer that takes the upgrade and then stalls: it reads nothing
// more, so once the client has sent more than the connection buffers hold,
// an end on its conversation waits for its bound.
struct MuteVoiceService {
    // A plain TCP server, because a QWebSocketServer would read and answer frames by itself. The
    // upgrade is therefore answered by hand below.
    QTcpServer server;
    QList<QPointer<QTcpSocket>> sockets;

    MuteVoiceService()
    {
        EXPECT_TRUE(server.listen(QHostAddress::LocalHost, 0));
        QObject::connect(&server, &QTcpServer::newConnection, &server, [this] {
            while (QTcpSocket* socket = server.nextPendingConnection()) {
                sockets.append(socket);
                // The request may arrive in pieces, so it is gathered across `readyRead` signals.
                // Once it ends with the blank line, the same buffer marks the handshake as
                // finished.
                auto request = std::make_shared<QByteArray>();
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, request] {
                    if (request->endsWith("\r\n\r\n"))
                        return; // frames: never read
                    request->append(socket->readAll());
                    if (!request->endsWith("\r\n\r\n"))
                        return;
                    QByteArray key;
                    for (const QByteArray& line : request->split('\n')) {
                        // Header names are matched without regard to case, but the key is cut from
                        // the original line because Base64 is case-sensitive. The prefix is 18
                        // characters long, and trimming removes the space and the carriage return
                        // left by splitting at the newline.
                        if (line.toLower().startsWith("sec-websocket-key:"))
                            key = line.mid(18).trimmed();
                    }
                    // The WebSocket handshake requires this digest of the client's key; a client
                    // refuses the upgrade when it doesn't match.
                    const QByteArray accept =
                        QCryptographicHash::hash(QByteArray(key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11"), QCryptographicHash::Sha1)
                            .toBase64();
                    // Without a limit Qt would keep pulling bytes into its own buffer even though
                    // nobody reads them, and the client's data would drain away. With it, the
                    // backlog stays on the client's side.
                    socket->setReadBufferSize(1024);
                    socket->write("HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                                  "Sec-WebSocket-Accept: "
                                  + accept + "\r\n\r\n");
                });
            }
        });
    }

    // A complete socket address, which a test passes in place of a token to send one call here and
    // the next to the ordinary service.
    QString address() const { return QStringLiteral("ws://127.0.0.1:%1/c").arg(server.serverPort()); }
};

// Gives the start a result: true is reached only if the opening didn't throw, so a caller can tell
// success from an error carried by the task.
QCoro::Task<bool> startAndSucceed(ElevenLabsVoice& voice)
{
    auto start = voice.start("tok", "", "", std::nullopt, "en", [](const VoiceEvent&) {});
    co_await std::move(start);
    co_return true;
}

// A fresh service, log and voice object for each test. `events` collects what the calls made
// through `startCall` report; tests with several calls keep a list for each.
struct ElevenLabsVoiceTest : ::testing::Test {
    std::shared_ptr<AudioLog> audio = std::make_shared<AudioLog>();
    StandInVoiceService service;
    std::unique_ptr<ElevenLabsVoice> voice;
    QList<VoiceEvent> events;

    void SetUp() override
    {
        // Each call of the factory makes a new audio object, but all of them write to the same
        // log, so its counters add up over the calls of a test.
        voice = std::make_unique<ElevenLabsVoice>([log = audio] { return std::make_unique<FakeAudio>(log); },
                                                  service.endpoint());
    }

    void TearDown() override
    {
        // The voice object goes first, while the service and the event list its callback appends
        // to are still alive. Draining afterwards lets the deliveries this leaves behind run
        // before the next test.
        voice.reset();
        test::drainEvents();
    }

    // The default token holds a space, `&`, `=`, `/` and `+`, characters that would change or
    // split a query string if they weren't escaped.
    void startCall(const QString& token = QStringLiteral("tok en&x=1/+"))
    {
        test::run(voice->start(token, "Be brief.", "Hey Sam, it's Ava. What's up?", QStringLiteral("voice-7"), "de",
                               [this](const VoiceEvent& event) { events.append(event); }));
        // A finished start doesn't mean the service has read the brief yet, so the helper waits
        // for it to arrive. This tells something only for the first call, as `received` is never
        // emptied.
        ASSERT_TRUE(test::waitUntil([&] { return !service.received.isEmpty(); }));
    }

    // Started and told it is up: the events hold the first, empty
    // transcript and the connection.
    void connectCall()
    {
        startCall();
        // The number in each format name becomes a sample rate: "pcm_16000" gives 16,000 for the
        // microphone and "pcm_22050" gives 22,050 for playback.
        service.say(JSON::object({{"type", "conversation_initiation_metadata"},
                                  {"conversation_initiation_metadata_event",
                                   JSON::object({{"conversation_id", "conv-77"},
                                                 {"user_input_audio_format", "pcm_16000"},
                                                 {"agent_output_audio_format", "pcm_22050"}})}}));
        ASSERT_TRUE(test::waitUntil([&] { return events.size() >= 2; }));
    }

    // A start whose events land in `into`.
    QCoro::Task<> startWith(ElevenLabsVoice& on, const QString& token, QList<VoiceEvent>& into)
    {
        // The callback holds a reference to `into`, so the list must stay alive for as long as the
        // conversation may report events.
        return on.start(token, "Be brief.", "Hi.", std::nullopt, "en",
                        [&into](const VoiceEvent& event) { into.append(event); });
    }

    static bool anyLine(const QList<VoiceEvent>& list)
    {
        return std::any_of(list.begin(), list.end(), [](const VoiceEvent& e) { return e.as<VoiceEvent::Line>(); });
    }

    bool waitForEvents(int count)
    {
        // `count` is the total in the list, not the number of new events; it starts again only
        // when a test clears the list.
        return test::waitUntil([&] { return events.size() >= count; });
    }
};

} // namespace

TEST_F(ElevenLabsVoiceTest, TheHandshakeCarriesTheCallsBrief)
{
    startCall();
    // The token travels only as the signature of the conversation address.
    EXPECT_EQ(service.requestUrl.path(), "/v1/convai/conversation");
    // The `&` and `=` inside the token would have started a second query item if left bare, so
    // getting the whole token back shows they were escaped.
    EXPECT_EQ(QUrlQuery(service.requestUrl).queryItemValue("conversation_signature", QUrl::FullyDecoded),
              "tok en&x=1/+");
    ASSERT_EQ(service.received.size(), 1);
    EXPECT_EQ(service.received.first(),
              JSON::object({{"type", "conversation_initiation_client_data"},
                            {"conversation_config_override",
                             JSON::object({{"agent", JSON::object({{"prompt", JSON::object({{"prompt", "Be brief."}})},
                                                                   {"first_message", "Hey Sam, it's Ava. What's up?"},
                                                                   {"language", "de"}})},
                                           {"tts", JSON::object({{"voice_id", "voice-7"}})}})}}));
    // Connected only once the service says so; the kept conversation's
    // (empty) message list at once.
    EXPECT_EQ(events, QList<VoiceEvent>{VoiceEvent{VoiceEvent::Transcript{}}});
}

TEST_F(ElevenLabsVoiceTest, TheServicesMessagesBecomeEvents)
{
    connectCall();
    // The kept conversation reports its message list at once, empty.
    EXPECT_EQ(events[0], VoiceEvent{VoiceEvent::Transcript{}});
    EXPECT_EQ(events[1], VoiceEvent{VoiceEvent::Connected{"conv-77"}});
    // The rates come from the metadata message, so the audio has been started by the time the
    // connection is reported.
    EXPECT_EQ(audio->rates, std::make_pair(16'000, 22'050));

    // The agent's voice: speaking while it plays, silent once it was heard.
    const QByteArray voicePCM = syntheticPCM(2205, 220, 22'050);
    // 2205 samples at 22,050 a second are a tenth of a second of sound. The bytes must come out of
    // Base64 unchanged in `played`.
    service.say(JSON::object(
        {{"type", "audio"}, {"audio_event", JSON::object({{"audio_base_64", QString::fromLatin1(voicePCM.toBase64())},
                                                          {"event_id", 1}})}}));
    ASSERT_TRUE(waitForEvents(3));
    EXPECT_EQ(events[2], VoiceEvent{VoiceEvent::AgentSpeaking{true}});
    ASSERT_EQ(audio->played, QList<QByteArray>{voicePCM});
    // The fake never finishes playing by itself. This call says that the last sample was heard,
    // and that, not the end of the incoming data, ends the speaking state.
    audio->idle();
    ASSERT_TRUE(waitForEvents(4));
    EXPECT_EQ(events[3], VoiceEvent{VoiceEvent::AgentSpeaking{false}});

    service.say(JSON::object({{"type", "user_transcript"},
                              {"user_transcription_event", JSON::object({{"user_transcript", "Move it to Friday"}})}}));
    service.say(JSON::object({{"type", "agent_response"},
                              {"agent_response_event", JSON::object({{"agent_response", "Done, it's Friday at two"}})}}));
    // A correction replaces the agent's last text in place: the list keeps its two lines, and the
    // second becomes "Done".
    service.say(JSON::object({{"type", "agent_response_correction"},
                              {"agent_response_correction_event",
                               JSON::object({{"original_agent_response", "Done, it's Friday at two"},
                                             {"corrected_agent_response", "Done"}})}}));
    service.say(JSON::object({{"type", "vad_score"}, {"vad_score_event", JSON::object({{"vad_score", 0.82}})}}));
    service.say(JSON::object({{"type", "internal_tentative_agent_response"}})); // not for the engine
    service.say(JSON::object({{"type", "client_tool_call"},
                              {"client_tool_call", JSON::object({{"tool_name", "send_task"},
                                                                 {"tool_call_id", "call-1"},
                                                                 {"parameters", JSON::object({{"task", "Book it"}})}})}}));
    service.say(JSON::object({{"type", "error"}, {"error_event", JSON::object({{"message", "Quota reached."}})}}));
    // Four events were there before and the batch adds six: three transcripts, the activity, the
    // tool call and the error. The tentative response adds none, and the indexes below rely on
    // that.
    ASSERT_TRUE(waitForEvents(10));
    // Every change of the list reports it whole; never a single line.
    EXPECT_EQ(events[4], (VoiceEvent{VoiceEvent::Transcript{{{true, "Move it to Friday"}}}}));
    EXPECT_EQ(events[5], (VoiceEvent{VoiceEvent::Transcript{{{true, "Move it to Friday"},
                                                              {false, "Done, it's Friday at two"}}}}));
    EXPECT_EQ(events[6], (VoiceEvent{VoiceEvent::Transcript{{{true, "Move it to Friday"}, {false, "Done"}}}}));
    EXPECT_EQ(events[7], VoiceEvent{VoiceEvent::Activity{0.82}});
    EXPECT_EQ(events[8], (VoiceEvent{VoiceEvent::Tool{"send_task", "call-1", JSON::object({{"task", "Book it"}})}}));
    EXPECT_EQ(events[9], VoiceEvent{VoiceEvent::Failed{"Quota reached."}});

    // An interruption cuts the agent's voice.
    service.say(JSON::object(
        {{"type", "audio"}, {"audio_event", JSON::object({{"audio_base_64", QString::fromLatin1(voicePCM.toBase64())}})}}));
    // The audio just before makes the agent speak again as event 11, so the interruption's silence
    // is event 12. `idle` isn't called this time: the silence has to come from the interruption
    // itself.
    service.say(JSON::object({{"type", "interruption"}, {"interruption_event", JSON::object({{"event_id", 2}})}}));
    ASSERT_TRUE(waitForEvents(12));
    EXPECT_EQ(events.last(), VoiceEvent{VoiceEvent::AgentSpeaking{false}});
    // One clear in the whole call, so playback that ended normally earlier didn't clear anything.
    EXPECT_EQ(audio->clears, 1);
    EXPECT_FALSE(anyLine(events));
}

TEST_F(ElevenLabsVoiceTest, AToolCallCarriesItsParametersOrAnEmptyObject)
{
    connectCall();
    // Pairs of the parameters as sent and as reported. Text is parsed as JSON, so "7" becomes the
    // number 7; text that doesn't parse, and null, become an empty object, so the receiver gets a
    // value in each case.
    const std::pair<JSON, JSON> cases[] = {
        {JSON::object({{"when", "Friday"}}), JSON::object({{"when", "Friday"}})},
        {JSON(QStringLiteral("{\"when\": 5}")), JSON::object({{"when", 5}})}, // a text holding JSON
        {JSON(QStringLiteral("7")), JSON(7)},                                 // a fragment
        {JSON(QStringLiteral("not json {")), JSON(JSON::Object())},
        {JSON(), JSON(JSON::Object())},
    };
    for (const auto& [given, expected] : cases) {
        // Cleared for each case, so that index 0 is the event of this case and not an older one.
        events.clear();
        service.say(JSON::object({{"type", "client_tool_call"},
                                  {"client_tool_call", JSON::object({{"tool_name", "send_task"},
                                                                     {"tool_call_id", "c"},
                                                                     {"parameters", given}})}}));
        ASSERT_TRUE(waitForEvents(1));
        EXPECT_EQ(events[0], (VoiceEvent{VoiceEvent::Tool{"send_task", "c", expected}})) << given.encodedData().data();
    }
    events.clear();
    // Here the "parameters" key is missing altogether, which must give the same empty object as an
    // explicit null.
    service.say(JSON::object({{"type", "client_tool_call"},
                              {"client_tool_call", JSON::object({{"tool_name", "t"}, {"tool_call_id", "d"}})}}));
    ASSERT_TRUE(waitForEvents(1));
    EXPECT_EQ(events[0], (VoiceEvent{VoiceEvent::Tool{"t", "d", JSON(JSON::Object())}}));
}

TEST_F(ElevenLabsVoiceTest, TheClientsMessagesReachTheService)
{
    connectCall();
    const QByteArray mic = syntheticPCM(1600, 440, 16'000);
    audio->input(mic);
    // The reply repeats the event id, which ties it to its ping, and leaves out `ping_ms`.
    service.say(JSON::object({{"type", "ping"}, {"ping_event", JSON::object({{"event_id", 7}, {"ping_ms", 30}})}}));
    test::run(voice->sendToolResult("call-1", "Sent."));
    test::run(voice->sendUpdate("Your work came back: it is booked.", "(Your work just came back.)"));
    // Six messages: the brief, the microphone chunk, the pong, the tool result, the contextual
    // update and the user message.
    ASSERT_TRUE(test::waitUntil([&] { return service.received.size() >= 6; }));

    const QList<JSON>& got = service.received;
    // Index 0 is the brief. The chunk was handed over before anything else was sent, so it comes
    // next.
    EXPECT_EQ(got[1], JSON::object({{"user_audio_chunk", QString::fromLatin1(mic.toBase64())}}));
    EXPECT_EQ(service.of("pong"), QList<JSON>{JSON::object({{"type", "pong"}, {"event_id", 7}})});
    EXPECT_EQ(service.of("client_tool_result"), QList<JSON>{JSON::object({{"type", "client_tool_result"},
                                                                          {"tool_call_id", "call-1"},
                                                                          {"result", "Sent."},
                                                                          {"is_error", false}})});
    // The update as context first, then the message as the person's turn.
    const auto update = std::find(got.begin(), got.end(),
                                  JSON::object({{"type", "contextual_update"}, {"text", "Your work came back: it is booked."}}));
    // Both ends are checked before the iterator is read, since the message after the update might
    // not be there.
    ASSERT_NE(update, got.end());
    ASSERT_NE(update + 1, got.end());
    EXPECT_EQ(*(update + 1), JSON::object({{"type", "user_message"}, {"text", "(Your work just came back.)"}}));
    // The message sent for the person joins the transcript as theirs.
    ASSERT_TRUE(events.last().as<VoiceEvent::Transcript>());
    EXPECT_EQ(events.last().as<VoiceEvent::Transcript>()->lines.last(),
              (CallLine{true, "(Your work just came back.)"}));

    // Muted, the microphone's samples stay here.
    test::run(voice->setMuted(true));
    audio->input(mic);
    // This ping serves as a fence. Messages on one connection keep their order, so a chunk sent
    // despite the mute would arrive before the second pong.
    service.say(JSON::object({{"type", "ping"}, {"ping_event", JSON::object({{"event_id", 8}})}}));
    ASSERT_TRUE(test::waitUntil([&] { return service.of("pong").size() == 2; }));
    // The six from before and the second pong. A leaked chunk would make it eight.
    EXPECT_EQ(service.received.size(), 7);
}

// A mute belongs to its call: the next call's microphone is heard again,
// as the call's state (a fresh one, not muted) tells the views.
TEST_F(ElevenLabsVoiceTest, AMuteEndsWithItsCall)
{
    connectCall();
    test::run(voice->setMuted(true));
    const QByteArray mic = syntheticPCM(800, 440, 16'000);
    // Given to the first call while it is muted. The same samples are used again below, so one
    // expected message can be looked for on both connections.
    audio->input(mic);
    test::run(voice->end());

    QList<VoiceEvent> second;
    test::run(startWith(*voice, "second", second));
    ASSERT_TRUE(test::waitUntil([&] { return service.signedWith("second") && !service.signedWith("second")->received.isEmpty(); }));
    // Goes to the second call's connection, because `say` writes to the newest one.
    service.say(JSON::object({{"type", "conversation_initiation_metadata"},
                              {"conversation_initiation_metadata_event",
                               JSON::object({{"conversation_id", "conv-78"},
                                             {"user_input_audio_format", "pcm_16000"},
                                             {"agent_output_audio_format", "pcm_22050"}})}}));
    ASSERT_TRUE(test::waitUntil([&] { return second.size() >= 2; }));
    // The second start has replaced the callback in the log, so these samples enter the new call.
    audio->input(mic);
    const JSON chunk = JSON::object({{"user_audio_chunk", QString::fromLatin1(mic.toBase64())}});
    ASSERT_TRUE(test::waitUntil([&] { return service.signedWith("second")->received.contains(chunk); }));
    EXPECT_FALSE(service.signedWith("tok en&x=1/+")->received.contains(chunk)) << "the first call was muted";
}

TEST_F(ElevenLabsVoiceTest, ADropEndsTheConversationOnce)
{
    connectCall();
    // Cuts the connection without a closing handshake, as a lost network would.
    service.peer->abort();
    ASSERT_TRUE(test::waitUntil([&] { return events.last() == VoiceEvent{VoiceEvent::Ended{}}; }));
    // Gives a second Ended the chance to turn up before the count; checking at once could miss it.
    test::drainEvents();
    EXPECT_EQ(std::count(events.begin(), events.end(), VoiceEvent{VoiceEvent::Ended{}}), 1);
    EXPECT_GE(audio->stops, 1);

    // Without a conversation the other operations do nothing.
    test::run(voice->sendUpdate("a", "b"));
    test::run(voice->end());
}

TEST_F(ElevenLabsVoiceTest, EndingFromHereReportsNothingMore)
{
    connectCall();
    const int count = int(events.size());
    test::run(voice->end());
    // Waits until the service sees the connection close, so the closing has really run its course
    // before the events are counted again.
    ASSERT_TRUE(test::waitUntil([&] { return !service.peer || service.peer->state() != QAbstractSocket::ConnectedState; }));
    test::drainEvents();
    EXPECT_EQ(events.size(), count);
}

TEST_F(ElevenLabsVoiceTest, AnEndWhileTheStartWaitsEndsTheConversationOnArrival)
{
    service.server.pauseAccepting(); // the service holds its answer back
    QList<VoiceEvent> mine;
    // `launch` lets the start run on without waiting for it, so the test can act while the
    // handshake is unanswered.
    auto starting = test::launch(startWith(*voice, "first", mine));
    test::drainEvents();
    EXPECT_FALSE(starting->done);
    test::run(voice->end());
    service.server.resumeAccepting();

    ASSERT_TRUE(test::waitUntil([&] { return starting->done; }));
    // A start overtaken by an end isn't an error for its caller. It returns without a
    // conversation, so callers have to ask `hasConversation()`.
    EXPECT_FALSE(starting->error); // returns normally
    EXPECT_FALSE(voice->hasConversation());
    // The connection is made once accepting resumes, and is then dropped. Its Peer stays in the
    // list, which is how this can be checked.
    ASSERT_TRUE(test::waitUntil([&] { return !service.peers.isEmpty() && service.isGone(service.peers[0]); }));
    EXPECT_TRUE(service.received.isEmpty()); // never briefed
    EXPECT_TRUE(mine.isEmpty());

    // Nothing reaches the dropped conversation afterwards.
    test::run(voice->sendUpdate("u", "m"));
    test::drainEvents();
    EXPECT_TRUE(service.received.isEmpty());
}

TEST_F(ElevenLabsVoiceTest, ASecondStartWhileTheFirstWaitsKeepsOnlyTheSecond)
{
    service.server.pauseAccepting();
    QList<VoiceEvent> first, second;
    // Both handshakes wait together, so the second start overtakes the first before either has a
    // connection.
    auto one = test::launch(startWith(*voice, "first", first));
    auto two = test::launch(startWith(*voice, "second", second));
    test::drainEvents();
    service.server.resumeAccepting();
    ASSERT_TRUE(test::waitUntil([&] { return one->done && two->done; }));
    EXPECT_FALSE(one->error);
    EXPECT_FALSE(two->error);

    ASSERT_TRUE(test::waitUntil([&] { return service.peers.size() == 2; }));
    // Looked up by token, not by position, because the order in which the two connections are
    // accepted isn't what matters here.
    const auto dropped = service.signedWith("first");
    const auto kept = service.signedWith("second");
    ASSERT_TRUE(dropped && kept);
    ASSERT_TRUE(test::waitUntil([&] { return service.isGone(dropped); }));
    ASSERT_TRUE(test::waitUntil([&] { return kept->received.size() == 1; }));
    // The overtaken connection gets no brief, and its caller hears no event, not even the empty
    // transcript.
    EXPECT_TRUE(dropped->received.isEmpty());
    EXPECT_FALSE(service.isGone(kept));
    EXPECT_TRUE(voice->hasConversation());
    EXPECT_TRUE(first.isEmpty());
    EXPECT_EQ(second, QList<VoiceEvent>{VoiceEvent{VoiceEvent::Transcript{}}});
}

TEST_F(ElevenLabsVoiceTest, ANewStartReplacesARunningConversationOnceItsOwnIsUp)
{
    QList<VoiceEvent> first, second;
    test::run(startWith(*voice, "first", first));
    ASSERT_TRUE(test::waitUntil([&] { return service.peers.size() == 1; }));
    service.server.pauseAccepting();
    auto two = test::launch(startWith(*voice, "second", second));
    test::drainEvents();
    // The running one stays until the new one is up.
    EXPECT_FALSE(service.isGone(service.peers[0]));
    service.server.resumeAccepting();
    ASSERT_TRUE(test::waitUntil([&] { return two->done; }));
    EXPECT_FALSE(two->error);
    ASSERT_TRUE(test::waitUntil([&] { return service.isGone(service.signedWith("first")); }));
    EXPECT_TRUE(voice->hasConversation());
    // Shows where messages go after the switch: the second connection then holds two, its brief
    // and this result.
    test::run(voice->sendToolResult("t", "r"));
    ASSERT_TRUE(test::waitUntil([&] { return service.signedWith("second")->received.size() == 2; }));
}

TEST_F(ElevenLabsVoiceTest, AnEndOvertakenByANewStartLeavesTheNewConversationAlone)
{
    // Declared before the voice object that keeps a pointer to it, so the clock is destroyed after
    // its user.
    VirtualTime time;
    MuteVoiceService mute;
    ElevenLabsVoice timed([log = audio] { return std::make_unique<FakeAudio>(log); }, service.endpoint(), &time);
    QList<VoiceEvent> first, second;
    // The mute service's address takes the place of a token, so this call bypasses the endpoint
    // given to the constructor. The next start uses a plain token and reaches the ordinary
    // service.
    test::run(startWith(timed, mute.address(), first));
    ASSERT_TRUE(timed.hasConversation());

    // The stalled service holds the end until its bound.
    test::run(timed.sendUpdate(QString(24 * 1024 * 1024, u'.'), "m"));
    auto ending = test::launch(timed.end());
    test::drainEvents();
    EXPECT_FALSE(ending->done);
    test::run(startWith(timed, "second", second));
    // Lets the old end run into its bound only after the new conversation is up. An end that
    // cleared whatever conversation is current at that moment would take the new one with it.
    time.advance(ElevenLabsVoice::closeTimeout);
    ASSERT_TRUE(test::waitUntil([&] { return ending->done; }));
    EXPECT_TRUE(timed.hasConversation());

    test::run(timed.sendUpdate("Your work came back.", "Hi"));
    const auto kept = service.signedWith("second");
    ASSERT_TRUE(kept);
    // The brief, the contextual update and the user message.
    ASSERT_TRUE(test::waitUntil([&] { return kept->received.size() == 3; }));
    // The next transcript ends with the person's "Hi".
    ASSERT_TRUE(second.last().as<VoiceEvent::Transcript>());
    // One line in all: the context update isn't shown as something said, and the "m" from the
    // first call isn't carried over.
    EXPECT_EQ(second.last().as<VoiceEvent::Transcript>()->lines, (QList<CallLine>{{true, "Hi"}}));
}

TEST_F(ElevenLabsVoiceTest, TheLanguageAndTheVoiceOfTheBrief)
{
    // Codes are matched exactly. A region suffix, capitals, an empty text or an unknown code give
    // "en"; "pt-BR" is not shortened to "pt".
    for (const auto& [code, expected] : {std::pair{"pt", "pt"}, {"hr", "hr"}, {"pt-BR", "en"}, {"PT", "en"},
                                         {"", "en"}, {"xx", "en"}}) {
        EXPECT_EQ(ElevenLabsVoice::languageFor(code), expected) << code;
    }
    // No voice: no voice override at all, so the agent speaks with its own.
    test::run(voice->start("tok", "Be brief.", "Hi.", std::nullopt, "pt-BR", [](const VoiceEvent&) {}));
    ASSERT_TRUE(test::waitUntil([&] { return !service.received.isEmpty(); }));
    const JSON override = service.received.first().value(u"conversation_config_override").value_or(JSON());
    // The "tts" key itself must be missing; an empty object or a null voice id would fail here.
    EXPECT_EQ(override.find(u"tts"), nullptr);
    EXPECT_EQ(override.value(u"agent").value_or(JSON()).value(u"language"), JSON("en"));
}

TEST_F(ElevenLabsVoiceTest, WithoutAMicrophoneTheCallCannotStart)
{
    // Set after SetUp but before the start, which is when the voice object asks for it.
    audio->hasInput = false;
    try {
        test::run(voice->start("tok", "", "", std::nullopt, "en", [](const VoiceEvent&) {}));
        FAIL() << "started without a microphone";
    } catch (const Error& error) {
        EXPECT_TRUE(error.description().contains("microphone"));
    }
    EXPECT_TRUE(service.received.isEmpty());

    // This machine's own sound, when it has no microphone either.
    if (VoiceAudio::system()->hasInput())
        PELMAR_NEEDS("a machine without a microphone");
    // Built with an empty factory instead of the fake. The refusal must have its own exception
    // type, so callers can tell it from a failed connection.
    ElevenLabsVoice system({}, service.endpoint());
    EXPECT_THROW(test::run(system.start("tok", "", "", std::nullopt, "en", [](const VoiceEvent&) {})),
                 ElevenLabsVoice::MicrophoneRefused);
}

TEST_F(ElevenLabsVoiceTest, AFailedOpeningKeepsTheTokenOut)
{
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    // Read before closing, because a server that isn't listening reports port 0. After the close
    // the port refuses connections, which gives a quick, certain failure.
    const quint16 port = closed.serverPort();
    closed.close();
    ElevenLabsVoice nowhere([log = audio] { return std::make_unique<FakeAudio>(log); },
                            QUrl(QStringLiteral("ws://127.0.0.1:%1/c").arg(port)));
    try {
        test::run(nowhere.start("secret-token", "", "", std::nullopt, "en", [](const VoiceEvent&) {}));
        FAIL() << "opened a closed port";
    } catch (const Error& error) {
        EXPECT_TRUE(error.description().startsWith("Couldn't reach the voice service."));
        // The token is part of the address being opened, so an error text that quoted the address
        // would show the token as well. Hence both are checked.
        EXPECT_FALSE(error.description().contains("secret-token"));
        EXPECT_FALSE(error.description().contains("127.0.0.1"));
    }
}

TEST_F(ElevenLabsVoiceTest, AnOpeningThatHangsGivesUp)
{
    VirtualTime time;
    QTcpServer silent; // takes the connection, never answers the handshake
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    ElevenLabsVoice hanging([log = audio] { return std::make_unique<FakeAudio>(log); },
                            QUrl(QStringLiteral("ws://127.0.0.1:%1/c").arg(silent.serverPort())), &time);
    auto outcome = test::launch(startAndSucceed(hanging));
    // The connection has reached the server but is never taken from its queue, so the opening is
    // truly under way and waits for an upgrade answer.
    ASSERT_TRUE(test::waitUntil([&] { return silent.hasPendingConnections(); }));
    test::drainEvents();
    EXPECT_FALSE(outcome->done);
    // Virtual time passes the limit at once, so the test doesn't sit through the real timeout.
    time.advance(ElevenLabsVoice::openTimeout);
    ASSERT_TRUE(test::waitUntil([&] { return outcome->done; }));
    EXPECT_TRUE(outcome->error);
}

TEST(ElevenLabsVoiceAddress, TheTokensSocketForm)
{
    const QUrl endpoint("wss://voice.example/v1/convai/conversation");
    // A plain token is added to the endpoint's address as its signature; host and path stay as
    // they were.
    const auto plain = ElevenLabsVoice::socketURL("ab c&d=e+f/", endpoint);
    ASSERT_TRUE(plain.has_value());
    EXPECT_EQ(plain->toString(QUrl::RemoveQuery), "wss://voice.example/v1/convai/conversation");
    EXPECT_EQ(QUrlQuery(*plain).queryItemValue("conversation_signature", QUrl::FullyDecoded), "ab c&d=e+f/");
    // One item only: the `&` inside the token didn't split it into two.
    EXPECT_EQ(QUrlQuery(*plain).queryItems().size(), 1);

    // A token that is itself a wss address is used unchanged, with its own host and query, and the
    // endpoint plays no part.
    EXPECT_EQ(ElevenLabsVoice::socketURL("wss://other.example/c?sig=1", endpoint),
              QUrl("wss://other.example/c?sig=1"));
    // Unencrypted ws is accepted for the loopback address, which these tests depend on, and
    // refused for other hosts.
    EXPECT_EQ(ElevenLabsVoice::socketURL("ws://127.0.0.1:8080/c", endpoint), QUrl("ws://127.0.0.1:8080/c"));
    EXPECT_EQ(ElevenLabsVoice::socketURL("ws://example.com/x", endpoint), std::nullopt);
    // The endpoint is held to the same rule as an address in the token: ws to a remote host gives
    // no address, and neither does a scheme that isn't a WebSocket one.
    EXPECT_EQ(ElevenLabsVoice::socketURL("tok", QUrl("ws://voice.example/c")), std::nullopt);
    EXPECT_EQ(ElevenLabsVoice::socketURL("tok", QUrl("https://voice.example/c")), std::nullopt);
    // A token of nothing but spaces counts as no token, so no address is built from it.
    EXPECT_EQ(ElevenLabsVoice::socketURL("  ", endpoint), std::nullopt);
    EXPECT_EQ(ElevenLabsVoice::defaultEndpoint().scheme(), "wss");
}

} // namespace ElevenLabsVoiceTests
