#include "app/ui/WindowSpot.h"

namespace pelmar {

QRect WindowSpot::rectInWindow() const
{
    QWidget* view = m_view;
    if (!view || !view->window() || !view->window()->windowHandle())
        return {};
    QWidget* window = view->window();
    return QRect(view->mapTo(window, QPoint(0, 0)), view->size());
}

} // namespace pelmar
