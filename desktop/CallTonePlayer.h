#pragma once

#include "core/voice/CallTonePlaying.h"

#include <memory>

namespace pelmar {

class Sleeper;

// The application's call tones: one ringing player and one chime player,
// fed the synthesised tones. The sound is made on the thread that built the
// player, whichever thread asks. Without an audio device nothing sounds, but
// a ring still takes its time, so a call's ringing keeps its pace.
class CallTonePlayer final : public CallTonePlaying {
public:
    // The sleeper times the rings; the system's when absent.
    explicit CallTonePlayer(Sleeper* sleeper = nullptr);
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
