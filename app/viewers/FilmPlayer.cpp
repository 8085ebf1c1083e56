#include "app/viewers/private/FilmPlayer.h"

#include "app/ui/Palettes.h"
#include "app/modules/PlayerModule.h"

#include <QPainter>

#include <utility>

namespace pelmar {

FilmPlayer::FilmPlayer(const QUrl& url, ModuleSource modules, QWidget* parent)
    : QWidget(parent), m_modules(std::move(modules))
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
    if (PlayerModule* module = m_modules ? m_modules() : PlayerModule::shared()) {
        m_view = module->film(url, this);
        if (m_view) {
            m_view->widget()->setGeometry(rect());
            m_view->widget()->show();
        }
    }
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

#include "private/moc_FilmPlayer.cpp"
