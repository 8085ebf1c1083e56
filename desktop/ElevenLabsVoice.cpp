/*
 * Runs spoken conversations with a voice service over a WebSocket carrying JSON messages, with
 * sound in and out as base64 PCM. A start opens a socket, waits for it under a time limit, then
 * keeps the conversation in a shared state and sends the handshake; sound begins only when the
 * service's metadata names the sample rates. Incoming messages become playback, transcript lines
 * or events for the handler given to the start. Starts and ends can overlap while they wait, so a
 * session number and an early-end flag decide after each wait which conversation may stay. An end
 * asked for here is quiet; one from the service is reported.
 */
#include "desktop/ElevenLabsVoice.h"

#include "core/base/Channel.h"
#include "core/base/Clock.h"
#include "core/common/L10n.h"
#include "core/wire/JSONRead.h"
#include "core/wire/TransportPolicy.h"
#include "desktop/VoiceAudio.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QUrlQuery>
#include <QWebSocket>

#ifndef PELMAR_VOICE_ENDPOINT
// A build may define its own address beforehand. It has to be a plain string literal, because
// `defaultEndpoint` passes it to QStringLiteral.
#define PELMAR_VOICE_ENDPOINT "wss://api.elevenlabs.io/v1/convai/conversation"
#endif

namespace pelmar {

namespace {

constexpr int defaultRate = 16'000;
// How long a closing socket may take to say goodbye.
constexpr std::chrono::seconds closeBound{2};

// "pcm_16000" gives 16000; anything else the service's default.
int rateOf(const std::optional<QString>& format)
{
    // The digits after the four characters of "pcm_" are the rate, taken from 8000 to 48000
    // inclusive. "pcm_24000" gives 24000, while "pcm_96000" and "pcm_x" both fall back to 16000.
    if (format && format->startsWith(u"pcm_")) {
        bool ok = false;
        const int rate = format->mid(4).toInt(&ok);
        if (ok && rate >= 8'000 && rate <= 48'000)
            return rate;
    }
    return defaultRate;
}

// The message of an error the service reports, wherever it puts it.
QString errorMessage(const JSON& message)
{
    // The nested error objects are tried before the message itself, so their more specific text
    // wins over a text at the top level. The result is empty when no place has one.
    for (const JSON* place : {JSONRead::object(message, u"error_event"), JSONRead::object(message, u"error"),
                              static_cast<const JSON*>(&message)}) {
        if (!place)
            continue;
        for (QStringView key : {u"message", u"reason", u"error"}) {
            if (auto text = JSONRead::text(*place, key))
                return *text;
        }
    }
    return {};
}

// A tool call's parameters: the value the service gave, a text read as
// the JSON it holds (fragments allowed); the empty object when they are
// missing or unreadable.
JSON toolParameters(const JSON* given)
{
    if (!given || given->isNull())
        return JSON(JSON::Object());
    // The result need not be an object: the text "5" is read as the number 5, and a value that is
    // not text passes through as it came. Whoever handles the tool has to check its shape.
    if (const QString* text = given->stringPtr()) {
        if (std::optional<JSON> parsed = JSON::tryParseText(*text))
            return *parsed;
        return JSON(JSON::Object());
    }
    return *given;
}

// The voice service's languages, by their codes.
const QSet<QString>& voiceLanguages()
{
    static const QSet<QString> codes{
        QStringLiteral("en"), QStringLiteral("ja"), QStringLiteral("zh"), QStringLiteral("de"), QStringLiteral("hi"),
        QStringLiteral("fr"), QStringLiteral("ko"), QStringLiteral("pt"), QStringLiteral("it"), QStringLiteral("es"),
        QStringLiteral("id"), QStringLiteral("nl"), QStringLiteral("tr"), QStringLiteral("pl"), QStringLiteral("sv"),
        QStringLiteral("bg"), QStringLiteral("ro"), QStringLiteral("ar"), QStringLiteral("cs"), QStringLiteral("el"),
        QStringLiteral("fi"), QStringLiteral("ms"), QStringLiteral("da"), QStringLiteral("ta"), QStringLiteral("tl"),
        QStringLiteral("uk"), QStringLiteral("ru"), QStringLiteral("hu"), QStringLiteral("no"), QStringLiteral("vi"),
        QStringLiteral("lv"), QStringLiteral("lt"), QStringLiteral("sl"), QStringLiteral("sk"), QStringLiteral("hr")};
    return codes;
}

} // namespace

ElevenLabsVoice::MicrophoneRefused::MicrophoneRefused() : Error(L10n::string("Pelmar can't use the microphone.")) {}

// One conversation: its socket, its sound and what it has told the engine.
class ElevenLabsVoice::Conversation : public QObject, public std::enable_shared_from_this<Conversation> {
public:
    Conversation(std::unique_ptr<VoiceAudio> audio, VoiceTransport::EventHandler onEvent, QString token, QUrl url)
        : m_audio(std::move(audio)), m_onEvent(std::move(onEvent)), m_token(std::move(token)), m_url(std::move(url))
    {
    }

