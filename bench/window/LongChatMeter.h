#pragma once

// What the long-chat benchmark reads of the window thread while it runs:
// its processor time (the thread's own clock, to the nanosecond), its
// stretches (from waking to blocking again: the longest is the frame a
// person may see stutter), and when the transcript was last put on screen
// (the end of a stretch in which its rows were painted, which is when the
// frame goes to the X server).

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <ctime>
#include <functional>

namespace pelmar::bench {

inline qint64 monotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

inline qint64 threadCpuNs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

inline qint64 processCpuNs()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

class WindowThreadMeter final : public QObject {
public:
    WindowThreadMeter()
    {
        QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
        connect(dispatcher, &QAbstractEventDispatcher::awake, this, [this] {
            if (m_stretchStart < 0)
                m_stretchStart = monotonicNs();
        });
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] { endStretch(); });
        QCoreApplication::instance()->installEventFilter(this);
    }

    // The widget whose paints count as the transcript put on screen.
    void watch(QWidget* viewport) { m_watched = viewport; }
    // Called at the end of each stretch that painted the watched widget,
    // with the time it ended.
    std::function<void(qint64 ns)> shown;

    // The longest stretch since the last reset, in nanoseconds.
    qint64 longest() const { return m_longest; }
    void resetLongest() { m_longest = 0; }

    // Runs the event loop for `ms` of real time.
    static void wait(int ms)
    {
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
    }
    // Runs the event loop until `done` holds, for at most `ms`; whether it did.
    static bool waitFor(const std::function<bool()>& done, int ms)
    {
        const qint64 until = monotonicNs() + qint64(ms) * 1'000'000;
        while (!done()) {
            if (monotonicNs() > until)
                return false;
            wait(2);
        }
        return true;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && m_watched && watched == m_watched)
            m_painted = true;
        return false;
    }

private:
    void endStretch()
    {
        const qint64 now = monotonicNs();
        if (m_stretchStart >= 0) {
            m_longest = std::max(m_longest, now - m_stretchStart);
            m_stretchStart = -1;
        }
        if (m_painted) {
            m_painted = false;
            if (shown)
                shown(now);
        }
    }

    QPointer<QWidget> m_watched;
    qint64 m_stretchStart = -1;
    qint64 m_longest = 0;
    bool m_painted = false;
};

} // namespace pelmar::bench
