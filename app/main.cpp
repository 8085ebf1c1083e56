#include "app/shell/LaunchOptions.h"
#include "app/shell/MainWindow.h"
#include "core/common/AppLanguage.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication::setApplicationName(QStringLiteral("Pelmar"));
    QApplication::setOrganizationName(QStringLiteral("Pelmar"));
    QApplication::setApplicationVersion(QStringLiteral(PELMAR_VERSION));
    QApplication app(argc, argv);
    // The language chosen in the settings takes effect now, before any text
    // is looked up; a change made while running waits for the next launch.
    pelmar::AppLanguage::applyStoredChoiceAtLaunch();

    const auto options = pelmar::LaunchOptions::parse(app.arguments(), QProcessEnvironment::systemEnvironment());
    Q_UNUSED(options);

    pelmar::MainWindow window;
    window.show();
    return app.exec();
}