    ~Conversation() override
    {
        // Wakes a `closeAndWait` that still waits on its own copy of this channel; the signal
        // handlers that would otherwise close it are cut off two lines below.
        m_gone.close();
        m_audio->stop();
        // Closing the socket further down can emit signals, and they must not reach an object that
        // is being destroyed.
        m_socket->disconnect(this);
        // The socket outlives the conversation just long enough to close
        // properly, and not a moment more than its bound.
        QWebSocket* socket = m_socket;
        if (socket->state() == QAbstractSocket::UnconnectedState) {
            socket->deleteLater();
            return;
        }
        QObject::connect(socket, &QWebSocket::disconnected, socket, &QObject::deleteLater);
        // The socket is the timer's context, so the timer dies with it if the goodbye comes first.
        // A second `deleteLater` after the abort does no harm.
        QTimer::singleShot(closeBound, socket, [socket] {
            socket->abort();
            socket->deleteLater();
        });
        socket->close();
    }

    // Opens the socket; answers whether it opened, and otherwise why not.
    QCoro::Task<std::optional<QString>> open(Sleeper& sleeper)
    {
        // Carries one answer that matters: nothing for an opened socket, a text for a failure.
        // `open` receives once, so an error's text sent first wins over the empty text that a
        // following disconnection sends.
        Channel<std::optional<QString>> outcome = m_opened;
        QObject::connect(m_socket, &QWebSocket::connected, this, [this] {
            m_isOpen = true;
            m_opened.send(std::nullopt);
        });
        QObject::connect(m_socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this, [this] {
            const QString message = scrubbed(m_socket->errorString());
            // The same signal means two things: before the opening it answers the waiting `open`,
            // afterwards it is an event. A failure reported here does not finish the conversation;
            // the disconnection does, through `finish`.
            if (!m_isOpen)
                m_opened.send(message);
            else
                report({VoiceEvent::Failed{message}});
        });
        QObject::connect(m_socket, &QWebSocket::disconnected, this, [this] {
            if (!m_isOpen) {
                m_gone.close();
                m_opened.send(QString());
                return;
            }
            finish();
        });
        QObject::connect(m_socket, &QWebSocket::textMessageReceived, this,
                         [this](const QString& text) { receive(text); });
        m_socket->open(m_url);

        // The opening has a time limit of its own; the socket gives up with it.
        CancelToken timer;
        // The lambda captures nothing and takes parameters instead: they are kept with the
        // coroutine, while captures would go with the temporary lambda at the end of this
        // statement. The task is not awaited, so it runs beside the wait below. The sleeper is
        // only referenced and has to outlive it.
        [](QPointer<QWebSocket> socket, Sleeper& sleeper, CancelToken timer) -> QCoro::Task<> {
            try {
                auto wait = sleeper.sleep(ElevenLabsVoice::openTimeout, timer);
                co_await std::move(wait);
            } catch (const CancelledError&) {
                co_return;
            }
            if (socket)
                socket->abort();
        }(m_socket, sleeper, timer);
        auto wait = outcome.receive();
        const auto result = co_await std::move(wait);
        // Without this the watcher would wake at the time limit and abort a socket that had opened
        // well.
        timer.cancel();
        // A channel that closed without a value counts as a failure with no reason to show, not as
        // an opening.
        if (!result)
            co_return QString();
        auto copy = *result;
        co_return copy;
    }

