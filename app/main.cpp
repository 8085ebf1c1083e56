#include "app/shell/AppContext.h"
#include "app/shell/LaunchOptions.h"
#include "app/shell/MainWindow.h"
#include "app/signin/DesktopSession.h"
#include "app/ui/Fonts.h"
#include "app/ui/Theme.h"
#include "core/base/Detach.h"
#include "core/common/AppLanguage.h"
#include "core/requests/SiteIcons.h"
#include "desktop/DesktopPaths.h"
#include "desktop/ImageData.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication::setApplicationName(QStringLiteral("Pelmar"));
    QApplication::setOrganizationName(QStringLiteral("Pelmar"));
    QApplication::setApplicationVersion(QStringLiteral(PELMAR_VERSION));
    QApplication::setStyle(QStringLiteral("Fusion"));
    QApplication app(argc, argv);
    // The language chosen in the settings takes effect now, before any text
    // is looked up; a change made while running waits for the next launch.
    pelmar::AppLanguage::applyStoredChoiceAtLaunch();
    pelmar::registerFonts();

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
    pelmar::AppContext::Setup setup;
    setup.demo = options.demo;
    setup.firstRun = options.firstRun;
    setup.api = options.api;
    pelmar::AppContext context(setup);
    context.theme().applyTheme();

    pelmar::MainWindow window(context);
    window.show();
    // The session starts once the event loop runs.
    QMetaObject::invokeMethod(
        &context, [&context] { pelmar::runDetached(context.session().start()); }, Qt::QueuedConnection);
    return app.exec();
}
