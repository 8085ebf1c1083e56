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

    // How long opening the conversation may take.
    static constexpr std::chrono::seconds openTimeout{15};

    QCoro::Task<> start(QString token, QString instructions, QString firstMessage, std::optional<QString> voiceId,
                        QString language, EventHandler onEvent) override;
    QCoro::Task<> setMuted(bool muted) override;
    QCoro::Task<> sendUpdate(QString update, QString message) override;
    QCoro::Task<> sendToolResult(QString toolCallId, QString result) override;
    QCoro::Task<> end() override;

    class Conversation;

private:
    AudioMaker m_makeAudio;
    QUrl m_endpoint;
    Sleeper& m_sleeper;
    std::shared_ptr<Conversation> m_conversation;
    bool m_muted = false;
};

} // namespace pelmar