    void handshake(const QString& instructions, const QString& firstMessage, const QString& language,
                   const std::optional<QString>& voiceId)
    {
        JSON::Object override{
            {"agent", JSON::object({{"prompt", JSON::object({{"prompt", instructions}})},
                                    {"first_message", firstMessage},
                                    {"language", ElevenLabsVoice::languageFor(language)}})}};
        // The voice is left out altogether when none is chosen, so the message then overrides only
        // the agent's prompt, first message and language.
        if (voiceId)
            override.insert("tts", JSON::object({{"voice_id", *voiceId}}));
        send(JSON::object({{"type", "conversation_initiation_client_data"},
                           {"conversation_config_override", JSON(std::move(override))}}));
    }

    void send(const JSON& message)
    {
        // Messages before the opening or after the end are dropped silently, not queued. The
        // handshake therefore has to wait until `open` has succeeded.
        if (m_isOpen && !m_finished)
            m_socket->sendTextMessage(QString::fromUtf8(message.encodedData()));
    }

    void setMuted(bool muted) { m_muted = muted; }

    // The conversation is kept: from now on its message list reaches the
    // engine, starting with the list as it is.
    void attach()
    {
        // Lines that arrived earlier were gathered without being reported, so the list goes out at
        // once, even when it is empty.
        m_attached = true;
        reportTranscript();
    }

    // A message sent for the person joins the message list as theirs.
    void sendUserMessage(const QString& text)
    {
        if (!m_isOpen || m_finished || m_closing)
            return;
        send(JSON::object({{"type", "user_message"}, {"text", text}}));
        m_lines.append({true, text});
        reportTranscript();
    }

    // Closes the conversation; the engine asked for it, so nothing more is
    // reported.
    void close()
    {
        // The flag is set before the socket closes, so the disconnection that follows runs
        // `finish` without reporting an end. Later calls do nothing.
        if (std::exchange(m_closing, true))
            return;
        m_audio->stop();
        m_socket->close();
    }

    // Closes the conversation and waits until the service said goodbye,
    // or the bound passed (then the socket is cut).
    static QCoro::Task<> closeAndWait(std::shared_ptr<Conversation> self, Sleeper& sleeper)
    {
        // The channel and the socket are taken out first, because the conversation may be
        // destroyed during the wait, for instance when a newer start replaces it.
        Channel<bool> gone = self->m_gone;
        QPointer<QWebSocket> socket = self->m_socket;
        // With the socket already down there is no goodbye to wait for. `close` is still called,
        // to stop the sound and silence further events.
        if (gone.isClosed() || !socket || socket->state() == QAbstractSocket::UnconnectedState) {
            self->close();
            co_return;
        }
        self->close();
        // Gives up this function's share, so the wait does not keep the conversation alive. Its
        // destructor closes the channel, which also ends the wait.
        self.reset();
        CancelToken timer;
        [](QPointer<QWebSocket> socket, Sleeper& sleeper, CancelToken timer) -> QCoro::Task<> {
            try {
                auto wait = sleeper.sleep(ElevenLabsVoice::closeTimeout, timer);
                co_await std::move(wait);
            } catch (const CancelledError&) {
                co_return;
            }
            if (socket)
                socket->abort();
        }(socket, sleeper, timer);
        auto waiting = gone.receive();
        co_await std::move(waiting);
        timer.cancel();
    }

private:
    void report(const VoiceEvent& event)
    {
        if (!m_finished && !m_closing && m_onEvent)
            m_onEvent(event);
    }

    void finish()
    {
        // Setting the flag first makes the end final: `send` and `report` do nothing from here on.
        // That is why the ended event below goes straight to the handler and not through `report`.
        if (std::exchange(m_finished, true))
            return;
        m_gone.close();
        m_audio->stop();
        if (!m_closing && m_onEvent)
            m_onEvent({VoiceEvent::Ended{}});
    }

