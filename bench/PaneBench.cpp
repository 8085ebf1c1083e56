// The side pane on an agent's profile: opening it (the column, its page,
// the head, the tabs and the profile laid out and painted) within one 16 ms
// frame, and one step of a drag on its edge (the new width laid out and
// painted) within 8 ms.
#include "BenchMain.h"
#include "BenchWorld.h"

#include "app/pane/AgentPaneColumn.h"
#include "app/shell/ViewParts.h"
#include "app/shell/AppContext.h"
#include "app/state/PaneState.h"
#include "app/state/SidebarLayout.h"
#include "app/state/WindowState.h"
#include "core/backend/BackendEvent.h"
#include "core/base/Clock.h"
#include "core/store/ServiceLink.h"

#include <QApplication>
#include <QImage>
#include <QSettings>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

using namespace pelmar;

struct PaneBenchWorld : bench::AppWorld {

    PaneBenchWorld()
    {
        QList<Agent> agents;
        for (int i = 0; i < 40; ++i) {
            Agent agent;
            agent.id = QStringLiteral("agent-%1").arg(i);
            agent.name = QStringLiteral("Agent %1").arg(i);
            agent.title = QStringLiteral("Research lead");
            agent.description = QStringLiteral("Finds sources, reads them and writes short briefs with links.");
            agents.append(agent);
        }
        context->link().apply(BackendEvent(BackendEvent::Agents{agents}));
        QCoreApplication::processEvents();
        context->window().select(QStringLiteral("agent-7"), context->store());
        context->layout().setCollapsed(true);
        context->pane().open(PaneState::Section::profile, context->layout());
        QCoreApplication::processEvents();
    }
};

std::unique_ptr<PaneBenchWorld>& paneBenchSlot()
{
    static std::unique_ptr<PaneBenchWorld> world;
    return world;
}

PaneBenchWorld& paneBenchWorld()
{
    std::unique_ptr<PaneBenchWorld>& world = paneBenchSlot();
    if (!world) {
        world = std::make_unique<PaneBenchWorld>();
        bench::atExit([] { paneBenchSlot().reset(); });
    }
    return *world;
}

void BM_PaneOpen(benchmark::State& state)
{
    PaneBenchWorld& world = paneBenchWorld();
    QImage image(480, 760, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        AgentPaneColumn column(paneModels(*world.context));
        column.resize(480, 760);
        column.place(480, 1040, 88);
        column.show();
        QCoreApplication::sendPostedEvents();
        image.fill(Qt::transparent);
        column.render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_PaneOpen)->Unit(benchmark::kMillisecond);

void BM_PaneDragStep(benchmark::State& state)
{
    PaneBenchWorld& world = paneBenchWorld();
    PaneState& pane = world.context->pane();
    AgentPaneColumn column(paneModels(*world.context));
    column.resize(480, 760);
    column.place(480, 1040, 88);
    column.show();
    QCoreApplication::processEvents();
    QImage image(480, 760, QImage::Format_ARGB32_Premultiplied);
    double translation = 0;
    for (auto _ : state) {
        translation = translation >= 150 ? 0 : translation + 7;
        pane.drag(translation, 1040, 88);
        const int width = int(*pane.dragWidth());
        column.resize(width, 760);
        column.place(width, 1040, 88);
        QCoreApplication::sendPostedEvents();
        image.fill(Qt::transparent);
        column.render(&image, QPoint(), QRegion(0, 0, width, 760));
        benchmark::DoNotOptimize(image.constBits());
    }
    pane.endDrag();
}
BENCHMARK(BM_PaneDragStep)->Unit(benchmark::kMillisecond);

} // namespace
