// How long a computer's live screen takes from being made to "connected"
// against a real remote desktop on this machine (Xvnc behind websockify on
// loopback, tests/screen/RealScreen.h): the first screen of a process (the
// web engine starts with it) and every later one. Runs from the release
// build, which loads the web module unsanitized.
#include "app/computer/private/LiveScreen.h"
#include "app/computer/private/ScreenEvents.h"
#include "core/base/Clock.h"

#include "../tests/screen/RealScreen.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <benchmark/benchmark.h>

namespace {

using namespace pelmar;

// Makes a live screen on the desktop and waits for its page to connect;
// the time taken, or a negative number when it did not.
double screenBenchConnect(int port)
{
    auto events = std::make_shared<ScreenEvents>();
    QWidget host;
    host.resize(1040, 716);
    host.show();
    QElapsedTimer clock;
    clock.start();
    bool connected = false;
    auto screen = std::make_unique<LiveScreen>(QUrl(QString("ws://127.0.0.1:%1").arg(port)), false, true, events,
                                               nullptr, Clock::system(), ScreenModule::shared(), &host);
    QObject::connect(screen.get(), &LiveScreen::phaseWritten, [&](const QString& phase) {
        connected = connected || phase == QLatin1String("connected");
    });
    screen->setGeometry(host.rect());
    screen->show();
    QDeadlineTimer deadline(30000);
    while (!connected && !deadline.hasExpired()) {
        QEventLoop beat;
        QTimer::singleShot(1, &beat, [] {});
        beat.processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return connected ? double(clock.nsecsElapsed()) / 1e9 : -1;
}

void BM_ScreenOpenToConnected(benchmark::State& state)
{
    if (const QStringList absent = screentest::RealScreen::missing(); !absent.isEmpty()) {
        state.SkipWithError(QString(QStringLiteral("needs ") + absent.join(u", ")).toStdString().c_str());
        return;
    }
    // The engine refuses its sandbox as root and has no GPU here.
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu --no-sandbox");
    screentest::RealScreen desktop;
    QString why;
    if (!desktop.start(why)) {
        state.SkipWithError(why.toStdString().c_str());
        return;
    }
    const double first = screenBenchConnect(desktop.port);
    state.counters["first_ms"] = first * 1000;
    for (auto _ : state) {
        const double seconds = screenBenchConnect(desktop.port);
        if (seconds < 0) {
            state.SkipWithError("the screen did not connect");
            return;
        }
        state.SetIterationTime(seconds);
    }
}
BENCHMARK(BM_ScreenOpenToConnected)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

} // namespace
