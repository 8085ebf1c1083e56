// The samples module: QtMultimedia's player behind the avatar editor's
// voice samples, loaded on first use through HeavyModules.

#include "app/modules/SampleModule.h"

#include <QAudioOutput>
#include <QMediaPlayer>

namespace pelmar {

namespace {

class SystemSampleOutput final : public SampleOutput {
public:
    SystemSampleOutput()
    {
        m_player = std::make_unique<QMediaPlayer>();
        m_audio = std::make_unique<QAudioOutput>();
        m_player->setAudioOutput(m_audio.get());
    }

    ~SystemSampleOutput() override
    {
        QObject::disconnect(m_player.get(), nullptr, nullptr, nullptr);
        m_player->stop();
    }

    void play(const QUrl& url, std::function<void()> ended) override
    {
        auto once = std::make_shared<std::function<void()>>(std::move(ended));
        auto finish = [once] {
            if (*once) {
                auto call = std::move(*once);
                *once = nullptr;
                call();
            }
        };
        QObject::connect(m_player.get(), &QMediaPlayer::mediaStatusChanged, m_player.get(),
                         [finish](QMediaPlayer::MediaStatus status) {
                             if (status == QMediaPlayer::EndOfMedia)
                                 finish();
                         });
        m_player->setSource(url);
        m_player->play();
    }

private:
    std::unique_ptr<QMediaPlayer> m_player;
    std::unique_ptr<QAudioOutput> m_audio;
};

} // namespace

class SamplesPlugin final : public QObject, public SampleModule {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID PelmarSampleModule_iid)
    Q_INTERFACES(pelmar::SampleModule)

public:
    std::unique_ptr<SampleOutput> output() override { return std::make_unique<SystemSampleOutput>(); }
};

} // namespace pelmar

#include "SamplesPlugin.moc"
