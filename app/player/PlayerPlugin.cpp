// The player module: QtMultimedia's media player behind the file viewer's
// sound files and the media viewer's films, loaded on first use through
// HeavyModules.

#include "app/modules/PlayerModule.h"

#include <QAudioOutput>
#include <QBuffer>
#include <QHBoxLayout>
#include <QLabel>
#include <QMediaPlayer>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QUrl>
#include <QVBoxLayout>
#include <QVideoWidget>

#include <functional>

namespace pelmar {

namespace {

QString playerPluginTime(qint64 ms)
{
    const qint64 seconds = ms / 1000;
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

// The play button, the position slider and the label's refresh follow the
// player; the slider seeks.
void playerPluginWire(QMediaPlayer* player, QPushButton* play, QSlider* slider, QWidget* owner,
                      const std::function<void()>& refresh)
{
    QObject::connect(play, &QPushButton::clicked, owner, [player] {
        if (player->playbackState() == QMediaPlayer::PlayingState)
            player->pause();
        else
            player->play();
    });
    QObject::connect(player, &QMediaPlayer::playbackStateChanged, owner, refresh);
    QObject::connect(player, &QMediaPlayer::durationChanged, owner, [slider, refresh](qint64 duration) {
        slider->setRange(0, int(duration));
        refresh();
    });
    QObject::connect(player, &QMediaPlayer::positionChanged, owner, [slider, refresh](qint64 position) {
        if (!slider->isSliderDown())
            slider->setValue(int(position));
        refresh();
    });
    QObject::connect(slider, &QSlider::sliderMoved, player, [player](int at) { player->setPosition(at); });
    refresh();
}

// Takes a player down in the order Qt 6.4's GStreamer back end needs:
// stopped, its outputs and source let go (so its pipeline has no decoder
// left to report a pad), and only then deleted — before the widgets it
// drew into or played through. Deleted with its widget instead, with a
// decoder still attached, it can hear a pad go from a pipeline half taken
// down and crash.
void playerPluginRelease(QMediaPlayer*& player)
{
    if (!player)
        return;
    QObject::disconnect(player, nullptr, nullptr, nullptr);
    player->stop();
    player->setVideoOutput(nullptr);
    player->setAudioOutput(nullptr);
    player->setSource(QUrl());
    delete player;
    player = nullptr;
}

class AudioPlayerImpl final : public AudioPlayerView {
public:
    AudioPlayerImpl(const QByteArray& bytes, const QString& name, QWidget* parent)
    {
        m_widget = new QWidget(parent);
        m_widget->setObjectName(QStringLiteral("audioPlayer"));
        auto* row = new QHBoxLayout(m_widget);
        m_play = new QPushButton(m_widget);
        m_play->setFlat(true);
        m_play->setCursor(Qt::PointingHandCursor);
        m_play->setFixedWidth(72);
        m_slider = new QSlider(Qt::Horizontal, m_widget);
        m_slider->setMinimumWidth(260);
        m_time = new QLabel(m_widget);
        row->addWidget(m_play);
        row->addWidget(m_slider, 1);
        row->addWidget(m_time);
        // The player is no child of its widget: it goes first (see
        // playerPluginRelease).
        m_player = new QMediaPlayer;
        m_output = new QAudioOutput(m_player);
        m_player->setAudioOutput(m_output);
        m_buffer = new QBuffer(m_player);
        m_buffer->setData(bytes);
        m_buffer->open(QIODevice::ReadOnly);
        m_player->setSourceDevice(m_buffer, QUrl(QStringLiteral("file:///") + QUrl::toPercentEncoding(name)));
        playerPluginWire(m_player, m_play, m_slider, m_widget, [this] { refresh(); });
    }

    ~AudioPlayerImpl() override
    {
        playerPluginRelease(m_player);
        if (m_widget) {
            m_widget->hide();
            m_widget->deleteLater();
        }
    }

    QWidget* widget() const override { return m_widget; }

    void setColours(const QColor& ink, const QColor& faint) override
    {
        QPalette palette = m_widget->palette();
        palette.setColor(QPalette::WindowText, faint);
        palette.setColor(QPalette::ButtonText, ink);
        m_widget->setPalette(palette);
    }

    bool playing() const override { return m_player->playbackState() == QMediaPlayer::PlayingState; }

private:
    void refresh()
    {
        m_play->setText(playing() ? QObject::tr("Pause") : QObject::tr("Play"));
        m_time->setText(playerPluginTime(m_player->position()) + QStringLiteral(" / ")
                        + playerPluginTime(m_player->duration()));
    }

    QPointer<QWidget> m_widget;
    QPushButton* m_play = nullptr;
    QSlider* m_slider = nullptr;
    QLabel* m_time = nullptr;
    QMediaPlayer* m_player = nullptr;
    QAudioOutput* m_output = nullptr;
    QBuffer* m_buffer = nullptr;
};

// A film in a video widget over a row of controls; nothing plays until
// the user asks.
class FilmPlayerImpl final : public FilmPlayerView {
public:
    FilmPlayerImpl(const QUrl& url, QWidget* parent) : m_url(url)
    {
        m_widget = new QWidget(parent);
        m_widget->setObjectName(QStringLiteral("filmPlayer"));
        m_widget->setAutoFillBackground(true);
        QPalette palette = m_widget->palette();
        palette.setColor(QPalette::Window, Qt::black);
        palette.setColor(QPalette::WindowText, QColor(255, 255, 255, 200));
        palette.setColor(QPalette::ButtonText, Qt::white);
        m_widget->setPalette(palette);
        auto* column = new QVBoxLayout(m_widget);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        m_video = new QVideoWidget(m_widget);
        column->addWidget(m_video, 1);
        auto* controls = new QWidget(m_widget);
        auto* row = new QHBoxLayout(controls);
        row->setContentsMargins(10, 4, 10, 6);
        m_play = new QPushButton(controls);
        m_play->setFlat(true);
        m_play->setCursor(Qt::PointingHandCursor);
        m_play->setFixedWidth(64);
        m_slider = new QSlider(Qt::Horizontal, controls);
        m_time = new QLabel(controls);
        row->addWidget(m_play);
        row->addWidget(m_slider, 1);
        row->addWidget(m_time);
        column->addWidget(controls);
        m_player = new QMediaPlayer;
        m_output = new QAudioOutput(m_player);
        m_player->setAudioOutput(m_output);
        m_player->setVideoOutput(m_video);
        m_player->setSource(url);
        playerPluginWire(m_player, m_play, m_slider, m_widget, [this] { refresh(); });
    }

    ~FilmPlayerImpl() override
    {
        playerPluginRelease(m_player);
        if (m_widget) {
            m_widget->hide();
            m_widget->deleteLater();
        }
    }

    QWidget* widget() const override { return m_widget; }
    QUrl url() const override { return m_url; }
    bool playing() const override { return m_player->playbackState() == QMediaPlayer::PlayingState; }
    void pause() override { m_player->pause(); }
    qint64 position() const override { return m_player->position(); }

private:
    void refresh()
    {
        m_play->setText(playing() ? QObject::tr("Pause") : QObject::tr("Play"));
        m_time->setText(playerPluginTime(m_player->position()) + QStringLiteral(" / ")
                        + playerPluginTime(m_player->duration()));
    }

    QUrl m_url;
    QPointer<QWidget> m_widget;
    QVideoWidget* m_video = nullptr;
    QPushButton* m_play = nullptr;
    QSlider* m_slider = nullptr;
    QLabel* m_time = nullptr;
    QMediaPlayer* m_player = nullptr;
    QAudioOutput* m_output = nullptr;
};

} // namespace

class PlayerPlugin final : public QObject, public PlayerModule {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID PelmarPlayerModule_iid)
    Q_INTERFACES(pelmar::PlayerModule)

public:
    std::unique_ptr<AudioPlayerView> audio(const QByteArray& bytes, const QString& name, QWidget* parent) override
    {
        return std::make_unique<AudioPlayerImpl>(bytes, name, parent);
    }

    std::unique_ptr<FilmPlayerView> film(const QUrl& url, QWidget* parent) override
    {
        return std::make_unique<FilmPlayerImpl>(url, parent);
    }
};

} // namespace pelmar

#include "PlayerPlugin.moc"
