// A real remote desktop through the real page: Xvnc behind websockify on
// loopback, noVNC in the screen web view.
#include "RealScreen.h"
#include "ScreenHarness.h"

#include "support/Needs.h"

#include <QElapsedTimer>
#include <QFile>
#include <QImage>

#include <iostream>

#include <gtest/gtest.h>

namespace RealScreenTests {

using namespace pelmar;
using namespace pelmar::screentest;

int countOf(const QStringList& lines, const QString& part)
{
    int n = 0;
    for (const QString& line : lines)
        n += line.contains(part) ? 1 : 0;
    return n;
}

TEST(RealScreen, ConnectsRecoversAndCarriesTheClipboard)
{
    if (const QStringList absent = RealScreen::missing(); !absent.isEmpty())
        PELMAR_NEEDS(absent.join(", ").toStdString())
            << "Debian's tigervnc-standalone-server, websockify, x11-utils and xclip";
    RealScreen screen;
    QString why;
    ASSERT_TRUE(screen.start(why)) << why.toStdString();
    // The RFB socket is the user's only.
    EXPECT_EQ(QFileInfo(screen.socketPath()).permissions() & (QFileDevice::ReadGroup | QFileDevice::WriteGroup
                                                                | QFileDevice::ReadOther | QFileDevice::WriteOther),
              0);

    ScreenHarness h(true);
    QElapsedTimer clock;
    clock.start();
    h.web->load(LiveScreen::buildPage(QUrl(QString("ws://127.0.0.1:%1").arg(screen.port)), false, true, true));
    const QString connected = "[PelmarScreen] state=connected status=\"Connected\" dialog=none";
    ASSERT_TRUE(waitFor([&] { return h.logs.contains(connected); })) << h.logs.join("\n").toStdString();
    std::cout << "[ screen   ] page load to connected: " << clock.elapsed() << " ms" << std::endl;
    EXPECT_TRUE(h.phases.contains("connected"));

    // The whole desktop, with the window on it.
    EXPECT_EQ(h.evaluate("(function () { var c = document.querySelector('#screen canvas');"
                         " return c ? c.width + 'x' + c.height : 'none'; })()")
                  .toString(),
              "1280x800");
    const QString countLit = "(function () { var c = document.querySelector('#screen canvas');"
                             " var d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data; var n = 0;"
                             " for (var i = 0; i < d.length; i += 4) if (d[i] > 128 && d[i + 1] > 128) n++;"
                             " return n; })()";
    ASSERT_TRUE(waitFor([&] { return h.evaluate(countLit).toInt() > 2000; }, 10000));
    // A picture of the screen as the page holds it (the engine draws no
    // widget pixels offscreen without a GPU), kept for a look.
    const QString dataUrl = h.evaluate("document.querySelector('#screen canvas').toDataURL('image/png')").toString();
    const QImage grab = QImage::fromData(QByteArray::fromBase64(dataUrl.section(u',', 1).toLatin1()), "PNG");
    ASSERT_EQ(grab.size(), QSize(1280, 800));
    grab.save(QDir::temp().filePath("pelmar-real-screen.png"));
    // xmessage's window lies at +200+150 on the black root.
    EXPECT_NE(grab.pixel(600, 205) & 0xffffff, 0u) << "the window's white ground, clear of its text";
    EXPECT_EQ(grab.pixel(1200, 750) & 0xffffff, 0u);

    // websockify goes away and comes back: a clean close, a failed 1 s
    // retry, then connected again.
    screen.stopWebsockify();
    ASSERT_TRUE(waitFor([&] { return h.logged("status=\"Disconnected\""); }, 10000)) << h.logs.join("\n").toStdString();
    ASSERT_TRUE(waitFor([&] { return h.logged("status=\"Something went wrong, connection is closed\""); }, 10000))
        << h.logs.join("\n").toStdString();
    ASSERT_TRUE(screen.startWebsockify());
    ASSERT_TRUE(waitFor([&] { return countOf(h.logs, connected) == 2; }, 15000)) << h.logs.join("\n").toStdString();

    // The desktop's clipboard reaches the page, and the page's reaches the
    // desktop.
    QProcess copy;
    copy.setProcessEnvironment(screen.displayEnvironment());
    copy.start("xclip", {"-quiet", "-i", "-selection", "clipboard"});
    ASSERT_TRUE(copy.waitForStarted(5000));
    copy.write("from the box");
    copy.closeWriteChannel();
    EXPECT_TRUE(waitFor([&] { return h.clipboards.contains("from the box"); }, 10000))
        << h.clipboards.join("|").toStdString();
    h.web->runScript("window.pelmarClipboardIn && window.pelmarClipboardIn(" + LiveScreen::textArgument("from the app")
                     + ")");
    EXPECT_TRUE(waitFor([&] { return screen.clipboard() == "from the app"; }, 10000)) << screen.clipboard().toStdString();
    RealScreen::end(copy);
}

} // namespace RealScreenTests
