#include "OrcaJourney.h"

#include "XSession.h"

#include "app/ui/Announcer.h"

#include "support/EventLoop.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QProcess>
#include <QTimer>
#include <QWidget>

#include <algorithm>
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

    void reset()
    {
        lastBeat = Clock::now().time_since_epoch().count();
        longest = 0;
    }

    void note(Clock::rep gap)
    {
        Clock::rep seen = longest.load();
        while (gap > seen && !longest.compare_exchange_weak(seen, gap)) {
        }
    }
};

// The journey's own AT-SPI client (atspi_events.py), in a process of its
// own on the journey's accessibility bus: each event the window sends a
// reader, in the order the bus gave them.
struct OrcaJourney::EventWatch {
    struct Event {
        QString type;
        int detail = 0;
        QString role;
        QString name;
    };
    QProcess client;
    QByteArray partial;
    bool ready = false;
    QList<Event> events;

    EventWatch()
    {
        QObject::connect(&client, &QProcess::readyReadStandardOutput, [this] { read(); });
    }

    ~EventWatch()
    {
        if (client.state() == QProcess::NotRunning)
            return;
        client.closeWriteChannel();
        if (!client.waitForFinished(10000)) {
            client.kill();
            client.waitForFinished();
        }
    }

    void read()
    {
        partial += client.readAllStandardOutput();
        for (qsizetype end = partial.indexOf('\n'); end >= 0; end = partial.indexOf('\n')) {
            const QByteArray line = partial.left(end);
            partial.remove(0, end + 1);
            if (line == "ready") {
                ready = true;
                continue;
            }
            const QJsonObject fields = QJsonDocument::fromJson(line).object();
            events.append({fields.value(u"type").toString(), fields.value(u"detail").toInt(),
                           fields.value(u"role").toString(), fields.value(u"name").toString()});
        }
    }

    // Whether an event after the first `from` is the kind `sent` names.
    bool sent(int from, Sent kind, const QString& words) const
    {
        for (qsizetype i = from; i < events.size(); ++i) {
            const Event& event = events[i];
            switch (kind) {
            case Sent::anything:
                return true;
            case Sent::announcement:
                if (event.type.startsWith(u"object:announcement") && event.name.contains(words))
                    return true;
                if (event.type == u"object:state-changed:showing" && event.detail == 1 &&
                    event.role == u"notification" && event.name.contains(words))
                    return true;
                break;
            case Sent::focus:
                if (event.type == u"object:state-changed:focused" && event.detail == 1 && event.name.contains(words))
                    return true;
                break;
            }
        }
        return false;
    }
};

// Counts the keys that reach the window's widgets: the reader's registry
// holds each one first, and lets it through late when it is busy.
struct OrcaJourney::KeyArrivals : QObject {
    int arrived = 0;

    bool eventFilter(QObject* target, QEvent* event) override
    {
        if (event->type() == QEvent::Shortcut) {
            ++arrived;
        } else if (event->type() == QEvent::KeyPress && target->isWidgetType()) {
            switch (static_cast<QKeyEvent*>(event)->key()) {
            case Qt::Key_Shift:
            case Qt::Key_Control:
            case Qt::Key_Alt:
            case Qt::Key_Meta:
                break;
            default:
                ++arrived;
            }
        }
        return false;
    }
};

namespace {

// Debian's own interpreter, where its python3-pyatspi lives (a Python of
// another make earlier in PATH has none).
QString readerPython()
{
    const QString debian = QStringLiteral("/usr/bin/python3");
    return QFileInfo(debian).isExecutable() ? debian : QStringLiteral("python3");
}

constexpr int hangGuardMs = int(std::chrono::milliseconds(OrcaJourney::hangGuard).count());

} // namespace

OrcaJourney::OrcaJourney() = default;
OrcaJourney::~OrcaJourney() = default;

void OrcaJourney::SetUp()
{
    m_lateRowQuestions = std::make_unique<test::ExpectedQtMessage>(
        QStringLiteral("^QAccessibleTable::child: Invalid index at: \\d+ \\d+$"));
    m_lateKeyAnswers = std::make_unique<test::ExpectedQtMessage>(
        QStringLiteral("^QSpiApplication::keyEventError .*NoReply"));
    m_strayKeyAnswers = std::make_unique<test::ExpectedQtMessage>(
        QStringLiteral("^QSpiApplication::notifyKeyboardListenerCallback with no queued key called$"));
    Journey::SetUp();
    if (HasFatalFailure() || IsSkipped())
        return;
    ASSERT_FALSE(world().session->spokenFile().isEmpty()) << "the session has no screen reader: name the suite Orca…";
    m_watchdog = std::make_shared<Watchdog>();
    m_keys = std::make_unique<KeyArrivals>();
    qApp->installEventFilter(m_keys.get());
    m_events = std::make_unique<EventWatch>();
    m_events->client.start(readerPython(), {QStringLiteral(PELMAR_ATSPI_EVENTS),
                                      QString::number(QCoreApplication::applicationPid())});
    ASSERT_TRUE(waitFor([&] { return m_events->ready || m_events->client.state() == QProcess::NotRunning; },
                        "the AT-SPI event client listening", hangGuardMs));
    ASSERT_TRUE(m_events->ready) << "the AT-SPI event client failed: "
                                 << m_events->client.readAllStandardError().toStdString();
    // Orca reads the window's title once it has caught up with the window
    // coming up; a key sent before would reach the window before Orca has
    // seen it, and Orca would take what the key did as already known.
    const QString title = window().windowTitle();
    const bool said = test::waitUntil(
        [&] {
            const QStringList lines = heard();
            return std::any_of(lines.cbegin(), lines.cend(), [&](const QString& line) { return line.contains(title); });
        },
        hangGuardMs);
    ASSERT_TRUE(said) << "Orca never said the window's title as it came up; it said: " << heardSince(0).toStdString();
    waitForQuiet();
}

