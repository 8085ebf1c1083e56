#include "app/shell/MainWindow.h"

namespace pelmar {

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("main"));
    setWindowTitle(QStringLiteral("Pelmar"));
    resize(defaultSize);
}

} // namespace pelmar
