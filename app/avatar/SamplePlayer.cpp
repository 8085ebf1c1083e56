#include "app/avatar/private/SamplePlayer.h"

#include "desktop/HeavyModules.h"

#include <QPointer>

namespace pelmar {

SampleModule* SampleModule::shared()
{
    static SampleModule* module = qobject_cast<SampleModule*>(HeavyModules::load(QStringLiteral("samples")));
    return module;
}

SamplePlayer::SamplePlayer(OutputMaker maker, QObject* parent) : QObject(parent), m_maker(std::move(maker))
{
    if (!m_maker) {
        m_maker = []() -> std::unique_ptr<SampleOutput> {
            SampleModule* module = SampleModule::shared();
            return module ? module->output() : nullptr;
        };
    }
}

SamplePlayer::~SamplePlayer()
{
    m_output.reset();
}

void SamplePlayer::play(const QUrl& url, const QString& voiceId)
{
    stop();
    const int serial = ++m_serial;
    m_output = m_maker();
    m_playing = voiceId;
    Q_EMIT playingChanged();
    if (!m_output)
        return;
    QPointer<SamplePlayer> self(this);
    m_output->play(url, [self, serial] {
        // Delivered on the GUI thread; a player already gone, or a sample
        // already replaced, is left alone.
        QMetaObject::invokeMethod(
            self.data(),
            [self, serial] {
                if (self && self->m_serial == serial)
                    self->stop();
            },
            Qt::QueuedConnection);
    });
}

void SamplePlayer::stop()
{
    ++m_serial;
    m_output.reset();
    if (m_playing) {
        m_playing.reset();
        Q_EMIT playingChanged();
    }
}

} // namespace pelmar

#include "private/moc_SamplePlayer.cpp"
