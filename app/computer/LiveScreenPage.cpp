// The remote-screen page: its text and the script arguments written into it.
// Kept apart from the widget so the web-view tests build it alone.

#include "app/computer/private/LiveScreen.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

namespace pelmar {

namespace {

QString liveScreenResource(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

} // namespace

const QString& LiveScreen::rfbScript()
{
    static const QString script = liveScreenResource(QStringLiteral(":/app/novnc-rfb.js"));
    return script;
}

QString LiveScreen::textArgument(const QString& text)
{
    const QByteArray json = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    if (json.isEmpty())
        return QStringLiteral("\"\"");
    QString escaped;
    const QString written = QString::fromUtf8(json);
    escaped.reserve(written.size() + 16);
    for (const QChar c : written) {
        switch (c.unicode()) {
        case u'<':
            escaped += QLatin1String("\\u003c");
            break;
        case u'>':
            escaped += QLatin1String("\\u003e");
            break;
        case u'&':
            escaped += QLatin1String("\\u0026");
            break;
        case 0x2028:
            escaped += QLatin1String("\\u2028");
            break;
        case 0x2029:
            escaped += QLatin1String("\\u2029");
            break;
        default:
            escaped += c;
        }
    }
    return escaped + QLatin1String("[0]");
}

QString LiveScreen::buildPage(const QUrl& socket, bool viewOnly, bool focusOnClick, bool macKeys)
{
    static const QString bridge = liveScreenResource(QStringLiteral(":/app/screen-bridge.js"));
    const auto flag = [](bool on) { return on ? QStringLiteral("true") : QStringLiteral("false"); };
    QString script = bridge;
    script.replace(QLatin1String("__PELMAR_VIEW_ONLY__"), flag(viewOnly));
    script.replace(QLatin1String("__PELMAR_FOCUS_ON_CLICK__"), flag(focusOnClick));
    script.replace(QLatin1String("__PELMAR_MAC_KEYS__"), flag(macKeys));
    // Last, so nothing in the address is taken for a placeholder.
    script.replace(QLatin1String("__PELMAR_ADDRESS__"), textArgument(socket.toString(QUrl::FullyEncoded)));

    QString page;
    page.reserve(rfbScript().size() + script.size() + 2048);
    page += QLatin1String(
        "<!doctype html><html><head><meta charset=\"utf-8\">\n"
        "<meta name=\"viewport\" content=\"width=device-width,initial-scale=1,maximum-scale=1,user-scalable=no\">\n"
        "<style>html,body{margin:0;height:100%;background:#000;overflow:hidden;-webkit-user-select:none}"
        "#screen{position:fixed;inset:0}</style></head>\n"
        "<body><div id=\"screen\"></div>\n"
        "<script>\n"
        "window.addEventListener(\"error\",function(e){try{window.webkit.messageHandlers.pelmar.postMessage("
        "{log:\"[PelmarScreen] page error: \"+e.message+\" at \"+(e.filename||\"\")+\":\"+(e.lineno||0),"
        "level:\"info\"})}catch(_){}});\n"
        "window.addEventListener(\"unhandledrejection\",function(e){try{window.webkit.messageHandlers.pelmar."
        "postMessage({log:\"[PelmarScreen] page error: \"+String(e.reason),level:\"info\"})}catch(_){}});\n"
        "</script>\n<script>\n");
    page += rfbScript();
    page += QLatin1String("\n</script>\n<script>\n");
    page += script;
    page += QLatin1String("</script>\n</body></html>\n");
    return page;
}

} // namespace pelmar
