// A trigger popover's sentence of 20 pills: laid out afresh at a new width
// within 1 ms, and a repaint at the same width answered from the flow's
// memo without measuring the pills again.
#include "BenchMain.h"

#include "app/routines/private/FlowLine.h"
#include "app/routines/private/Pills.h"
#include "app/ui/Theme.h"

#include <QImage>
#include <QSettings>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

using namespace pelmar;

struct RoutinePillsBenchWorld {
    QTemporaryDir dir;
    QSettings settings{dir.filePath("s.ini"), QSettings::IniFormat};
    Theme theme{settings, nullptr};
    QWidget popover;
    FlowLine* flow = new FlowLine(6, 6, &popover);

    RoutinePillsBenchWorld()
    {
        for (int i = 0; i < 20; ++i) {
            if (i % 4 == 3) {
                flow->addWidget(new PillField(theme, "Project IDs", "All projects", QString("id-%1").arg(i), false, 300,
                                              {}, {}));
            } else {
                flow->addWidget(new ChoicePill<int>(theme, "Minute", {{i, QString("Choice %1").arg(i)}}, {}, i, {}));
            }
        }
        popover.resize(316, 400);
        popover.show();
    }
};

std::unique_ptr<RoutinePillsBenchWorld>& routinePillsBenchSlot()
{
    static std::unique_ptr<RoutinePillsBenchWorld> world;
    return world;
}

RoutinePillsBenchWorld& routinePillsBenchWorld()
{
    std::unique_ptr<RoutinePillsBenchWorld>& world = routinePillsBenchSlot();
    if (!world) {
        world = std::make_unique<RoutinePillsBenchWorld>();
        bench::atExit([] { routinePillsBenchSlot().reset(); });
    }
    return *world;
}

// A new width: every pill measured, the lines made and the pills placed.
void BM_RoutinePopoverLayout(benchmark::State& state)
{
    RoutinePillsBenchWorld& world = routinePillsBenchWorld();
    int width = 300;
    for (auto _ : state) {
        width = width == 300 ? 301 : 300;
        world.flow->invalidate();
        const int height = world.flow->heightForWidth(width);
        world.flow->setGeometry(QRect(8, 8, width, height));
        benchmark::DoNotOptimize(height);
    }
}
BENCHMARK(BM_RoutinePopoverLayout)->Unit(benchmark::kMicrosecond);

// A repaint at the same width: the height question and the placement come
// from the memo.
void BM_RoutinePopoverRepaint(benchmark::State& state)
{
    RoutinePillsBenchWorld& world = routinePillsBenchWorld();
    world.flow->invalidate();
    const int before = world.flow->memoHits();
    QImage image(316, 400, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        const int height = world.flow->heightForWidth(300);
        world.flow->setGeometry(QRect(8, 8, 300, height));
        world.popover.render(&image);
    }
    state.counters["memoHits"] = double(world.flow->memoHits() - before) / double(state.iterations());
}
BENCHMARK(BM_RoutinePopoverRepaint)->Unit(benchmark::kMicrosecond);

} // namespace
