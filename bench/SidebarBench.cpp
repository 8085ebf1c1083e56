// The sidebar's list with 1,000 agents in 20 sections: deriving its order
// and blocks and laying it out after a roster change, one scroll frame
// painted offscreen, and one agent's change (a single row repainted).
#include "BenchMain.h"

#include "app/shell/AppContext.h"
#include "app/sidebar/AgentList.h"
#include "app/sidebar/SidebarBlocks.h"
#include "app/signin/DesktopSession.h"
#include "core/backend/BackendEvent.h"
#include "core/base/Clock.h"
#include "core/store/AppStore.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>

#include <qcorotask.h>

#include <benchmark/benchmark.h>

namespace {

using namespace pelmar;

QList<Agent> sidebarBenchRoster()
{
    QList<Agent> agents;
    for (int i = 0; i < 1000; ++i) {
        Agent agent;
        agent.id = QStringLiteral("agent-%1").arg(i, 4, 10, QLatin1Char('0'));
        agent.name = QStringLiteral("Agent number %1").arg(i);
        agent.title = i % 3 == 0 ? QStringLiteral("Researcher") : QString();
        agent.description = QStringLiteral("Keeps track of the %1th project and reports every morning").arg(i);
        agent.lastActivityAt = 1.77e12 - i * 3.6e6;
        agent.hasUnread = i % 7 == 0;
        agent.isRunning = i % 11 == 0;
        agents.append(agent);
    }
    return agents;
}

QList<SidebarSection> sidebarBenchSections(const QList<Agent>& agents)
{
    QList<SidebarSection> sections;
    for (int s = 0; s < 20; ++s) {
        SidebarSection section{QStringLiteral("section-%1").arg(s), QStringLiteral("Section %1").arg(s), {}};
        for (int i = s * 50; i < (s + 1) * 50; ++i)
            section.agentIds.append(agents[i].id);
        sections.append(section);
    }
    sections.append({QStringLiteral("__agents__"), QStringLiteral("Unassigned"), {}});
    return sections;
}

// One demo window's models with the big roster in its store.
struct SidebarBenchWorld {
    QTemporaryDir dir;
    QSettings settings{dir.filePath("s.ini"), QSettings::IniFormat};
    QSettings drafts{dir.filePath("d.ini"), QSettings::IniFormat};
    VirtualTime time;
    std::unique_ptr<AppContext> context;
    std::unique_ptr<AgentList> list;
    QList<Agent> agents = sidebarBenchRoster();

    SidebarBenchWorld()
    {
        AppContext::Setup setup;
        setup.demo = true;
        setup.settings = &settings;
        setup.demoDrafts = &drafts;
        setup.clock = &time;
        setup.sleeper = &time;
        setup.followDesktopScheme = false;
        context = std::make_unique<AppContext>(setup);
        QCoro::waitFor(context->session().start());
        QCoreApplication::processEvents();
        AppStore& store = context->store();
        store.apply(BackendEvent(BackendEvent::Agents{agents}));
        store.editSidebarSections([this](const QList<SidebarSection>&) { return sidebarBenchSections(agents); });
        QCoreApplication::processEvents();
        list = std::make_unique<AgentList>(*context);
        list->resize(320, 700);
        list->show();
        QCoreApplication::processEvents();
    }
};

SidebarBenchWorld& sidebarBenchWorld()
{
    static SidebarBenchWorld world;
    return world;
}

void BM_SidebarBlocksAndLayout(benchmark::State& state)
{
    const QList<Agent> agents = sidebarBenchRoster();
    const QList<SidebarSection> sections = sidebarBenchSections(agents);
    SidebarListLayout::Inputs in;
    in.width = 320;
    for (auto _ : state) {
        const SidebarBlocks blocks = SidebarBlocks::of(agents, {}, sections, {}, true);
        const SidebarListLayout laid = SidebarListLayout::of(blocks, in);
        benchmark::DoNotOptimize(laid.height);
    }
}
BENCHMARK(BM_SidebarBlocksAndLayout)->Unit(benchmark::kMillisecond);

void BM_SidebarRosterChange(benchmark::State& state)
{
    SidebarBenchWorld& world = sidebarBenchWorld();
    for (auto _ : state)
        world.list->rederive();
    state.counters["sections"] = double(world.list->blocks().sections.size());
    state.counters["items"] = double(world.list->listLayout().items.size());
}
BENCHMARK(BM_SidebarRosterChange)->Unit(benchmark::kMillisecond);

void BM_SidebarScrollFrame(benchmark::State& state)
{
    SidebarBenchWorld& world = sidebarBenchWorld();
    QScrollBar* bar = world.list->verticalScrollBar();
    QImage image(world.list->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    int step = 0;
    for (auto _ : state) {
        bar->setValue((step++ * 173) % std::max(1, bar->maximum()));
        image.fill(Qt::transparent);
        world.list->viewport()->render(&image);
    }
}
BENCHMARK(BM_SidebarScrollFrame)->Unit(benchmark::kMillisecond);

void BM_SidebarOneAgentChanges(benchmark::State& state)
{
    SidebarBenchWorld& world = sidebarBenchWorld();
    AppStore& store = world.context->store();
    Agent agent = world.agents[5];
    for (auto _ : state) {
        agent.hasUnread = !agent.hasUnread;
        store.apply(BackendEvent(BackendEvent::AgentUpserted{agent}));
        QCoreApplication::processEvents();
    }
    state.counters["derivations"] = double(world.list->derivations());
}
BENCHMARK(BM_SidebarOneAgentChanges)->Unit(benchmark::kMicrosecond);

} // namespace
