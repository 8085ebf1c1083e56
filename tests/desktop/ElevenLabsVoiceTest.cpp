#include "desktop/ElevenLabsVoice.h"

#include "core/base/Clock.h"
#include "core/wire/JSON.h"
#include "desktop/VoiceAudio.h"
#include "support/EventLoop.h"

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
    bool hasInput = true;
    std::optional<std::pair<int, int>> rates;
    QList<QByteArray> played;
    int clears = 0;
    int stops = 0;
    VoiceAudio::OnInput input;
    VoiceAudio::OnPlaybackIdle idle;
};

class FakeAudio final : public VoiceAudio {
public:
    explicit FakeAudio(std::shared_ptr<AudioLog> log) : m_log(std::move(log)) {}
    bool hasInput() const override { return m_log->hasInput; }
    void start(int inputRate, int outputRate, OnInput onInput, OnPlaybackIdle onIdle) override
    {
        m_log->rates = {inputRate, outputRate};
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
    QByteArray pcm(samples * 2, Qt::Uninitialized);
    for (int i = 0; i < samples; ++i) {
        const auto value = qint16(std::lround(std::sin(2 * M_PI * frequency * i / rate) * 12'000));
        qToLittleEndian(value, pcm.data() + i * 2);
    }
    return pcm;
}

// The voice service, on this machine's loopback address.
struct StandInVoiceService {
    QWebSocketServer server{QStringLiteral("voice"), QWebSocketServer::NonSecureMode};
    QPointer<QWebSocket> peer;
    QUrl requestUrl;
    QList<JSON> received;

    StandInVoiceService()
    {
        EXPECT_TRUE(server.listen(QHostAddress::LocalHost, 0));
        QObject::connect(&server, &QWebSocketServer::newConnection, &server, [this] {
            peer = server.nextPendingConnection();
            // The caller owns a pending connection: the server's end goes
            // with the server.
            peer->setParent(&server);
            requestUrl = peer->requestUrl();
            QObject::connect(peer, &QWebSocket::textMessageReceived, peer,
                             [this](const QString& text) { received.append(JSON::parseText(text)); });
        });
    }

    // The server hands its connections over: they are ours to delete.
    ~StandInVoiceService() { delete peer; }

    QUrl endpoint() const
    {
        return QUrl(QStringLiteral("ws://127.0.0.1:%1/v1/convai/conversation").arg(server.serverPort()));
    }

    void say(const JSON& message) { peer->sendTextMessage(QString::fromUtf8(message.encodedData())); }

    // The messages of a type the client sent.
    QList<JSON> of(const QString& type) const
    {
        QList<JSON> found;
        for (const JSON& message : received) {
            if (message.value(u"type") == JSON(type))
                found.append(message);
        }
        return found;
    }
};

QCoro::Task<bool> startAndSucceed(ElevenLabsVoice& voice)
{
    auto start = voice.start("tok", "", "", std::nullopt, "en", [](const VoiceEvent&) {});
    co_await std::move(start);
    co_return true;
}

struct ElevenLabsVoiceTest : ::testing::Test {
    std::shared_ptr<AudioLog> audio = std::make_shared<AudioLog>();
    StandInVoiceService service;
    std::unique_ptr<ElevenLabsVoice> voice;
    QList<VoiceEvent> events;

    void SetUp() override
    {
        voice = std::make_unique<ElevenLabsVoice>([log = audio] { return std::make_unique<FakeAudio>(log); },
                                                  service.endpoint());
    }

    void TearDown() override
    {
        voice.reset();
        test::drainEvents();
    }

    void startCall(const QString& token = QStringLiteral("tok en&x=1/+"))
    {
        test::run(voice->start(token, "Be brief.", "Hey Sam, it's Ava. What's up?", QStringLiteral("voice-7"), "de",
                               [this](const VoiceEvent& event) { events.append(event); }));
        ASSERT_TRUE(test::waitUntil([&] { return !service.received.isEmpty(); }));
    }

    void connectCall()
    {
        startCall();
        service.say(JSON::object({{"type", "conversation_initiation_metadata"},
                                  {"conversation_initiation_metadata_event",
                                   JSON::object({{"conversation_id", "conv-77"},
                                                 {"user_input_audio_format", "pcm_16000"},
                                                 {"agent_output_audio_format", "pcm_22050"}})}}));
        ASSERT_TRUE(test::waitUntil([&] { return !events.isEmpty(); }));
    }

    bool waitForEvents(int count)
    {
        return test::waitUntil([&] { return events.size() >= count; });
    }
};

} // namespace

TEST_F(ElevenLabsVoiceTest, TheHandshakeCarriesTheCallsBrief)
{
    startCall();
    // The token travels only as the signature of the conversation address.
    EXPECT_EQ(service.requestUrl.path(), "/v1/convai/conversation");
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
    EXPECT_TRUE(events.isEmpty()); // connected only once the service says so
}

TEST_F(ElevenLabsVoiceTest, TheServicesMessagesBecomeEvents)
{
    connectCall();
    EXPECT_EQ(events.first(), VoiceEvent{VoiceEvent::Connected{"conv-77"}});
    EXPECT_EQ(audio->rates, std::make_pair(16'000, 22'050));

    // The agent's voice: speaking while it plays, silent once it was heard.
    const QByteArray voicePCM = syntheticPCM(2205, 220, 22'050);
    service.say(JSON::object(
        {{"type", "audio"}, {"audio_event", JSON::object({{"audio_base_64", QString::fromLatin1(voicePCM.toBase64())},
                                                          {"event_id", 1}})}}));
    ASSERT_TRUE(waitForEvents(2));
    EXPECT_EQ(events[1], VoiceEvent{VoiceEvent::AgentSpeaking{true}});
    ASSERT_EQ(audio->played, QList<QByteArray>{voicePCM});
    audio->idle();
    ASSERT_TRUE(waitForEvents(3));
    EXPECT_EQ(events[2], VoiceEvent{VoiceEvent::AgentSpeaking{false}});

    service.say(JSON::object({{"type", "user_transcript"},
                              {"user_transcription_event", JSON::object({{"user_transcript", "Move it to Friday"}})}}));
    service.say(JSON::object({{"type", "agent_response"},
                              {"agent_response_event", JSON::object({{"agent_response", "Done, it's Friday at two"}})}}));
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
    ASSERT_TRUE(waitForEvents(9));
    EXPECT_EQ(events[3], (VoiceEvent{VoiceEvent::Line{true, "Move it to Friday"}}));
    EXPECT_EQ(events[4], (VoiceEvent{VoiceEvent::Line{false, "Done, it's Friday at two"}}));
    EXPECT_EQ(events[5], (VoiceEvent{VoiceEvent::Transcript{{{true, "Move it to Friday"}, {false, "Done"}}}}));
    EXPECT_EQ(events[6], VoiceEvent{VoiceEvent::Activity{0.82}});
    EXPECT_EQ(events[7], (VoiceEvent{VoiceEvent::Tool{"send_task", "call-1", JSON::object({{"task", "Book it"}})}}));
    EXPECT_EQ(events[8], VoiceEvent{VoiceEvent::Failed{"Quota reached."}});

    // An interruption cuts the agent's voice.
    service.say(JSON::object(
        {{"type", "audio"}, {"audio_event", JSON::object({{"audio_base_64", QString::fromLatin1(voicePCM.toBase64())}})}}));
    service.say(JSON::object({{"type", "interruption"}, {"interruption_event", JSON::object({{"event_id", 2}})}}));
    ASSERT_TRUE(waitForEvents(11));
    EXPECT_EQ(events.last(), VoiceEvent{VoiceEvent::AgentSpeaking{false}});
    EXPECT_EQ(audio->clears, 1);
}

TEST_F(ElevenLabsVoiceTest, TheClientsMessagesReachTheService)
{
    connectCall();
    const QByteArray mic = syntheticPCM(1600, 440, 16'000);
    audio->input(mic);
    service.say(JSON::object({{"type", "ping"}, {"ping_event", JSON::object({{"event_id", 7}, {"ping_ms", 30}})}}));
    test::run(voice->sendToolResult("call-1", "Sent."));
    test::run(voice->sendUpdate("Your work came back: it is booked.", "(Your work just came back.)"));
    ASSERT_TRUE(test::waitUntil([&] { return service.received.size() >= 6; }));

    const QList<JSON>& got = service.received;
    EXPECT_EQ(got[1], JSON::object({{"user_audio_chunk", QString::fromLatin1(mic.toBase64())}}));
    EXPECT_EQ(service.of("pong"), QList<JSON>{JSON::object({{"type", "pong"}, {"event_id", 7}})});
    EXPECT_EQ(service.of("client_tool_result"), QList<JSON>{JSON::object({{"type", "client_tool_result"},
                                                                          {"tool_call_id", "call-1"},
                                                                          {"result", "Sent."},
                                                                          {"is_error", false}})});
    // The update as context first, then the message as the person's turn.
    const auto update = std::find(got.begin(), got.end(),
                                  JSON::object({{"type", "contextual_update"}, {"text", "Your work came back: it is booked."}}));
    ASSERT_NE(update, got.end());
    ASSERT_NE(update + 1, got.end());
    EXPECT_EQ(*(update + 1), JSON::object({{"type", "user_message"}, {"text", "(Your work just came back.)"}}));

    // Muted, the microphone's samples stay here.
    test::run(voice->setMuted(true));
    audio->input(mic);
    service.say(JSON::object({{"type", "ping"}, {"ping_event", JSON::object({{"event_id", 8}})}}));
    ASSERT_TRUE(test::waitUntil([&] { return service.of("pong").size() == 2; }));
    EXPECT_EQ(service.received.size(), 7);
}

TEST_F(ElevenLabsVoiceTest, ADropEndsTheConversationOnce)
{
    connectCall();
    service.peer->abort();
    ASSERT_TRUE(test::waitUntil([&] { return events.last() == VoiceEvent{VoiceEvent::Ended{}}; }));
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
    ASSERT_TRUE(test::waitUntil([&] { return !service.peer || service.peer->state() != QAbstractSocket::ConnectedState; }));
    test::drainEvents();
    EXPECT_EQ(events.size(), count);
}

TEST_F(ElevenLabsVoiceTest, WithoutAMicrophoneTheCallCannotStart)
{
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
        GTEST_SKIP() << "this machine has a microphone";
    ElevenLabsVoice system({}, service.endpoint());
    EXPECT_THROW(test::run(system.start("tok", "", "", std::nullopt, "en", [](const VoiceEvent&) {})),
                 ElevenLabsVoice::MicrophoneRefused);
}

TEST_F(ElevenLabsVoiceTest, AFailedOpeningKeepsTheTokenOut)
{
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const quint16 port = closed.serverPort();
    closed.close();
    ElevenLabsVoice nowhere([log = audio] { return std::make_unique<FakeAudio>(log); },
                            QUrl(QStringLiteral("ws://127.0.0.1:%1/c").arg(port)));
    try {
        test::run(nowhere.start("secret-token", "", "", std::nullopt, "en", [](const VoiceEvent&) {}));
        FAIL() << "opened a closed port";
    } catch (const Error& error) {
        EXPECT_TRUE(error.description().startsWith("Couldn't reach the voice service."));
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
    ASSERT_TRUE(test::waitUntil([&] { return silent.hasPendingConnections(); }));
    test::drainEvents();
    EXPECT_FALSE(outcome->done);
    time.advance(ElevenLabsVoice::openTimeout);
    ASSERT_TRUE(test::waitUntil([&] { return outcome->done; }));
    EXPECT_TRUE(outcome->error);
}

TEST(ElevenLabsVoiceAddress, TheTokensSocketForm)
{
    const QUrl endpoint("wss://voice.example/v1/convai/conversation");
    const auto plain = ElevenLabsVoice::socketURL("ab c&d=e+f/", endpoint);
    ASSERT_TRUE(plain.has_value());
    EXPECT_EQ(plain->toString(QUrl::RemoveQuery), "wss://voice.example/v1/convai/conversation");
    EXPECT_EQ(QUrlQuery(*plain).queryItemValue("conversation_signature", QUrl::FullyDecoded), "ab c&d=e+f/");
    EXPECT_EQ(QUrlQuery(*plain).queryItems().size(), 1);

    EXPECT_EQ(ElevenLabsVoice::socketURL("wss://other.example/c?sig=1", endpoint),
              QUrl("wss://other.example/c?sig=1"));
    EXPECT_EQ(ElevenLabsVoice::socketURL("ws://127.0.0.1:8080/c", endpoint), QUrl("ws://127.0.0.1:8080/c"));
    EXPECT_EQ(ElevenLabsVoice::socketURL("ws://example.com/x", endpoint), std::nullopt);
    EXPECT_EQ(ElevenLabsVoice::socketURL("tok", QUrl("ws://voice.example/c")), std::nullopt);
    EXPECT_EQ(ElevenLabsVoice::socketURL("tok", QUrl("https://voice.example/c")), std::nullopt);
    EXPECT_EQ(ElevenLabsVoice::socketURL("  ", endpoint), std::nullopt);
    EXPECT_EQ(ElevenLabsVoice::defaultEndpoint().scheme(), "wss");
}

} // namespace ElevenLabsVoiceTests
