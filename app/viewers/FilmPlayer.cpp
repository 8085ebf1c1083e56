#include "app/viewers/FilmPlayer.h"

#include "app/ui/Palettes.h"
#include "app/viewers/PlayerModule.h"

#include <QPainter>

namespace pelmar {

FilmPlayer::FilmPlayer(const QUrl& url, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("filmPlayer"));
    setUrl(url);
}

FilmPlayer::~FilmPlayer()
{
    pause();
}

void FilmPlayer::setUrl(const QUrl& url)
{
    if (m_view && m_url == url)
        return;
    m_url = url;
    m_view.reset();
    if (PlayerModule* module = moduleSource() ? moduleSource()() : nullptr) {
        m_view = module->film(url, this);
        if (m_view) {
            m_view->widget()->setGeometry(rect());
            m_view->widget()->show();
        }
    }
}

std::function<PlayerModule*()>& FilmPlayer::moduleSource()
{
    static std::function<PlayerModule*()> source = [] { return PlayerModule::shared(); };
    return source;
}

bool FilmPlayer::playing() const
{
    return m_view && m_view->playing();
}

void FilmPlayer::pause()
{
    if (m_view)
        m_view->pause();
}

void FilmPlayer::resizeEvent(QResizeEvent*)
{
    if (m_view)
        m_view->widget()->setGeometry(rect());
}

void FilmPlayer::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), ViewerPalette::filmGround());
}

} // namespace pelmar
