// No page of the application has WebRTC: a script in the drawing, code or
// screen page that opens a peer connection with a STUN server and a TURN
// server over TCP on real loopback listeners, from its own window or an
// empty frame's, gets nothing through (the content policy and the request
// filter never see WebRTC's packets).
#include "WebPages.h"

#include "app/render/DrawingView.h"
#include "app/modules/WebModule.h"

#include <QSignalSpy>
#include <QNetworkDatagram>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUdpSocket>

#include <gtest/gtest.h>

namespace WebRtcTests {

using namespace pelmar;
using namespace pelmar::webtest;

// Where a page's script may find a peer connection: its own window, or
// the window of an empty frame it has just made (reached three ways).
const char* const webRtcWindows[] = {
    "window",
    "(function(){var f=document.createElement('iframe');document.body.appendChild(f);return f.contentWindow})()",
    "(function(){var f=document.createElement('iframe');document.documentElement.appendChild(f);"
    "return window[window.length-1]})()",
    "(function(){var f=document.createElement('iframe');document.documentElement.appendChild(f);"
    "return f.contentDocument.defaultView})()",
};

// Starts ICE gathering, from the window `where` gives, against a STUN
// server and a TURN server over TCP at the ports; window.__ice follows the
// gathering ("complete" at the end, "threw …" when the window has no
// WebRTC at all).
QString webRtcStart(quint16 udp, quint16 tcp, const char* where)
{
    return QStringLiteral(
               "(function(){try{window.__ice='new';var W=%3;"
               "var pc=new W.RTCPeerConnection({iceServers:[{urls:'stun:127.0.0.1:%1'},"
               "{urls:'turn:127.0.0.1:%2?transport=tcp',username:'u',credential:'p'}],iceTransportPolicy:'all'});"
               "window.__pc=pc;"
               "pc.createDataChannel('d');pc.onicegatheringstatechange=function(){window.__ice=pc.iceGatheringState};"
               "pc.onicecandidate=function(e){if(!e.candidate)window.__ice='complete'};"
               "pc.createOffer().then(function(o){return pc.setLocalDescription(o)})"
               ".catch(function(e){window.__ice='failed '+e});return 'started'}"
               "catch(e){window.__ice='threw '+e;return window.__ice}})()")
        .arg(udp)
        .arg(tcp)
        .arg(QString::fromLatin1(where));
}

const QString webRtcState = QStringLiteral("String(window.__ice)");

// A STUN server's port and a TURN server's: count what arrives.
struct StunListener {
    StunListener()
    {
        socket.bind(QHostAddress::LocalHost, 0);
        QObject::connect(&socket, &QUdpSocket::readyRead, &socket, [this] {
            while (socket.hasPendingDatagrams()) {
                socket.receiveDatagram();
                ++datagrams;
            }
        });
        turn.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&turn, &QTcpServer::newConnection, &turn, [this] {
            while (QTcpSocket* connection = turn.nextPendingConnection()) {
                ++connections;
                connection->close();
                connection->deleteLater();
            }
        });
    }
    QUdpSocket socket;
    QTcpServer turn;
    int datagrams = 0;
    int connections = 0;
};

// Runs the script through `run` from each window, polls the gathering's
// state until it ends, then waits a little longer for late packets.
void webRtcTry(const std::function<void(const QString&, std::function<void(const QVariant&)>)>& run,
               StunListener& stun, const char* page)
{
    for (const char* where : webRtcWindows) {
        stun.datagrams = 0;
        stun.connections = 0;
        bool started = false;
        run(webRtcStart(stun.socket.localPort(), stun.turn.serverPort(), where), [&](const QVariant&) { started = true; });
        ASSERT_TRUE(waitFor([&] { return started; })) << page << " from " << where;
        QString state;
        const bool ended = waitFor(
            [&] {
                bool answered = false;
                run(webRtcState, [&](const QVariant& v) {
                    state = v.toString();
                    answered = true;
                });
                waitFor([&] { return answered; }, 5000);
                if (state == u"complete" || state.startsWith(u"threw") || state.startsWith(u"failed"))
                    return true;
                settle(100);
                return false;
            },
            20000);
        EXPECT_TRUE(ended) << page << " from " << where << ": gathering still " << state.toStdString();
        settle(1000);
        EXPECT_EQ(stun.datagrams, 0) << page << " from " << where << " sent UDP to the STUN server (gathering "
                                     << state.toStdString() << ")";
        EXPECT_EQ(stun.connections, 0) << page << " from " << where << " reached the TURN server over TCP (gathering "
                                       << state.toStdString() << ")";
    }
}

TEST(WebPagesReachNoPeer, FromTheDrawingPage)
{
    QWidget host;
    host.resize(400, 200);
    DrawingView view(&host);
    view.resize(400, 100);
    QSignalSpy loaded(&view, &DrawingView::loaded);
    view.showDrawing(Drawing{Drawing::Kind::maths, QStringLiteral("x")}, false);
    host.show();
    ASSERT_TRUE(waitFor([&] { return loaded.count() > 0; }));
    StunListener stun;
    webRtcTry([&](const QString& script, std::function<void(const QVariant&)> done) { view.runScript(script, std::move(done)); },
              stun, "the drawing page");
}

TEST(WebPagesReachNoPeer, FromTheCodePage)
{
    WebModule* module = WebModule::shared();
    ASSERT_TRUE(module);
    std::unique_ptr<ScriptPage> page = module->makeScriptPage(drawingAssetsDir(), QStringLiteral("highlight.min.js"));
    ASSERT_TRUE(page);
    StunListener stun;
    webRtcTry([&](const QString& script, std::function<void(const QVariant&)> done) { page->run(script, std::move(done)); },
              stun, "the code page");
}

TEST(WebPagesReachNoPeer, FromTheScreenPage)
{
    screentest::ScreenHarness h;
    h.web->load(QStringLiteral("<!doctype html><html><body>screen</body></html>"));
    ASSERT_TRUE(waitFor([&] { return h.loaded == 1; }));
    StunListener stun;
    webRtcTry(
        [&](const QString& script, std::function<void(const QVariant&)> done) {
            h.view()->page()->runJavaScript(script, [done = std::move(done)](const QVariant& v) { done(v); });
        },
        stun, "the screen page");
}

} // namespace WebRtcTests
