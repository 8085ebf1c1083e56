// The audio module: everything that touches QtMultimedia, loaded on first
// use through HeavyModules.

#include "desktop/AudioModule.h"
#include "desktop/VoiceAudio.h"
#include "desktop/AudioRecorder.h"
#include "desktop/audio/SystemRecorder.h"
#include "desktop/audio/SystemVoiceAudio.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QBuffer>
#include <QMediaDevices>
#include <QObject>

namespace pelmar {

namespace {

// One sound playing: a sink reading from its buffer until the buffer ends.
struct AudioPluginPlaying {
    QBuffer buffer;
    std::unique_ptr<QAudioSink> sink;

    ~AudioPluginPlaying()
    {
        if (sink)
            sink->stop();
    }
};

} // namespace

class AudioPlugin final : public QObject, public AudioModule {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID PelmarAudioModule_iid)
    Q_INTERFACES(pelmar::AudioModule)

public:
    bool hasOutput() const override { return !QMediaDevices::defaultAudioOutput().isNull(); }

    std::shared_ptr<void> playOnce(const QByteArray& pcm, int sampleRate) override
    {
        const QAudioDevice device = QMediaDevices::defaultAudioOutput();
        if (device.isNull())
            return nullptr;
        QAudioFormat format;
        format.setSampleFormat(QAudioFormat::Int16);
        format.setChannelCount(1);
        format.setSampleRate(sampleRate);
        auto playing = std::make_shared<AudioPluginPlaying>();
        playing->buffer.setData(pcm);
        playing->buffer.open(QIODevice::ReadOnly);
        playing->sink = std::make_unique<QAudioSink>(device, format);
        playing->sink->start(&playing->buffer);
        return playing;
    }

    std::unique_ptr<VoiceAudio> voiceAudio() override { return makeSystemVoiceAudio(); }
    std::unique_ptr<AudioRecorder> recorder() override { return makeSystemRecorder(); }
};

} // namespace pelmar

#include "AudioPlugin.moc"
