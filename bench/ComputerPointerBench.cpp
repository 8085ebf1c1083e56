// One animated frame of the agent's pointer over the computer preview: the
// repaint of the arrow's old and new rectangles only (a 320 × 200 preview
// and a 1040 × 650 one), and the share of the overlay that frame repaints.
#include "BenchWorld.h"
#include "app/computer/private/AgentPointerOverlay.h"
#include "app/shell/AppContext.h"
#include "app/ui/Theme.h"
#include "core/base/Clock.h"

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QSettings>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace pelmar;

struct PointerBenchWorld : bench::AppWorld {

    PointerBenchWorld()
    {
        // Frames jump: each one is a new place, not a real-time glide.
        context->theme().setReduceMotion(true);
    }
};

AgentPointer pointerBenchAt(double x, double y, const QDateTime& at)
{
    AgentPointer pointer;
    pointer.x = x;
    pointer.y = y;
    pointer.at = at;
    return pointer;
}

void BM_AgentPointerFrame(benchmark::State& state)
{
    static PointerBenchWorld world;
    const int width = int(state.range(0));
    AgentPointerOverlay overlay(world.context->theme(), world.time);
    overlay.resize(width, width * 5 / 8);
    QImage target(overlay.size(), QImage::Format_ARGB32_Premultiplied);
    int step = 0;
    double shareSum = 0;
    overlay.setPointer(pointerBenchAt(0, 0, world.time.now()));
    for (auto _ : state) {
        const QRect before = overlay.arrowRect().toAlignedRect();
        ++step;
        overlay.setPointer(pointerBenchAt((step * 37) % 1280, (step * 23) % 800, world.time.now()));
        const QRect after = overlay.arrowRect().toAlignedRect();
        const QRegion region = QRegion(before.adjusted(-3, -3, 3, 3)) + after.adjusted(-3, -3, 3, 3);
        // The frame: what the overlay asked to repaint, drawn.
        overlay.render(&target, region.boundingRect().topLeft(), region, QWidget::RenderFlags());
        qint64 area = 0;
        for (const QRect& r : region)
            area += qint64(r.width()) * r.height();
        shareSum += double(area) / (double(width) * (width * 5 / 8));
    }
    state.counters["repaintedShare"] = benchmark::Counter(shareSum / double(state.iterations()));
}
BENCHMARK(BM_AgentPointerFrame)->Arg(320)->Arg(1040)->Unit(benchmark::kMicrosecond);

} // namespace
