#include "app/web/WebEngineSetup.h"

#include <QByteArray>
#include <QGuiApplication>

#include <unistd.h>

namespace pelmar {

void prepareWebEngine()
{
    static const bool done = [] {
        QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS").trimmed();
        const auto add = [&flags](const QByteArray& flag) {
            const QByteArray name = flag.left(flag.indexOf('=') < 0 ? flag.size() : flag.indexOf('='));
            if (flags.contains(name))
                return;
            if (!flags.isEmpty())
                flags += ' ';
            flags += flag;
        };
        add(QByteArrayLiteral("--force-webrtc-ip-handling-policy=disable_non_proxied_udp"));
        if (geteuid() == 0) {
            add(QByteArrayLiteral("--no-sandbox"));
            qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        }
        if (QGuiApplication::platformName() == QLatin1String("offscreen"))
            add(QByteArrayLiteral("--disable-gpu"));
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
        return true;
    }();
    Q_UNUSED(done);
}

} // namespace pelmar
