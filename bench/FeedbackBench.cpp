// The diagnostics text of an issue report at its largest: 400 activity
// lines and two logs of 256 KiB read from disk, redacted line by line. It is
// built off the GUI thread at a submit; the target is 50 ms.
#include "BenchMain.h"

#include "core/feedback/DeviceFacts.h"
#include "core/feedback/Diagnostics.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

using namespace pelmar;

void BM_FeedbackDiagnosticsText(benchmark::State& state)
{
    QTemporaryDir dir;
    for (const char* name : {"computer-stream.log", "voice-call.log"}) {
        QFile file(dir.filePath(QString::fromLatin1(name)));
        if (!file.open(QIODevice::WriteOnly)) {
            state.SkipWithError("no temporary log");
            return;
        }
        QByteArray log;
        for (int i = 0; log.size() < 262'144; ++i)
            log += QStringLiteral("2026-12-18T10:%1 frame %2 sent to https://box.example/s?token=abc%2 in 14 ms\n")
                       .arg(i % 60)
                       .arg(i)
                       .toUtf8();
        file.write(log);
    }
    QStringList activity;
    for (int i = 0; i < 400; ++i)
        activity.append(QStringLiteral("2026-12-18T10:00:00.000Z api user/quota 503 in %1 ms").arg(i));
    const DeviceFacts facts{"Linux", "0.1.0 (1)", "ThinkPad", "Debian GNU/Linux 12", "en", "Europe/Berlin"};
    const QStringList store{"Signed in: yes", "Agents: 12, groups: 2", "Computer: running, stream connected",
                            "Open chat: a1"};
    qsizetype size = 0;
    for (auto _ : state) {
        const QString text = Diagnostics::text(facts, store, activity, Diagnostics::logTails(dir.path()));
        size = text.size();
        benchmark::DoNotOptimize(size);
    }
    state.counters["chars"] = double(size);
}
BENCHMARK(BM_FeedbackDiagnosticsText)->Unit(benchmark::kMillisecond);

} // namespace
