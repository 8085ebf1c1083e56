// Dictation's recorder over QtMultimedia. Kept out of every header:
// QtMultimedia brings QtGui along.

#include "desktop/audio/SystemRecorder.h"

#include "desktop/AudioRecorder.h"
#include "desktop/PcmConvert.h"
#include "desktop/audio/PcmFormat.h"

#include <QAudioDevice>
#include <QAudioInput>
#include <QAudioSource>
#include <QIODevice>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QMediaFormat>
#include <QMediaRecorder>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <cmath>

namespace pelmar {

namespace {

class SystemRecorder final : public AudioRecorder {
public:
    ~SystemRecorder() override
    {
        if (m_meter)
            m_meter->stop();
        if (m_recorder && m_recorder->recorderState() != QMediaRecorder::StoppedState)
            m_recorder->stop();
    }

    bool hasInput() const override { return !QMediaDevices::defaultAudioInput().isNull(); }

    bool record(const QString& path) override
    {
        const QAudioDevice device = QMediaDevices::defaultAudioInput();
        if (device.isNull())
            return false;
        m_input = std::make_unique<QAudioInput>(device);
        m_recorder = std::make_unique<QMediaRecorder>();
        m_session.setAudioInput(m_input.get());
        m_session.setRecorder(m_recorder.get());
        QMediaFormat format(QMediaFormat::MPEG4);
        format.setAudioCodec(QMediaFormat::AudioCodec::AAC);
        m_recorder->setMediaFormat(format);
        m_recorder->setQuality(QMediaRecorder::HighQuality);
        m_recorder->setAudioSampleRate(44'100);
        m_recorder->setAudioChannelCount(1);
        m_recorder->setOutputLocation(QUrl::fromLocalFile(path));
        m_recorder->record();
        if (m_recorder->error() != QMediaRecorder::NoError)
            return false;
        // The level comes from a second reader of the same microphone.
        QAudioFormat pcm = device.preferredFormat();
        m_format = pcmFormatOf(pcm);
        m_meter = std::make_unique<QAudioSource>(device, pcm);
        m_meterDevice = m_meter->start();
        return true;
    }

    double averagePower() override
    {
        if (!m_meterDevice)
            return -160;
        const QByteArray data = m_meterDevice->readAll();
        if (data.isEmpty())
            return -160;
        const QByteArray mono = PcmConvert::toMono16(data, m_format, m_format.rate);
        const auto* samples = reinterpret_cast<const qint16*>(mono.constData());
        const qsizetype n = mono.size() / 2;
        if (n == 0)
            return -160;
        double sum = 0;
        for (qsizetype i = 0; i < n; ++i) {
            const double v = samples[i] / 32768.0;
            sum += v * v;
        }
        const double rms = std::sqrt(sum / double(n));
        return rms > 0 ? std::max(-160.0, 20 * std::log10(rms)) : -160.0;
    }

    void stop(std::function<void()> finished) override
    {
        if (m_meter)
            m_meter->stop();
        m_meterDevice = nullptr;
        if (!m_recorder || m_recorder->recorderState() == QMediaRecorder::StoppedState) {
            if (finished)
                finished();
            return;
        }
        // The file is complete once the recorder says it stopped; a recorder
        // that never says so is given up on after three seconds.
        auto done = std::make_shared<std::function<void()>>(std::move(finished));
        auto* timer = new QTimer(m_recorder.get());
        timer->setSingleShot(true);
        const auto finish = [done] {
            if (*done) {
                auto call = std::move(*done);
                *done = nullptr;
                call();
            }
        };
        QObject::connect(m_recorder.get(), &QMediaRecorder::recorderStateChanged, timer,
                         [finish](QMediaRecorder::RecorderState state) {
                             if (state == QMediaRecorder::StoppedState)
                                 finish();
                         });
        QObject::connect(m_recorder.get(), &QMediaRecorder::errorOccurred, timer, [finish] { finish(); });
        QObject::connect(timer, &QTimer::timeout, timer, finish);
        timer->start(3000);
        m_recorder->stop();
    }

private:
    QMediaCaptureSession m_session;
    std::unique_ptr<QAudioInput> m_input;
    std::unique_ptr<QMediaRecorder> m_recorder;
    std::unique_ptr<QAudioSource> m_meter;
    QIODevice* m_meterDevice = nullptr;
    PcmConvert::Format m_format;
};

} // namespace

std::unique_ptr<AudioRecorder> makeSystemRecorder()
{
    return std::make_unique<SystemRecorder>();
}

} // namespace pelmar
