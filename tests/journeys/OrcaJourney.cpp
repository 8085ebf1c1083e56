#include "OrcaJourney.h"

#include "XSession.h"

#include "support/EventLoop.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QTimer>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace pelmar::journey {

using Clock = std::chrono::steady_clock;

// A beat from the window's event loop every few milliseconds, and a thread
// of its own that measures the gaps between them.
struct OrcaJourney::Watchdog {
    std::atomic<Clock::rep> lastBeat{Clock::now().time_since_epoch().count()};
    std::atomic<Clock::rep> longest{0};
    std::mutex lock;
    std::condition_variable wake;
    bool stopping = false;
    QTimer beat;
    std::thread watcher;

    Watchdog()
    {
        beat.setInterval(10);
        QObject::connect(&beat, &QTimer::timeout, [this] {
            const Clock::rep now = Clock::now().time_since_epoch().count();
            note(now - lastBeat.exchange(now));
        });
        beat.start();
        watcher = std::thread([this] {
            std::unique_lock<std::mutex> held(lock);
            while (!wake.wait_for(held, std::chrono::milliseconds(100), [this] { return stopping; })) {
                const Clock::duration gap = Clock::now().time_since_epoch() - Clock::duration(lastBeat.load());
                if (gap > stallLimit) {
                    // The window is stuck inside an event: no assertion can
                    // run on its thread any more.
                    std::fprintf(stderr, "the window handled no event for %lld s: it is frozen\n",
                                 (long long)std::chrono::duration_cast<std::chrono::seconds>(gap).count());
                    std::fflush(stderr);
                    std::abort();
                }
            }
        });
    }

    ~Watchdog()
    {
        {
            std::lock_guard<std::mutex> held(lock);
            stopping = true;
        }
        wake.notify_all();
        watcher.join();
    }

    void note(Clock::rep gap)
    {
        Clock::rep seen = longest.load();
        while (gap > seen && !longest.compare_exchange_weak(seen, gap)) {
        }
    }
};

void OrcaJourney::SetUp()
{
    m_lateRowQuestions = std::make_unique<test::ExpectedQtMessage>(
        QStringLiteral("^QAccessibleTable::child: Invalid index at: \\d+ \\d+$"));
    Journey::SetUp();
    if (HasFatalFailure() || IsSkipped())
        return;
    ASSERT_FALSE(world().session->spokenFile().isEmpty()) << "the session has no screen reader: name the suite Orca…";
    m_watchdog = std::make_shared<Watchdog>();
    // Orca reads the window's title once it has caught up with the window
    // coming up; a key sent before would reach the window before Orca has
    // seen it, and Orca would take what the key did as already known.
    ASSERT_TRUE(waitToHear(window().windowTitle(), 0, "the window's title as it came up", 120000));
    waitForQuiet();
}

bool OrcaJourney::pressUntil(std::initializer_list<const char*> keys, const std::function<bool()>& done, int times)
{
    for (int i = 0; i < times && !done(); ++i) {
        input.chord(keys);
        test::waitUntil(done, 1500);
    }
    return done();
}

void OrcaJourney::TearDown()
{
    if (m_watchdog) {
        EXPECT_LT(longestPause(), pauseLimit) << "the window stopped answering for a while";
        m_watchdog.reset();
    }
    Journey::TearDown();
    m_lateRowQuestions.reset();
}

std::chrono::milliseconds OrcaJourney::longestPause() const
{
    if (!m_watchdog)
        return {};
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::duration(m_watchdog->longest.load()));
}

QStringList OrcaJourney::heard() const
{
    QFile file(world().session->spokenFile());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    // The line being written has no line feed yet.
    lines.removeLast();
    return lines;
}

QString OrcaJourney::heardSince(int mark) const
{
    return heard().mid(mark).join(QStringLiteral(" / "));
}

bool OrcaJourney::waitToHear(const QString& words, int mark, const char* what, int timeoutMs)
{
    const bool said = test::waitUntil(
        [&] {
            const QStringList lines = heard();
            for (qsizetype i = mark; i < lines.size(); ++i) {
                if (lines[i].contains(words))
                    return true;
            }
            return false;
        },
        timeoutMs);
    EXPECT_TRUE(said) << "Orca never said \"" << words.toStdString() << "\" (" << what << "); it said: "
                      << heardSince(mark).toStdString();
    return said;
}

void OrcaJourney::waitForQuiet(int quietMs, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    int count = heardCount();
    QDeadlineTimer quiet(quietMs);
    test::waitUntil(
        [&] {
            if (const int now = heardCount(); now != count) {
                count = now;
                quiet = QDeadlineTimer(quietMs);
            }
            return quiet.hasExpired() || deadline.hasExpired();
        },
        timeoutMs + quietMs);
}

} // namespace pelmar::journey