bool OrcaJourney::pressUntil(std::initializer_list<const char*> keys, const std::function<bool()>& done, int times)
{
    for (int i = 0; i < times && !done(); ++i) {
        const int before = m_keys ? m_keys->arrived : 0;
        input.chord(keys);
        // The moment for the key's effect counts from when it arrived; a key
        // the reader kept never arrives, and is pressed again.
        test::waitUntil([&] { return done() || !m_keys || m_keys->arrived > before; }, hangGuardMs);
        test::waitUntil(done, 1500);
    }
    return done();
}

bool OrcaJourney::pressAndDeliver(std::initializer_list<const char*> keys, const char* what)
{
    const int before = m_keys ? m_keys->arrived : 0;
    input.chord(keys);
    return waitFor([&] { return !m_keys || m_keys->arrived > before; }, what, hangGuardMs);
}

void OrcaJourney::TearDown()
{
    // The watchdog has stopped the journey already if the window froze;
    // how long it may answer in a journey is for the journey to bound,
    // against the same run's idle window.
    // Told in the test's log all the same: how the window answered.
    std::fprintf(stderr, "the window's longest pause in the journey: %lld ms\n", (long long)longestPause().count());
    m_watchdog.reset();
    m_events.reset();
    if (m_keys)
        qApp->removeEventFilter(m_keys.get());
    m_keys.reset();
    Journey::TearDown();
    m_strayKeyAnswers.reset();
    m_lateKeyAnswers.reset();
    m_lateRowQuestions.reset();
}

std::chrono::milliseconds OrcaJourney::longestPause() const
{
    if (!m_watchdog)
        return {};
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::duration(m_watchdog->longest.load()));
}

void OrcaJourney::resetLongestPause()
{
    if (m_watchdog)
        m_watchdog->reset();
}

std::chrono::milliseconds OrcaJourney::idlePause()
{
    if (!m_watchdog)
        return {};
    waitForQuiet();
    int beats = 0;
    QObject probe;
    QObject::connect(&m_watchdog->beat, &QTimer::timeout, &probe, [&beats] { ++beats; });
    m_watchdog->reset();
    EXPECT_TRUE(waitFor([&beats] { return beats >= 100; }, "a hundred idle beats", hangGuardMs));
    return longestPause();
}

OrcaJourney::Mark OrcaJourney::heardCount() const
{
    return {int(heard().size()), m_events ? int(m_events->events.size()) : 0};
}

QString OrcaJourney::sentSince(const Mark& mark) const
{
    QStringList told;
    if (m_events)
        for (qsizetype i = mark.sent; i < m_events->events.size(); ++i) {
            const EventWatch::Event& event = m_events->events[i];
            told.append(event.type + u'(' + QString::number(event.detail) + u") " + event.role + u" \"" + event.name +
                        u'"');
        }
    return told.join(QStringLiteral(" / "));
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

bool OrcaJourney::waitToHear(const QString& words, const Mark& mark, const char* what, Sent sent)
{
    const auto said = [&] {
        const QStringList lines = heard();
        for (qsizetype i = mark.spoken; i < lines.size(); ++i) {
            if (lines[i].contains(words))
                return true;
        }
        return false;
    };
    // Orca speaks from what the window tells it: until the window has,
    // there is nothing to wait for from Orca.
    const bool told =
        test::waitUntil([&] { return said() || (m_events && m_events->sent(mark.sent, sent, words)); }, hangGuardMs);
    if (!told) {
        ADD_FAILURE() << "the window told a screen reader nothing of \"" << words.toStdString() << "\" (" << what
                      << "); it sent: " << sentSince(mark).toStdString() << "; Orca said: " << heardSince(mark).toStdString();
        return false;
    }
    const bool heardIt = test::waitUntil(said, hangGuardMs);
    EXPECT_TRUE(heardIt) << "Orca never said \"" << words.toStdString() << "\" (" << what
                         << ") though the window told it: " << sentSince(mark).toStdString()
                         << "; it said: " << heardSince(mark).toStdString();
    return heardIt;
}

bool OrcaJourney::hearAnnounced(const QString& words, const Mark& mark, const char* what)
{
    // The announcement leaves on the window's next turn.
    test::drainEvents();
    const QString last = Announcer::lastSaid(&window());
    if (!last.contains(words)) {
        ADD_FAILURE() << "the window never announced \"" << words.toStdString() << "\" (" << what
                      << "); its last announcement: \"" << last.toStdString() << '"';
        return false;
    }
    return waitToHear(words, mark, what, Sent::announcement);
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
