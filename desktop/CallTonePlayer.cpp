#include "desktop/CallTonePlayer.h"

#include "core/base/Clock.h"
#include "core/base/ThreadContext.h"
#include "core/voice/CallTones.h"
#include "desktop/AudioModule.h"

#include <QPointer>

#include <chrono>
#include <mutex>

namespace pelmar {

namespace {

// The PCM part of a tone's WAV file.
constexpr qsizetype wavHeader = 44;

} // namespace

struct CallTonePlayer::Players {
    std::mutex lock;
    QPointer<QObject> home;
    Play custom;
    // What plays each tone until it ends or is replaced.
    std::shared_ptr<void> ringing;
    std::shared_ptr<void> chime;

    // Starts a tone on the home thread; answers what plays it, or none
    // without a device. The audio module loads with the first tone.
    std::shared_ptr<void> play(const QByteArray& wav) const
    {
        if (custom)
            return custom(wav.mid(wavHeader), CallTones::sampleRate);
        AudioModule* audio = AudioModule::shared();
        if (!audio)
            return nullptr;
        return audio->playOnce(wav.mid(wavHeader), CallTones::sampleRate);
    }
};

CallTonePlayer::CallTonePlayer(Sleeper* sleeper, Play play)
    : m_sleeper(sleeper ? *sleeper : Sleeper::system()), d(std::make_shared<Players>())
{
    d->home = currentThreadContext();
    d->custom = std::move(play);
}

CallTonePlayer::~CallTonePlayer()
{
    stop();
}

bool CallTonePlayer::hasAudioDevice() const
{
    AudioModule* audio = AudioModule::shared();
    return audio && audio->hasOutput();
}

QCoro::Task<> CallTonePlayer::ring(int count, CancelToken token)
{
    const QByteArray wav = CallTones::ringWAV(count, CallTones::ringVolume);
    callFor(d->home.data(), [players = d, wav] {
        // The ring before stops before this one starts.
        std::shared_ptr<void> replaced;
        {
            std::lock_guard lock(players->lock);
            replaced = std::exchange(players->ringing, nullptr);
        }
        replaced.reset();
        auto playing = players->play(wav);
        std::lock_guard lock(players->lock);
        players->ringing = std::move(playing);
    });
    auto wait = m_sleeper.sleep(std::chrono::milliseconds(1200 * std::max(count, 0)), token);
    co_await std::move(wait);
}

void CallTonePlayer::stop()
{
    callFor(d->home.data(), [players = d] {
        std::shared_ptr<void> stopped;
        std::lock_guard lock(players->lock);
        stopped = std::exchange(players->ringing, nullptr);
    });
}

void CallTonePlayer::playEndTone()
{
    const QByteArray wav = CallTones::endToneWAV(CallTones::endVolume);
    callFor(d->home.data(), [players = d, wav] {
        auto playing = players->play(wav);
        std::shared_ptr<void> replaced;
        std::lock_guard lock(players->lock);
        replaced = std::exchange(players->chime, playing);
    });
}

} // namespace pelmar
