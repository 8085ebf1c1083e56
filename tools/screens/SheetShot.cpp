/*
 * Returns the widget to grab for a sheet: the main window itself, or a hidden widget whose
 * background is the finished picture.
 */
#include "SheetShot.h"

#include "app/shell/MainWindow.h"

#include <QPainter>
#include <QPixmap>

namespace pelmar::screens {

QWidget* sheetShot(Stage& stage, QWidget* sheet)
{
    // A sheet inside the window is in the window's own picture.
    if (!sheet || !sheet->isWindow())
        return &stage.window();
    stage.settle();
    QPixmap under = stage.window().grab();
    {
        QPainter painter(&under);
        painter.fillRect(under.rect(), QColor(0, 0, 0, 60));
        const QPixmap picture = sheet->grab();
        // Centred across and 40 down: a 440 wide picture over a 1040 wide one starts at x = 300.
        painter.drawPixmap((under.width() - picture.width()) / 2, 40, picture);
    }
    auto* shot = new QWidget(&stage.window());
    shot->hide();
    shot->resize(under.size());
    shot->setAutoFillBackground(true);
    QPalette palette;
    palette.setBrush(QPalette::Window, QBrush(under));
    shot->setPalette(palette);
    return shot;
}

} // namespace pelmar::screens
