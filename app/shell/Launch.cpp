#include "app/shell/Launch.h"

#include "app/kit/AgentPictureCache.h"
#include "app/kit/LogoPhotograph.h"
#include "app/shell/AfterFirstFrame.h"
#include "app/shell/AppRoot.h"
#include "app/shell/AppStyle.h"
#include "app/shell/DeepLinksLayer.h"
#include "app/shell/DesktopEntryOffer.h"
#include "app/shell/LaunchOptions.h"
#include "app/shell/MainWindow.h"
#include "app/shell/MenuBarMenu.h"
#include "app/shell/StarterPackLayer.h"
#include "app/shell/WindowWiring.h"
#include "app/shell/AppContext.h"
#include "app/state/DesktopServices.h"
#include "app/state/DesktopSession.h"
#include "app/state/RemoteLogos.h"
#include "app/ui/Fonts.h"
#include "app/ui/Links.h"
#include "app/ui/Theme.h"
#include "app/viewers/FileViewer.h"
#include "core/base/Detach.h"
#include "core/common/AppLanguage.h"
#include "core/requests/LinkMetadataReader.h"
#include "core/requests/SiteIcons.h"
#include "desktop/DBusNotifications.h"
#include "desktop/DesktopEntry.h"
#include "desktop/DesktopPaths.h"
#include "desktop/ImageData.h"
#include "desktop/ProcessEnd.h"
#include "desktop/SingleInstance.h"
#include "app/shell/ViewParts.h"

#include <QApplication>
#include <QSystemTrayIcon>

#include <cstdio>

namespace pelmar {

int runApplication(int& argc, char** argv, std::function<void(QWidget& window, AppContext& context)> shown,
                   std::function<void(AppContext::Setup& setup)> prepare)
{
    // Help, the version and a mistyped option are answered before the
    // application object is made: they need no display and no bus.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    switch (const CommandLine line = CommandLine::read(arguments); line.ask) {
    case CommandLine::Ask::help:
        std::fputs(qPrintable(CommandLine::usage()), stdout);
        return 0;
    case CommandLine::Ask::version:
        std::fputs(qPrintable(CommandLine::version()), stdout);
        return 0;
    case CommandLine::Ask::refuse:
        std::fprintf(stderr, "pelmar: unknown option '%s'\n", qPrintable(line.unknown));
        std::fputs(qPrintable(CommandLine::usage()), stderr);
        return 2;
    case CommandLine::Ask::run:
        break;
    }

    QApplication::setApplicationName(QStringLiteral("Pelmar"));
    QApplication::setOrganizationName(QStringLiteral("Pelmar"));
    QApplication::setApplicationVersion(QStringLiteral(PELMAR_VERSION));
    QApplication::setStyle(new AppStyle);
    QApplication app(argc, argv);

    // One Pelmar per user: a later launch hands its link (the desktop
    // entry's %u) to the running one and ends.
    QString link;
    for (const QString& argument : app.arguments().mid(1)) {
        if (!argument.startsWith(u'-')) {
            link = argument;
            break;
        }
    }
    // A relaunch lets the instance it replaces end first, else it would
    // hand over to the one that is quitting.
    const auto options = LaunchOptions::parse(app.arguments(), QProcessEnvironment::systemEnvironment());
    if (options.relaunchAfter)
        waitForProcessEnd(*options.relaunchAfter, std::chrono::seconds(10));
    SingleInstance instance;
    if (instance.handOver(link))
        return 0;
    instance.listen();
    // Links go to xdg-open as a process whose failure the window can tell.
    Links::watchDesktopOpener(true);
    // An address asked for that is none: the person who typed it learns
    // which one this run talks to.
    if (!options.apiNotice.isEmpty())
        std::fprintf(stderr, "%s\n", qPrintable(options.apiNotice));

    // The language chosen in the settings takes effect now, before any text
    // is looked up; a change made while running waits for the next launch.
    AppLanguage::applyStoredChoiceAtLaunch();
    registerFonts();
    // Files an earlier run handed to other applications have had their time.
    FileViewer::clearOpenedCopies(QDateTime::currentDateTime(), true);

    // Site icons keep a week of what they found beside the other caches;
    // the core has no image codecs, so the icons are decoded here.
    SiteIcons::Options icons;
    if (const QString cache = DesktopPaths::cache(); !cache.isEmpty())
        icons.cacheDir = cache + QStringLiteral("/site-icons");
    icons.downscale = [](const QByteArray& image, int edge) {
        return downscaledImageData(image, edge, ImageFormat::PNG);
    };
    SiteIcons::configureShared(std::move(icons));
    // Link previews keep a day of what they read, likewise.
    LinkMetadataReader::Options previews;
    if (const QString cache = DesktopPaths::cache(); !cache.isEmpty())
        previews.cacheDir = cache + QStringLiteral("/link-preview-cache/link-cache");
    previews.downscale = [](const QByteArray& image, int edge, bool jpeg) {
        return downscaledImageData(image, edge, jpeg ? ImageFormat::JPEG : ImageFormat::PNG);
    };
    LinkMetadataReader::configureShared(std::move(previews));
    AppContext::Setup setup;
    setup.demo = options.demo;
    setup.firstRun = options.firstRun;
    setup.api = options.api;
    if (prepare)
        prepare(setup);
    AppContext context(setup);
    // Airline logos QtSvg can't draw are photographed in a web view.
    context.logos().setPhotographer(LogoPhotograph::take);
    WindowWiring wiring(context);
    context.theme().applyTheme();

    DBusNotifier notifier;
    DBusBadgeSink badge(DesktopEntry::fileName);
    DesktopServices::Setup platform;
    platform.notifier = &notifier;
    platform.badge = &badge;
    DesktopServices services(desktopServicesModels(context), platform);
    context.setServices(&services);

    // The first frame shows the agents' discs rather than wait for their
    // faces: the faces are decoded in the turns after it and fill in.
    AgentPictureCache::deferFirstDecodes();
    MainWindow window(context);
    window.root()->setOverlay(AppRoot::Overlay::deepLinks, new DeepLinksLayer(context, services));
    window.root()->setOverlay(AppRoot::Overlay::starterPack,
                              new StarterPackLayer(context, services));
    services.setMainWindow(&window);
    services.configure();
    DesktopTray tray(context, services);
    // With a status-area icon, closing the window leaves Pelmar running.
    if (QSystemTrayIcon::isSystemTrayAvailable())
        QApplication::setQuitOnLastWindowClosed(false);
    QObject::connect(&instance, &SingleInstance::received, &services, [&services](const QString& later) {
        if (later.isEmpty())
            services.show();
        else
            services.handleURL(later);
    });
    DesktopEntryOffer offer({});
    window.show();
    if (shown)
        shown(window, context);
    // The session starts, and this launch's own link is followed, once the
    // event loop runs.
    QMetaObject::invokeMethod(
        &context,
        [&context, &services, link] {
            runDetached(context.session().start());
            if (!link.isEmpty())
                services.handleURL(link);
        },
        Qt::QueuedConnection);
    // The offer to join the applications is a dialog of its own: the window
    // shows first.
    new AfterFirstFrame(window, [&offer, &window] { offer.offer(&window); });
    return app.exec();
}

} // namespace pelmar
