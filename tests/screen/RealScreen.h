#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <functional>

namespace pelmar::screentest {

// A real remote desktop on this machine: Xvnc on a free display with its
// RFB on a user-only socket in a temporary folder (no TCP), websockify on a
// loopback port in front of it, and an xmessage window on the display.
// Every process is ended by its own id.
class RealScreen {
public:
    // The programs it needs that are missing, by name.
    static QStringList missing()
    {
        QStringList out;
        for (const char* program : {"Xvnc", "websockify", "xmessage", "xclip"}) {
            if (QStandardPaths::findExecutable(QString::fromLatin1(program)).isEmpty())
                out << QString::fromLatin1(program);
        }
        return out;
    }

    ~RealScreen()
    {
        for (QProcess* process : {&xmessage, &websockify, &xvnc})
            end(*process);
    }

    // Starts the three; false with a reason when one does not come up.
    bool start(QString& why)
    {
        if (!dir.isValid()) {
            why = QStringLiteral("no temporary folder");
            return false;
        }
        for (int n = 40; n < 100; ++n) {
            if (!QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n))
                && !QFileInfo::exists(QStringLiteral("/tmp/.X%1-lock").arg(n))) {
                display = n;
                break;
            }
        }
        if (display < 0) {
            why = QStringLiteral("no free display");
            return false;
        }
        xvnc.start(QStringLiteral("Xvnc"),
                   {QStringLiteral(":%1").arg(display), QStringLiteral("-rfbunixpath"), socketPath(),
                    QStringLiteral("-rfbport"), QStringLiteral("-1"), QStringLiteral("-SecurityTypes"),
                    QStringLiteral("None"), QStringLiteral("-geometry"), QStringLiteral("1280x800"),
                    QStringLiteral("-depth"), QStringLiteral("24"), QStringLiteral("-AlwaysShared"),
                    QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        if (!waitUntil([&] { return QFileInfo::exists(socketPath()); }, 10000)) {
            why = QStringLiteral("Xvnc did not start: ") + QString::fromLocal8Bit(xvnc.readAllStandardError()).right(400);
            return false;
        }
        {
            QTcpServer reserve;
            reserve.listen(QHostAddress::LocalHost, 0);
            port = reserve.serverPort();
        }
        if (!startWebsockify()) {
            why = QStringLiteral("websockify did not start: ")
                + QString::fromLocal8Bit(websockify.readAllStandardError()).right(400);
            return false;
        }
        xmessage.setProcessEnvironment(displayEnvironment());
        xmessage.start(QStringLiteral("xmessage"),
                       {QStringLiteral("-geometry"), QStringLiteral("+200+150"),
                        QStringLiteral("Pelmar screen test: a window on the agent's computer")});
        xmessage.waitForStarted(5000);
        QThread::msleep(500);
        return true;
    }

    bool startWebsockify()
    {
        websockify.start(QStringLiteral("websockify"), {QStringLiteral("127.0.0.1:%1").arg(port),
                                                        QStringLiteral("--unix-target=") + socketPath()});
        if (!websockify.waitForStarted(5000))
            return false;
        return waitUntil([&] {
            QTcpSocket probe;
            probe.connectToHost(QHostAddress::LocalHost, quint16(port));
            return probe.waitForConnected(200);
        }, 10000);
    }

    void stopWebsockify() { end(websockify); }

    QString socketPath() const { return dir.filePath(QStringLiteral("rfb.sock")); }

    QProcessEnvironment displayEnvironment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":%1").arg(display));
        return env;
    }

    // The display's clipboard text, read with xclip. The application's
    // events keep running meanwhile: when the page owns the clipboard, the
    // text comes from it, through the web view this thread drives.
    QString clipboard() const
    {
        QProcess read;
        read.setProcessEnvironment(displayEnvironment());
        read.start(QStringLiteral("xclip"), {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard")});
        QDeadlineTimer deadline(5000);
        while (!read.waitForFinished(10)) {
            if (deadline.hasExpired() || read.state() == QProcess::NotRunning) {
                end(read);
                return {};
            }
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        return QString::fromUtf8(read.readAllStandardOutput());
    }

    static void end(QProcess& process)
    {
        if (process.state() == QProcess::NotRunning)
            return;
        process.terminate();
        if (!process.waitForFinished(3000)) {
            process.kill();
            process.waitForFinished(3000);
        }
    }

    static bool waitUntil(const std::function<bool()>& done, int timeoutMs)
    {
        for (int waited = 0; waited < timeoutMs; waited += 50) {
            if (done())
                return true;
            QThread::msleep(50);
        }
        return done();
    }

    QTemporaryDir dir;
    int display = -1;
    int port = 0;
    QProcess xvnc;
    QProcess websockify;
    QProcess xmessage;
};

} // namespace pelmar::screentest
