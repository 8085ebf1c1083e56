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
    return look.px(16);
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
