#include "app/ui/SheetRoom.h"

#include "app/ui/Look.h"

#include <QMainWindow>

#include <algorithm>

namespace pelmar::SheetRoom {

QWidget* content(QWidget* window)
{
    if (auto* main = qobject_cast<QMainWindow*>(window); main && main->centralWidget())
        return main->centralWidget();
    return window;
}

int margin(const Look& look)
{
    // Small enough that the traveller sheet keeps its 720 pt under the menu
    // bar of a window of the first launch's 760.
    return look.px(10);
}

QSize fit(QSize wanted, QSize room, const Look& look)
{
    const int edge = 2 * margin(look);
    return {std::clamp(wanted.width(), 0, std::max(0, room.width() - edge)),
            std::clamp(wanted.height(), 0, std::max(0, room.height() - edge))};
}

QRect centred(QSize wanted, QSize room, const Look& look)
{
    const QSize size = fit(wanted, room, look);
    return {QPoint((room.width() - size.width()) / 2, (room.height() - size.height()) / 2), size};
}

} // namespace pelmar::SheetRoom
