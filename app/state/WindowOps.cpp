#include "app/state/WindowOps.h"

#include "app/ui/Theme.h"

#include <QApplication>
#include <QScreen>
#include <QWidget>

namespace pelmar {

WindowOps::~WindowOps() = default;

QWidget* DesktopWindowOps::window() const
{
    if (QWidget* active = QApplication::activeWindow())
        return active;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->isVisible() && top->isWindow() && top->windowType() == Qt::Window)
            return top;
    }
    return nullptr;
}

double DesktopWindowOps::scale() const
{
    return m_theme.look().scale > 0 ? m_theme.look().scale : 1.0;
}

std::optional<QRectF> DesktopWindowOps::frame() const
{
    const QWidget* shown = window();
    if (!shown)
        return std::nullopt;
    const QRect g = shown->geometry();
    const double s = scale();
    return QRectF(g.x() / s, g.y() / s, g.width() / s, g.height() / s);
}

bool DesktopWindowOps::isFullScreen() const
{
    const QWidget* shown = window();
    return shown && shown->isFullScreen();
}

std::optional<QRectF> DesktopWindowOps::available() const
{
    const QWidget* shown = window();
    const QScreen* screen = shown ? shown->screen() : nullptr;
    if (!screen)
        return std::nullopt;
    const QRect g = screen->availableGeometry();
    const double s = scale();
    return QRectF(g.x() / s, g.y() / s, g.width() / s, g.height() / s);
}

void DesktopWindowOps::setFrame(const QRectF& frame)
{
    QWidget* shown = window();
    if (!shown)
        return;
    const double s = scale();
    shown->setGeometry(QRectF(frame.x() * s, frame.y() * s, frame.width() * s, frame.height() * s).toRect());
}

} // namespace pelmar
