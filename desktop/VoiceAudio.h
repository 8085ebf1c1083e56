#pragma once

#include <QByteArray>

#include <functional>
#include <memory>

namespace pelmar {

// The sound of a voice conversation: the microphone's samples going out and
// the agent's voice coming in, both as 16-bit little-endian mono PCM at the
// rates the voice service asks for. The system's one sits on QtMultimedia,
// in the audio module; tests feed synthetic samples. Used on one thread, the conversation's.
class VoiceAudio {
public:
    // Captured microphone samples, at the input rate.
    using OnInput = std::function<void(const QByteArray& pcm)>;
    // Everything given to `play` has been heard.
    using OnPlaybackIdle = std::function<void()>;

    virtual ~VoiceAudio() = default;

    // Whether there is a microphone to capture from.
    virtual bool hasInput() const = 0;
    // Starts capturing at `inputRate` and playing at `outputRate`.
    virtual void start(int inputRate, int outputRate, OnInput onInput, OnPlaybackIdle onIdle) = 0;
    // Queues the agent's voice for playing.
    virtual void play(const QByteArray& pcm) = 0;
    // Drops whatever is queued and not yet heard.
    virtual void clearPlayback() = 0;
    virtual void stop() = 0;

    // The system's microphone and speakers, from the audio module; none
    // when the module is not there.
    static std::unique_ptr<VoiceAudio> system();
};

} // namespace pelmar