    // A text that may echo the address keeps the call token out.
    QString scrubbed(QString text) const
    {
        // The whole address comes before the bare token. Were the token replaced first, the
        // address would no longer match and the rest of it would stay in the text.
        for (const QString& secret : {m_url.toString(QUrl::FullyEncoded), m_url.toString(), m_token,
                                      QString::fromLatin1(QUrl::toPercentEncoding(m_token))}) {
            // Replacing an empty text would insert the ellipsis throughout the message.
            if (!secret.isEmpty())
                text.replace(secret, QStringLiteral("…"));
        }
        return text;
    }

    void receive(const QString& text)
    {
        // Text that is not a JSON object is ignored, and so is an object whose type matches none
        // of the branches below.
        const std::optional<JSON> parsed = JSON::tryParseText(text);
        if (!parsed || !parsed->objectPtr())
            return;
        const JSON& message = *parsed;
        const QString type = JSONRead::stringOr(message, u"type");
        if (type == u"conversation_initiation_metadata") {
            const JSON& event = JSONRead::at(message, u"conversation_initiation_metadata_event");
            // The rates are known only now, so neither microphone nor playback runs before this
            // message. Sound is started before the engine hears that it is connected.
            startAudio(rateOf(JSONRead::text(event, u"user_input_audio_format")),
                       rateOf(JSONRead::text(event, u"agent_output_audio_format")));
            report({VoiceEvent::Connected{JSONRead::text(event, u"conversation_id")}});
        } else if (type == u"audio") {
            const QString* data = JSONRead::textPtr(JSONRead::at(message, u"audio_event"), u"audio_base_64");
            if (!data)
                return;
            const auto decoded = QByteArray::fromBase64Encoding(data->toLatin1());
            if (!decoded || decoded.decoded.isEmpty())
                return;
            // The exchange reports speaking once per stretch of sound: of five chunks in a row
            // only the first sends the event. `stoppedSpeaking` resets it, after an interruption
            // or when the sound calls back.
            if (!std::exchange(m_speaking, true))
                report({VoiceEvent::AgentSpeaking{true}});
            m_audio->play(decoded.decoded);
        } else if (type == u"interruption") {
            m_audio->clearPlayback();
            stoppedSpeaking();
        } else if (type == u"user_transcript") {
            if (auto line = JSONRead::text(JSONRead::at(message, u"user_transcription_event"), u"user_transcript"))
                addLine(true, *line);
        } else if (type == u"agent_response") {
            if (auto line = JSONRead::text(JSONRead::at(message, u"agent_response_event"), u"agent_response"))
                addLine(false, *line);
        } else if (type == u"agent_response_correction") {
            const JSON& event = JSONRead::at(message, u"agent_response_correction_event");
            const auto original = JSONRead::text(event, u"original_agent_response");
            const auto corrected = JSONRead::string(event, u"corrected_agent_response");
            if (!original || !corrected)
                return;
            for (qsizetype i = m_lines.size() - 1; i >= 0; --i) {
                if (!m_lines[i].fromPerson && m_lines[i].text == *original) {
                    m_lines[i].text = *corrected;
                    reportTranscript();
                    break;
                }
            }
        } else if (type == u"vad_score") {
            if (auto score = JSONRead::number(JSONRead::at(message, u"vad_score_event"), u"vad_score"))
                report({VoiceEvent::Activity{*score}});
        } else if (type == u"client_tool_call") {
            const JSON& call = JSONRead::at(message, u"client_tool_call");
            const auto name = JSONRead::text(call, u"tool_name");
            const auto id = JSONRead::text(call, u"tool_call_id");
            // Without both a name and an id the call is dropped, since `sendToolResult` answers by
            // that id.
            if (!name || !id)
                return;
            report({VoiceEvent::Tool{*name, *id, toolParameters(JSONRead::member(call, u"parameters"))}});
        } else if (type == u"ping") {
            JSON::Object pong{{"type", "pong"}};
            // The id goes back exactly as it came, whatever its JSON type, and is left out when
            // the ping had none.
            if (const JSON* id = JSONRead::member(JSONRead::at(message, u"ping_event"), u"event_id"))
                pong.insert("event_id", *id);
            send(JSON(std::move(pong)));
        } else if (type == u"error") {
            report({VoiceEvent::Failed{scrubbed(errorMessage(message))}});
        }
    }

