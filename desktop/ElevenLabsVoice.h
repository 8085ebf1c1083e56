#pragma once

#include "core/base/Error.h"
#include "core/voice/VoiceTransport.h"

#include <QUrl>

#include <chrono>

#include <functional>
#include <memory>
#include <optional>

namespace pelmar {

class Sleeper;
class VoiceAudio;

// The application's voice conversation: the voice service's conversational
// WebSocket protocol, with the system's microphone and speakers. It lives on
// the thread that made it and reports its events there. The call token
// goes to the service and nowhere else: no error text or address it gives
// out holds it.
//
// Every start takes the next session number and clears `endedEarly`; every
// end sets it. A start whose conversation comes up after an end, or after a
// newer start began, ends that conversation and returns normally; a start
// that is still current keeps its conversation and only then ends the one
// it replaces. An end whose wait a newer start overtook leaves the newer
// conversation alone. The spoken lines travel only as whole transcripts:
// the conversation's message list (the person's lines, the agent's replies
// with their corrections, and the messages sent for the person), reported
// on every change and once, possibly empty, when it is kept.
class ElevenLabsVoice final : public VoiceTransport {
public:
    // There is no microphone to use.
    class MicrophoneRefused : public Error {
    public:
        MicrophoneRefused();
    };

    using AudioMaker = std::function<std::unique_ptr<VoiceAudio>()>;

    // `endpoint` is the conversation address a plain token is signed onto
    // (the build's setting when empty); the sleeper times the opening.
    explicit ElevenLabsVoice(AudioMaker makeAudio = {}, QUrl endpoint = {}, Sleeper* sleeper = nullptr);
    ~ElevenLabsVoice() override;

    // The build's conversation address.
    static QUrl defaultEndpoint();
    // The socket address for a call token: a token that is itself a
    // WebSocket address is used as it is; any other is signed onto the
    // endpoint as its "conversation_signature". None when the address may
    // not carry a credential (anything but wss, or ws off this machine).
    static std::optional<QUrl> socketURL(const QString& token, const QUrl& endpoint = defaultEndpoint());

    // The voice service's language for a code: one of its 35 codes by exact
    // match, else "en".
    static QString languageFor(const QString& code);

    // How long opening the conversation may take, and how long an end
    // waits for the service to say goodbye.
    static constexpr std::chrono::seconds openTimeout{15};
    static constexpr std::chrono::seconds closeTimeout{2};

    QCoro::Task<> start(QString token, QString instructions, QString firstMessage, std::optional<QString> voiceId,
                        QString language, EventHandler onEvent) override;
    QCoro::Task<> setMuted(bool muted) override;
    QCoro::Task<> sendUpdate(QString update, QString message) override;
    QCoro::Task<> sendToolResult(QString toolCallId, QString result) override;
    QCoro::Task<> end() override;

    class Conversation;
    struct State;

    // Whether a conversation is kept now, and the session count: for tests.
    bool hasConversation() const;
    qint64 session() const;

private:
    AudioMaker m_makeAudio;
    QUrl m_endpoint;
    Sleeper& m_sleeper;
    // Shared with the operations under way, so one that resumes after the
    // transport went finds its fields still there.
    std::shared_ptr<State> m_state;
};

} // namespace pelmar
