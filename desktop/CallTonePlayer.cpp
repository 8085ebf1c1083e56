#include "desktop/CallTonePlayer.h"

#include "core/base/Clock.h"
#include "core/base/ThreadContext.h"
#include "core/voice/CallTones.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QBuffer>
#include <QMediaDevices>
#include <QPointer>

#include <chrono>
#include <mutex>

namespace pelmar {

namespace {

// The PCM part of a tone's WAV file.
constexpr qsizetype wavHeader = 44;

// One tone playing: a sink reading from its buffer until the buffer ends.
struct Playing {
    std::unique_ptr<QBuffer> buffer;
    std::unique_ptr<QAudioSink> sink;

    ~Playing()
    {
        if (sink)
            sink->stop();
    }
};

} // namespace

struct CallTonePlayer::Players {
    std::mutex lock;
    QPointer<QObject> home;
    bool hasDevice = false;
    std::shared_ptr<Playing> ringing;
    std::shared_ptr<Playing> chime;

    // Starts a tone on the home thread; answers what plays it, or none
    // without a device.
    std::shared_ptr<Playing> play(const QByteArray& wav)
    {
        if (!hasDevice)
            return nullptr;
        const QAudioDevice device = QMediaDevices::defaultAudioOutput();
        if (device.isNull())
            return nullptr;
        QAudioFormat format;
        format.setSampleFormat(QAudioFormat::Int16);
        format.setChannelCount(1);
        format.setSampleRate(CallTones::sampleRate);
        auto playing = std::make_shared<Playing>();
        playing->buffer = std::make_unique<QBuffer>();
        playing->buffer->setData(wav.mid(wavHeader));
        playing->buffer->open(QIODevice::ReadOnly);
        playing->sink = std::make_unique<QAudioSink>(device, format);
        playing->sink->start(playing->buffer.get());
        return playing;
    }
};

CallTonePlayer::CallTonePlayer(Sleeper* sleeper)
    : m_sleeper(sleeper ? *sleeper : Sleeper::system()), d(std::make_shared<Players>())
{
    d->home = currentThreadContext();
    d->hasDevice = !QMediaDevices::defaultAudioOutput().isNull();
}

CallTonePlayer::~CallTonePlayer()
{
    stop();
}

bool CallTonePlayer::hasAudioDevice() const
{
    return d->hasDevice;
}

QCoro::Task<> CallTonePlayer::ring(int count, CancelToken token)
{
    const QByteArray wav = CallTones::ringWAV(count, CallTones::ringVolume);
    callFor(d->home.data(), [players = d, wav] {
        auto playing = players->play(wav);
        std::shared_ptr<Playing> replaced;
        {
            std::lock_guard lock(players->lock);
            replaced = std::exchange(players->ringing, playing);
        }
    });
    auto wait = m_sleeper.sleep(std::chrono::milliseconds(1200 * std::max(count, 0)), token);
    co_await std::move(wait);
}

void CallTonePlayer::stop()
{
    callFor(d->home.data(), [players = d] {
        std::shared_ptr<Playing> stopped;
        std::lock_guard lock(players->lock);
        stopped = std::exchange(players->ringing, nullptr);
    });
}

void CallTonePlayer::playEndTone()
{
    const QByteArray wav = CallTones::endToneWAV(CallTones::endVolume);
    callFor(d->home.data(), [players = d, wav] {
        auto playing = players->play(wav);
        std::shared_ptr<Playing> replaced;
        std::lock_guard lock(players->lock);
        replaced = std::exchange(players->chime, playing);
    });
}

} // namespace pelmar
