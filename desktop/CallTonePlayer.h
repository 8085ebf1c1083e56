#pragma once

#include "core/voice/CallTonePlaying.h"

#include <QByteArray>

#include <functional>
#include <memory>

namespace pelmar {

class Sleeper;

// The application's call tones: one ringing player and one chime player,
// fed the synthesised tones. The sound is made on the thread that built the
// player, whichever thread asks. Without an audio device nothing sounds, but
// a ring still takes its time, so a call's ringing keeps its pace. A new
// ring stops the one before it first; the end chime is its own player, which
// neither a ring nor `stop` cuts short.
class CallTonePlayer final : public CallTonePlaying {
public:
    // Starts 16-bit mono PCM at a sample rate; what it answers keeps the
    // sound playing, and dropping it stops the sound. None when nothing can
    // play.
    using Play = std::function<std::shared_ptr<void>(const QByteArray& pcm, int sampleRate)>;

    // The sleeper times the rings; the system's when absent. `play` is the
    // audio module's (loaded with the first tone) when empty.
    explicit CallTonePlayer(Sleeper* sleeper = nullptr, Play play = {});
    ~CallTonePlayer() override;

    QCoro::Task<> ring(int count, CancelToken token = {}) override;
    void stop() override;
    void playEndTone() override;

    // Whether there is a device to play on.
    bool hasAudioDevice() const;

    struct Players;

private:
    Sleeper& m_sleeper;
    std::shared_ptr<Players> d;
};

} // namespace pelmar
