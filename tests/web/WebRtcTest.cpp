// No page of the application sends UDP: a script in the drawing, code or
// screen page that opens a WebRTC connection with a STUN server on a real
// loopback listener gets nothing through (the content policy and the
// request filter never see WebRTC's packets).
#include "WebPages.h"

#include "app/render/DrawingView.h"
#include "app/render/WebModule.h"

#include <QSignalSpy>
#include <QNetworkDatagram>
#include <QUdpSocket>

#include <gtest/gtest.h>

namespace WebRtcTests {

using namespace pelmar;
using namespace pelmar::webtest;

// Starts ICE gathering against a STUN server at the port; window.__ice
// follows the gathering ("complete" at the end, "threw …" when the page has
// no WebRTC at all).
QString webRtcStart(quint16 port)
{
    return QStringLiteral(
               "(function(){try{window.__ice='new';"
               "var pc=new RTCPeerConnection({iceServers:[{urls:'stun:127.0.0.1:%1'}]});window.__pc=pc;"
               "pc.createDataChannel('d');pc.onicegatheringstatechange=function(){window.__ice=pc.iceGatheringState};"
               "pc.onicecandidate=function(e){if(!e.candidate)window.__ice='complete'};"
               "pc.createOffer().then(function(o){return pc.setLocalDescription(o)})"
               ".catch(function(e){window.__ice='failed '+e});return 'started'}"
               "catch(e){window.__ice='threw '+e;return window.__ice}})()")
        .arg(port);
}

const QString webRtcState = QStringLiteral("String(window.__ice)");

// A STUN server's port: counts what arrives.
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
    }
    QUdpSocket socket;
    int datagrams = 0;
};

// Runs the script through `run`, polls the gathering's state until it ends,
// then waits a little longer for late packets.
void webRtcTry(const std::function<void(const QString&, std::function<void(const QVariant&)>)>& run,
               StunListener& stun, const char* page)
{
    bool started = false;
    run(webRtcStart(stun.socket.localPort()), [&](const QVariant&) { started = true; });
    ASSERT_TRUE(waitFor([&] { return started; })) << page;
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
    EXPECT_TRUE(ended) << page << ": gathering still " << state.toStdString();
    settle(1000);
    EXPECT_EQ(stun.datagrams, 0) << page << " sent UDP to the STUN server (gathering " << state.toStdString() << ")";
}

TEST(WebPagesSendNoUDP, FromTheDrawingPage)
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

TEST(WebPagesSendNoUDP, FromTheCodePage)
{
    WebModule* module = WebModule::shared();
    ASSERT_TRUE(module);
    std::unique_ptr<ScriptPage> page = module->makeScriptPage(drawingAssetsDir(), QStringLiteral("highlight.min.js"));
    ASSERT_TRUE(page);
    StunListener stun;
    webRtcTry([&](const QString& script, std::function<void(const QVariant&)> done) { page->run(script, std::move(done)); },
              stun, "the code page");
}

TEST(WebPagesSendNoUDP, FromTheScreenPage)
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
