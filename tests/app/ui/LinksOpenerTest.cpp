// Links go to the system's own xdg-open only: one a command could have put
// in a folder on the PATH (or anywhere under the home) is never run, not
// even through Qt's own way, which looks on the PATH.
#include "app/ui/Links.h"
#include "support/EventLoop.h"
#include "support/QtMessageCheck.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QWidget>

#include <gtest/gtest.h>

namespace LinksOpenerTests {

using namespace pelmar;

// An xdg-open that writes what it was handed to `record`.
QString linksRecorder(const QString& path, const QString& record)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile script(path);
    script.open(QIODevice::WriteOnly);
    script.write(QStringLiteral("#!/bin/sh\nprintf '%s' \"$1\" > '%1'\n").arg(record).toUtf8());
    script.close();
    script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return path;
}

TEST(LinksOpener, AnXdgOpenOnThePathIsNeverRun)
{
    test::TempDir dir;
    const QString planted = dir.filePath("planted");
    linksRecorder(dir.filePath("bin/xdg-open"), planted);
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(dir.filePath("bin")) + ':' + path);
    struct Restore {
        QByteArray path;
        ~Restore()
        {
            qputenv("PATH", path);
            Links::watchDesktopOpener(false);
        }
    } restore{path};
    QWidget window;
    window.resize(600, 400);
    window.show();
    const QUrl link(QStringLiteral("https://example.com/help"));

    // As on a computer without xdg-utils: the PATH's is not taken, and the
    // link is shown to be copied.
    {
        test::ExpectedQtMessage told(QStringLiteral("^nothing could open a link to "));
        Links::watchDesktopOpener(true, dir.filePath("system/missing/xdg-open"));
        EXPECT_FALSE(Links::open(link, &window));
        EXPECT_NE(Links::failureNotice(&window), nullptr);
    }
    // The system's own (a stand-in here) takes the link.
    const QString taken = dir.filePath("taken");
    Links::watchDesktopOpener(true, linksRecorder(dir.filePath("system/xdg-open"), taken));
    EXPECT_TRUE(Links::open(link, &window));
    EXPECT_TRUE(test::waitUntil([&] { return QFile::exists(taken); }, 10000));
    QFile handed(taken);
    ASSERT_TRUE(handed.open(QIODevice::ReadOnly));
    EXPECT_EQ(handed.readAll(), "https://example.com/help");
    test::waitUntil([] { return false; }, 300);
    EXPECT_FALSE(QFile::exists(planted)) << "the PATH's xdg-open ran";
}

} // namespace LinksOpenerTests