    void addLine(bool fromPerson, const QString& text)
    {
        m_lines.append({fromPerson, text});
        reportTranscript();
    }

    // The whole message list, once the conversation is kept.
    void reportTranscript()
    {
        // The full list is sent on each change, so the engine replaces its copy and a corrected
        // line needs no event of its own.
        if (m_attached)
            report({VoiceEvent::Transcript{m_lines}});
    }

    void stoppedSpeaking()
    {
        if (std::exchange(m_speaking, false))
            report({VoiceEvent::AgentSpeaking{false}});
    }

    void startAudio(int inputRate, int outputRate)
    {
        // The conversation owns the sound, and the sound gets these callbacks. A strong pointer in
        // them could form a cycle that keeps both alive. `weak_from_this` also requires the
        // conversation to be held by a shared pointer, as `start` does.
        const std::weak_ptr<Conversation> weak = weak_from_this();
        m_audio->start(
            inputRate, outputRate,
            [weak](const QByteArray& pcm) {
                auto self = weak.lock();
                // Muting drops the chunks here; the microphone itself is not stopped.
                if (self && !self->m_muted && !pcm.isEmpty())
                    self->send(JSON::object({{"user_audio_chunk", QString::fromLatin1(pcm.toBase64())}}));
            },
            [weak] {
                if (auto self = weak.lock())
                    self->stoppedSpeaking();
            });
    }

