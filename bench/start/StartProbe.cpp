// The start-up probe: Pelmar itself, launched by the start benchmarks (and
// by one test) with a fresh profile. The parent passes the moment it spawned
// the process (PELMAR_PROBE_T0, CLOCK_MONOTONIC nanoseconds); the probe
// prints how long it took until the main window had painted (and the
// processor time it had used by then), which heavy Qt
// modules were mapped then, and — after PELMAR_PROBE_HOLD_MS more — its
// resident memory and the heavy modules again, then quits. It exits 3 when a
// heavy module was mapped at the first window.

#include "app/shell/Launch.h"
#include "app/shell/AppContext.h"
#include "app/state/DesktopSession.h"
#include "core/base/HeapSettings.h"

#include <QApplication>
#include <QFile>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <sys/resource.h>

#include <cstdio>
#include <ctime>

namespace {

// Whether the main screen was reached and reported: a launch that handed
// over to a running Pelmar, or never signed in, fails the probe.
bool probeReported = false;

qint64 monotonicNanoseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// The heavy Qt libraries this process has mapped, space-separated.
QByteArray heavyModulesMapped()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return "unreadable";
    const QByteArray all = maps.readAll();
    QByteArray found;
    for (const char* name : {"libQt6Multimedia", "libQt6WebEngineCore", "libQt6Pdf"}) {
        if (all.contains(name))
            found += (found.isEmpty() ? "" : " ") + QByteArray(name);
    }
    return found.isEmpty() ? QByteArray("none") : found;
}

// The processor time this process has used so far, on all its threads:
// on a machine whose cores are shared, the start's own work apart from
// the time it waited for its core.
double processorMilliseconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto ms = [](const timeval& t) { return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

qint64 residentKilobytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// Waits for the window's first paint, then for the first paint of the
// signed-in main screen, and reports each.
class PaintWatch final : public QObject {
public:
    PaintWatch(QWidget& window, pelmar::AppContext& context, qint64 start, int holdMs)
        : QObject(&window), m_context(context), m_start(start), m_holdMs(holdMs)
    {
        // Any widget's paint counts: the screens inside the window paint
        // themselves.
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !m_scheduled) {
            m_scheduled = true;
            QTimer::singleShot(0, this, [this] {
                m_scheduled = false;
                painted();
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void painted()
    {
        const double ms = double(monotonicNanoseconds() - m_start) / 1e6;
        if (!m_firstDone) {
            m_firstDone = true;
            const double processor = processorMilliseconds();
            m_heavyAtFirst = heavyModulesMapped();
            std::printf("first-window-ms %.2f\nfirst-window-cpu-ms %.2f\nheavy-at-first-window %s\n", ms, processor,
                        m_heavyAtFirst.constData());
            std::fflush(stdout);
        }
        if (!m_mainDone && m_context.session().phase() == pelmar::DesktopSession::Phase::signedIn) {
            m_mainDone = true;
            std::printf("main-screen-ms %.2f\n", ms);
            std::fflush(stdout);
            qApp->removeEventFilter(this);
            QTimer::singleShot(m_holdMs, this, [this] {
                std::printf("resident-kb %lld\nheavy-after-hold %s\n", residentKilobytes(),
                            heavyModulesMapped().constData());
                std::fflush(stdout);
                probeReported = true;
                QCoreApplication::exit(m_heavyAtFirst == "none" ? 0 : 3);
            });
        }
    }

    pelmar::AppContext& m_context;
    qint64 m_start = 0;
    int m_holdMs = 0;
    bool m_firstDone = false;
    bool m_mainDone = false;
    bool m_scheduled = false;
    QByteArray m_heavyAtFirst;
};

} // namespace

int main(int argc, char* argv[])
{
    // The heap as Pelmar itself sets it: the resident memory is Pelmar's.
    pelmar::settleHeap();
    bool fromParent = false;
    qint64 start = qEnvironmentVariable("PELMAR_PROBE_T0").toLongLong(&fromParent);
    if (!fromParent)
        start = monotonicNanoseconds();
    const int holdMs = qEnvironmentVariableIntValue("PELMAR_PROBE_HOLD_MS");
    const int status = pelmar::runApplication(argc, argv, [start, holdMs](QWidget& window, pelmar::AppContext& context) {
        new PaintWatch(window, context, start, holdMs);
        // A probe that never reaches its main screen still ends.
        QTimer::singleShot(holdMs + 60'000, [] { QCoreApplication::exit(4); });
    });
    return probeReported ? status : (status ? status : 5);
}
