// The call banner's wave redraws up to sixty times a second while a call
// is live: one frame (the bars' memory step and their painting at a 2×
// pixel ratio) must stay far under a millisecond. And the wave's frame
// timer runs only while the wave shows.
#include "app/call/private/BannerWave.h"
#include "core/base/Clock.h"
#include "core/store/AppStore.h"

#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

using namespace pelmar;

QList<double> callBannerBenchLevels(int tick)
{
    QList<double> levels;
    for (int i = 0; i < 24; ++i)
        levels.append(0.5 + 0.5 * std::sin(tick * 0.7 + i * 0.4));
    return levels;
}

void BM_BannerWaveFrame(benchmark::State& state)
{
    QImage canvas(640, 48, QImage::Format_ARGB32_Premultiplied);
    canvas.setDevicePixelRatio(2);
    BannerWave::Memory memory;
    QDateTime now = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000, Qt::UTC);
    int tick = 0;
    const QList<double> levels[2] = {callBannerBenchLevels(0), callBannerBenchLevels(1)};
    for (auto _ : state) {
        now = now.addMSecs(16);
        const auto heights = memory.step(levels[++tick % 2], true, now);
        canvas.fill(Qt::transparent);
        QPainter painter(&canvas);
        BannerWave::paintBars(painter, QSizeF(320, 24), heights, QColor(29, 29, 31));
        painter.end();
        benchmark::DoNotOptimize(canvas.constBits());
    }
}
BENCHMARK(BM_BannerWaveFrame)->Unit(benchmark::kMicrosecond);

// A wave that is made but not shown (the banner while ringing, or a call
// with an activity) keeps no timer running.
void BM_BannerWaveHiddenRunsNoTimer(benchmark::State& state)
{
    VirtualTime time;
    AppStore store(AppStore::Setup{nullptr, &time, &time});
    BannerWave wave(store, time);
    wave.resize(320, 24);
    int running = 0;
    for (auto _ : state) {
        wave.hide();
        running += wave.framesRunning() ? 1 : 0;
    }
    state.counters["timers_running"] = running;
    if (running)
        state.SkipWithError("a hidden wave runs its frame timer");
}
BENCHMARK(BM_BannerWaveHiddenRunsNoTimer)->Iterations(100);

} // namespace
