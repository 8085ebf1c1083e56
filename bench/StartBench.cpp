// Cold start and resident memory of `pelmar --demo`, measured on the real
// executable: each run starts the start-up probe (Pelmar with a reporting
// hook, see start/StartProbe.cpp) as a new process with a fresh profile in a
// temporary home, on the offscreen platform.

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <ctime>
#include <map>

namespace {

qint64 startBenchNow()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// The probe's report as key → value, or empty when it failed.
std::map<QByteArray, QByteArray> runStartProbe(int holdMs)
{
    QTemporaryDir home;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home.path());
    for (const char* folder : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"}) {
        const QString path = home.filePath(QString::fromLatin1(folder).toLower());
        QDir().mkpath(path);
        environment.insert(QString::fromLatin1(folder), path);
    }
    // A runtime folder of its own: Pelmar keeps one instance per user there,
    // and a probe must never hand over to a Pelmar already running.
    const QString runtime = home.filePath(QStringLiteral("runtime"));
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("PELMAR_PROBE_HOLD_MS"), QString::number(holdMs));

    QProcess probe;
    probe.setProgram(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("pelmar_start_probe")));
    probe.setArguments({QStringLiteral("--demo")});
    environment.insert(QStringLiteral("PELMAR_PROBE_T0"), QString::number(startBenchNow()));
    probe.setProcessEnvironment(environment);
    probe.start();
    if (!probe.waitForFinished(holdMs + 90'000))
        probe.kill();
    std::map<QByteArray, QByteArray> report;
    for (const QByteArray& line : probe.readAllStandardOutput().split('\n')) {
        const qsizetype space = line.indexOf(' ');
        if (space > 0)
            report[line.left(space)] = line.mid(space + 1);
    }
    return report;
}

// From spawning the process to the first painted window, and on to the
// signed-in main screen of the demo world.
void ColdStartToFirstWindow(benchmark::State& state)
{
    double mainScreen = 0;
    double processor = 0;
    int runs = 0;
    for (auto _ : state) {
        auto report = runStartProbe(0);
        if (!report.count("first-window-ms") || !report.count("main-screen-ms")) {
            state.SkipWithError("the probe did not report (is pelmar_start_probe built?)");
            return;
        }
        state.SetIterationTime(report["first-window-ms"].toDouble() / 1000.0);
        mainScreen += report["main-screen-ms"].toDouble();
        processor += report["first-window-cpu-ms"].toDouble();
        ++runs;
        state.counters["heavy_modules_at_first_window"] = report["heavy-at-first-window"] == "none" ? 0 : 1;
    }
    if (runs) {
        state.counters["main_screen_ms"] = mainScreen / runs;
        // The start's own work up to the window, apart from the waits for
        // a shared core that the manual time counts.
        state.counters["cpu_ms_at_first_window"] = processor / runs;
    }
}
BENCHMARK(ColdStartToFirstWindow)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

// Resident memory 5 s after the main screen appears.
void ResidentMemoryFiveSecondsAfterWindow(benchmark::State& state)
{
    for (auto _ : state) {
        auto report = runStartProbe(5000);
        if (!report.count("resident-kb")) {
            state.SkipWithError("the probe did not report (is pelmar_start_probe built?)");
            return;
        }
        state.counters["resident_MB"] = report["resident-kb"].toDouble() / 1024.0;
        state.counters["heavy_modules_after"] = report["heavy-after-hold"] == "none" ? 0 : 1;
    }
}
BENCHMARK(ResidentMemoryFiveSecondsAfterWindow)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