    std::unique_ptr<VoiceAudio> m_audio;
    VoiceTransport::EventHandler m_onEvent;
    const QString m_token;
    const QUrl m_url;
    // Has no parent, because it outlives the conversation while it closes; the destructor arranges
    // its deletion.
    QWebSocket* const m_socket = new QWebSocket;
    Channel<std::optional<QString>> m_opened;
    // Closed once the socket is gone.
    Channel<bool> m_gone;
    QList<CallLine> m_lines;
    bool m_attached = false;
    bool m_isOpen = false;
    bool m_finished = false;
    bool m_closing = false;
    bool m_speaking = false;
    bool m_muted = false;
};

// Shared with the coroutines of `start` and `end`, which may resume after the voice object is
// gone. `session` counts starts, including those that fail, so it tells whether a newer one has
// begun.
struct ElevenLabsVoice::State {
    std::shared_ptr<Conversation> conversation;
    bool endedEarly = false;
    qint64 session = 0;
};

// An empty endpoint means the default and a null sleeper the system's. A given sleeper is not
// owned and has to outlive this object and its waits.
ElevenLabsVoice::ElevenLabsVoice(AudioMaker makeAudio, QUrl endpoint, Sleeper* sleeper)
    : m_makeAudio(std::move(makeAudio)),
      m_endpoint(endpoint.isEmpty() ? defaultEndpoint() : std::move(endpoint)),
      m_sleeper(sleeper ? *sleeper : Sleeper::system()),
      m_state(std::make_shared<State>())
{
}

ElevenLabsVoice::~ElevenLabsVoice()
{
    if (auto conversation = std::exchange(m_state->conversation, nullptr))
        conversation->close();
}

QUrl ElevenLabsVoice::defaultEndpoint()
{
    return QUrl(QStringLiteral(PELMAR_VOICE_ENDPOINT));
}

QString ElevenLabsVoice::languageFor(const QString& code)
{
    // The match is exact and case-sensitive: "de" stays "de", while "de-AT" and "DE" both become
    // "en".
    return voiceLanguages().contains(code) ? code : QStringLiteral("en");
}

bool ElevenLabsVoice::hasConversation() const
{
    return m_state->conversation != nullptr;
}

qint64 ElevenLabsVoice::session() const
{
    return m_state->session;
}

std::optional<QUrl> ElevenLabsVoice::socketURL(const QString& token, const QUrl& endpoint)
{
    const QString trimmed = token.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    // The token may itself be a complete WebSocket address, which is then used unchanged and the
    // endpoint ignored. Any other text becomes a query parameter of the endpoint, so "a&b" is sent
    // as "a%26b".
    const QUrl given(trimmed, QUrl::StrictMode);
    const QString scheme = given.scheme().toLower();
    QUrl url;
    if (given.isValid() && (scheme == u"wss" || scheme == u"ws")) {
        url = given;
    } else {
        url = endpoint;
        QUrlQuery query(url);
        // Fully encoded, so no character of the token can end the value or
        // start another parameter.
        query.addQueryItem(QStringLiteral("conversation_signature"),
                           QString::fromLatin1(QUrl::toPercentEncoding(trimmed)));
        url.setQuery(query.query(QUrl::FullyEncoded), QUrl::StrictMode);
    }
    // Both kinds of address pass the same checks, since the endpoint can be configured too. One
    // with an https scheme, for example, gets no further than the scheme test below.
    if (!url.isValid() || url.host().isEmpty() || !TransportPolicy::mayCarryCredentials(url))
        return std::nullopt;
    const QString final = url.scheme().toLower();
    if (final != u"wss" && final != u"ws")
        return std::nullopt;
    return url;
}

QCoro::Task<> ElevenLabsVoice::start(QString token, QString instructions, QString firstMessage,
                                     std::optional<QString> voiceId, QString language, EventHandler onEvent)
{
    const std::shared_ptr<State> state = m_state;
    state->endedEarly = false;
    // Raised before anything can fail, so even a start that is then refused makes an older one
    // still waiting give up. A conversation already kept stays until a new one has opened.
    const qint64 mine = ++state->session;

    std::unique_ptr<VoiceAudio> audio = m_makeAudio ? m_makeAudio() : VoiceAudio::system();
    // Checked before any connection is made, so without an input the service is never contacted.
    if (!audio || !audio->hasInput())
        throw MicrophoneRefused();
    const std::optional<QUrl> url = socketURL(token, m_endpoint);
    if (!url)
        throw Error(L10n::string("The voice service's address isn't a secure one."));

    auto conversation = std::make_shared<Conversation>(std::move(audio), std::move(onEvent), token, *url);
    auto opening = conversation->open(m_sleeper);
    const std::optional<QString> failure = co_await std::move(opening);
    if (failure) {
        QString text = L10n::string("Couldn't reach the voice service.");
        if (!failure->isEmpty())
            text += u' ' + *failure;
        throw Error(text);
    }
    // An end, or a newer start, came while this one waited: its
    // conversation is not wanted.
    if (state->endedEarly || state->session != mine) {
        conversation->close();
        co_return;
    }
    // The old conversation is closed only once the new one is open, and without an ended event to
    // its handler.
    if (auto replaced = std::exchange(state->conversation, conversation))
        replaced->close();
    conversation->handshake(instructions, firstMessage, language, voiceId);
    conversation->attach();
}

QCoro::Task<> ElevenLabsVoice::setMuted(bool muted)
{
    // Applies only to the kept conversation. Each new one begins unmuted, and a mute set while it
    // is still opening is not carried over.
    if (m_state->conversation)
        m_state->conversation->setMuted(muted);
    co_return;
}

QCoro::Task<> ElevenLabsVoice::sendUpdate(QString update, QString message)
{
    // The context goes ahead of the message, so the service has it when it answers. Only the
    // message joins the transcript.
    if (m_state->conversation)
        m_state->conversation->send(JSON::object({{"type", "contextual_update"}, {"text", update}}));
    if (m_state->conversation)
        m_state->conversation->sendUserMessage(message);
    co_return;
}

QCoro::Task<> ElevenLabsVoice::sendToolResult(QString toolCallId, QString result)
{
    if (m_state->conversation) {
        m_state->conversation->send(JSON::object(
            {{"type", "client_tool_result"}, {"tool_call_id", toolCallId}, {"result", result}, {"is_error", false}}));
    }
    co_return;
}

QCoro::Task<> ElevenLabsVoice::end()
{
    const std::shared_ptr<State> state = m_state;
    // Set even when nothing is kept yet, so that a start still opening its socket discards it
    // afterwards.
    state->endedEarly = true;
    const qint64 kept = state->session;
    if (std::shared_ptr<Conversation> conversation = state->conversation) {
        auto closing = Conversation::closeAndWait(std::move(conversation), m_sleeper);
        co_await std::move(closing);
    }
    // A start that began meanwhile owns whatever is kept now.
    if (state->session == kept)
        state->conversation.reset();
}

} // namespace pelmar
