// The system's microphone and speakers for a voice conversation, over
// QtMultimedia. Kept out of every header: QtMultimedia brings QtGui along.

#include "desktop/audio/SystemVoiceAudio.h"

#include "desktop/PcmConvert.h"
#include "desktop/audio/PcmFormat.h"
#include "desktop/VoiceAudio.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QAudioSource>
#include <QMediaDevices>
#include <QPointer>
#include <QTimer>

namespace pelmar {

namespace {

// The voice service's form when the device takes it, else the device's own.
QAudioFormat chooseFormat(const QAudioDevice& device, int rate)
{
    QAudioFormat wanted;
    wanted.setSampleFormat(QAudioFormat::Int16);
    wanted.setChannelCount(1);
    wanted.setSampleRate(rate);
    return device.isFormatSupported(wanted) ? wanted : device.preferredFormat();
}

class SystemVoiceAudio final : public VoiceAudio {
public:
    ~SystemVoiceAudio() override { stop(); }

    bool hasInput() const override { return !QMediaDevices::defaultAudioInput().isNull(); }

    void start(int inputRate, int outputRate, OnInput onInput, OnPlaybackIdle onIdle) override
    {
        stop();
        m_inputRate = inputRate;
        m_outputRate = outputRate;
        m_onIdle = std::move(onIdle);

        const QAudioDevice input = QMediaDevices::defaultAudioInput();
        if (!input.isNull()) {
            const QAudioFormat format = chooseFormat(input, inputRate);
            m_source = std::make_unique<QAudioSource>(input, format);
            QIODevice* capture = m_source->start();
            if (capture) {
                const PcmConvert::Format from = pcmFormatOf(format);
                QObject::connect(capture, &QIODevice::readyRead, capture,
                                 [capture, from, inputRate, onInput = std::move(onInput)] {
                                     const QByteArray data = capture->readAll();
                                     if (!data.isEmpty())
                                         onInput(PcmConvert::toMono16(data, from, inputRate));
                                 });
            }
        }

        const QAudioDevice output = QMediaDevices::defaultAudioOutput();
        if (!output.isNull()) {
            const QAudioFormat format = chooseFormat(output, outputRate);
            m_outputFormat = pcmFormatOf(format);
            m_sink = std::make_unique<QAudioSink>(output, format);
            m_playback = m_sink->start();
            QObject::connect(m_sink.get(), &QAudioSink::stateChanged, m_sink.get(), [this](QAudio::State state) {
                if (state == QAudio::IdleState && m_pending.isEmpty() && m_onIdle)
                    m_onIdle();
            });
            m_pump.setInterval(10);
            QObject::connect(&m_pump, &QTimer::timeout, &m_pump, [this] { pump(); });
        }
    }

    void play(const QByteArray& pcm) override
    {
        if (!m_sink || !m_playback) {
            // Nowhere to play: heard at once.
            if (m_onIdle)
                m_onIdle();
            return;
        }
        m_pending += PcmConvert::fromMono16(pcm, m_outputRate, m_outputFormat);
        pump();
    }

    void clearPlayback() override
    {
        m_pending.clear();
        m_pump.stop();
        if (m_sink) {
            m_sink->stop();
            m_playback = m_sink->start();
        }
    }

    void stop() override
    {
        m_pump.stop();
        m_pending.clear();
        if (m_source)
            m_source->stop();
        if (m_sink)
            m_sink->stop();
        m_source.reset();
        m_sink.reset();
        m_playback = nullptr;
    }

private:
    void pump()
    {
        if (!m_sink || !m_playback)
            return;
        const qsizetype free = m_sink->bytesFree();
        if (free > 0 && !m_pending.isEmpty()) {
            const qint64 written = m_playback->write(m_pending.constData(), std::min<qsizetype>(free, m_pending.size()));
            if (written > 0)
                m_pending.remove(0, written);
        }
        if (m_pending.isEmpty())
            m_pump.stop();
        else if (!m_pump.isActive())
            m_pump.start();
    }

    int m_inputRate = 16'000;
    int m_outputRate = 16'000;
    OnPlaybackIdle m_onIdle;
    std::unique_ptr<QAudioSource> m_source;
    std::unique_ptr<QAudioSink> m_sink;
    QPointer<QIODevice> m_playback;
    PcmConvert::Format m_outputFormat;
    QByteArray m_pending;
    QTimer m_pump;
};

} // namespace

std::unique_ptr<VoiceAudio> makeSystemVoiceAudio()
{
    return std::make_unique<SystemVoiceAudio>();
}

} // namespace pelmar
