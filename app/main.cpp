#include "app/shell/DemoSession.h"
#include "app/shell/LaunchOptions.h"
#include "app/shell/MainWindow.h"
#include "core/common/AppLanguage.h"
#include "core/requests/SiteIcons.h"
#include "desktop/DesktopPaths.h"
#include "desktop/ImageData.h"

#include <QApplication>

#include <memory>

int main(int argc, char* argv[])
{
    QApplication::setApplicationName(QStringLiteral("Pelmar"));
    QApplication::setOrganizationName(QStringLiteral("Pelmar"));
    QApplication::setApplicationVersion(QStringLiteral(PELMAR_VERSION));
    QApplication app(argc, argv);
    // The language chosen in the settings takes effect now, before any text
    // is looked up; a change made while running waits for the next launch.
    pelmar::AppLanguage::applyStoredChoiceAtLaunch();

    // Site icons keep a week of what they found beside the other caches;
    // the core has no image codecs, so the icons are decoded here.
    pelmar::SiteIcons::Options icons;
    if (const QString cache = pelmar::DesktopPaths::cache(); !cache.isEmpty())
        icons.cacheDir = cache + QStringLiteral("/site-icons");
    icons.downscale = [](const QByteArray& image, int edge) {
        return pelmar::downscaledImageData(image, edge, pelmar::ImageFormat::PNG);
    };
    pelmar::SiteIcons::configureShared(std::move(icons));

    const auto options = pelmar::LaunchOptions::parse(app.arguments(), QProcessEnvironment::systemEnvironment());
    // The offline demo: the store on the scripted world, started once the
    // event loop runs.
    std::unique_ptr<pelmar::DemoSession> demo;
    if (options.demo) {
        demo = std::make_unique<pelmar::DemoSession>();
        QMetaObject::invokeMethod(
            demo.get(), [session = demo.get()] { session->start(); }, Qt::QueuedConnection);
    }

    pelmar::MainWindow window;
    window.show();
    return app.exec();
}
