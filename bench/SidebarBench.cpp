// The sidebar's list with its agents in sections of 50 (1,000 agents in 20
// sections, and for the paths that grow with the roster 200 and 10,000
// agents too): deriving its order and blocks and laying it out after a
// roster change, one scroll frame painted offscreen, one agent's change (a
// single row repainted), and a drag moving over the list (its target found,
// nothing repainted).
#include "BenchMain.h"
#include "BenchWorld.h"

#include "app/shell/ViewParts.h"
#include "app/sidebar/AgentList.h"
#include "app/sidebar/SidebarBlocks.h"
#include "app/shell/AppContext.h"
#include "app/state/DesktopSession.h"
#include "app/state/SidebarState.h"
#include "core/backend/BackendEvent.h"
#include "core/base/Clock.h"
#include "core/sidebar/SidebarSections.h"
#include "core/store/AppStore.h"

#include <QApplication>
#include <QDropEvent>
#include <QImage>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>

#include <qcorotask.h>

#include <benchmark/benchmark.h>

#include <map>

namespace {

using namespace pelmar;

QList<Agent> sidebarBenchRoster(int size = 1000)
{
    QList<Agent> agents;
    for (int i = 0; i < size; ++i) {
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
    for (qsizetype s = 0; s < agents.size() / 50; ++s) {
        SidebarSection section{QStringLiteral("section-%1").arg(s), QStringLiteral("Section %1").arg(s), {}};
        for (int i = s * 50; i < (s + 1) * 50; ++i)
            section.agentIds.append(agents[i].id);
        sections.append(section);
    }
    sections.append({QStringLiteral("__agents__"), QStringLiteral("Unassigned"), {}});
    return sections;
}

// One window's models with the big roster and its sections in the store.
// No session runs: nothing scripted can replace the roster afterwards.
struct SidebarBenchWorld : bench::AppWorld {
    std::unique_ptr<AgentList> list;
    QList<Agent> agents;

    explicit SidebarBenchWorld(int size) : agents(sidebarBenchRoster(size))
    {
        AppStore& store = context->store();
        store.apply(BackendEvent(BackendEvent::Agents{agents}));
        store.applyHostSettings(
            JSON::object({{"sidebarSections", SidebarSections::encode(sidebarBenchSections(agents))}}));
        QCoreApplication::processEvents();
        list = std::make_unique<AgentList>(agentListModels(*context));
        list->resize(320, 700);
        list->show();
        QCoreApplication::processEvents();
    }

    // The world measured is the one described: its agents in sections of
    // 50.
    bool whole(benchmark::State& state) const
    {
        const AppStore& store = context->store();
        const qsizetype sections = store.sidebarSections() ? store.sidebarSections()->size() - 1 : 0;
        state.counters["agents"] = double(store.agents().size());
        state.counters["sections"] = double(sections);
        const qsizetype wanted = agents.size() / 50;
        if (store.agents().size() != agents.size() || sections != wanted
            || list->blocks().sections.size() != wanted) {
            state.SkipWithError("the sidebar's world is not its agents in sections of 50");
            return false;
        }
        return true;
    }
};

// Made on first use, one per roster size, and gone before the application
// object.
std::map<int, std::unique_ptr<SidebarBenchWorld>>& sidebarBenchSlots()
{
    static std::map<int, std::unique_ptr<SidebarBenchWorld>> worlds;
    return worlds;
}

SidebarBenchWorld& sidebarBenchWorld(int size = 1000)
{
    auto& worlds = sidebarBenchSlots();
    std::unique_ptr<SidebarBenchWorld>& world = worlds[size];
    if (!world) {
        if (worlds.size() == 1)
            bench::atExit([] { sidebarBenchSlots().clear(); });
        world = std::make_unique<SidebarBenchWorld>(size);
    }
    return *world;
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
    SidebarBenchWorld& world = sidebarBenchWorld(int(state.range(0)));
    if (!world.whole(state))
        return;
    for (auto _ : state)
        world.list->rederive();
    state.counters["items"] = double(world.list->listLayout().items.size());
}
BENCHMARK(BM_SidebarRosterChange)->Arg(200)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_SidebarScrollFrame(benchmark::State& state)
{
    SidebarBenchWorld& world = sidebarBenchWorld();
    if (!world.whole(state))
        return;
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

// The event applied, the store's announcements delivered and the list's
// window painted where it asked to be: one row.
void BM_SidebarOneAgentChanges(benchmark::State& state)
{
    SidebarBenchWorld& world = sidebarBenchWorld(int(state.range(0)));
    if (!world.whole(state))
        return;
    AppStore& store = world.context->store();
    Agent agent = world.agents[5];
    // The agent's row in view, wherever the scroll frames left the list.
    world.list->verticalScrollBar()->setValue(0);
    QCoreApplication::processEvents();
    const int derivations = world.list->derivations();
    const int paints = world.list->paints();
    for (auto _ : state) {
        agent.hasUnread = !agent.hasUnread;
        store.apply(BackendEvent(BackendEvent::AgentUpserted{agent}));
        QCoreApplication::processEvents();
    }
    state.counters["derivations"] = double(world.list->derivations() - derivations);
    state.counters["paintsPerChange"] = double(world.list->paints() - paints) / double(state.iterations());
}
BENCHMARK(BM_SidebarOneAgentChanges)->Arg(200)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// The last agent of the last section dragged over the first section: each
// move finds the same target, so nothing is repainted.
void BM_SidebarDragMove(benchmark::State& state)
{
    SidebarBenchWorld& world = sidebarBenchWorld();
    if (!world.whole(state))
        return;
    AgentList& list = *world.list;
    list.verticalScrollBar()->setValue(0);
    SidebarState& sidebar = world.context->sidebar();
    sidebar.setDragging(SidebarState::Dragged{SidebarState::Dragged::Kind::agent, world.agents.constLast().id});
    QMimeData data;
    data.setData(SidebarState::itemType, world.agents.constLast().id.toUtf8());
    QWidget* viewport = list.viewport();
    auto moveTo = [&](const QPoint& point) {
        QDragMoveEvent move(point, Qt::MoveAction, &data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(viewport, &move);
        return move.isAccepted();
    };
    const QRectF first = list.listLayout().sections.value(QStringLiteral("section-0"));
    const int x = int(first.center().x());
    const int top = int(first.top()) + 1;
    const int bottom = std::min(viewport->height() - 1, int(first.bottom()) - 1);
    // Qt hands moves only to the widget a drag has entered.
    QDragEnterEvent enter(QPoint(x, top), Qt::MoveAction, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(viewport, &enter);
    moveTo(QPoint(x, top));
    QCoreApplication::processEvents();
    const int paints = list.paints();
    int step = 0;
    bool found = true;
    for (auto _ : state) {
        found = moveTo(QPoint(x, top + (step++ * 37) % std::max(1, bottom - top))) && found;
    }
    QCoreApplication::processEvents();
    state.counters["found"] = found && list.listTarget() ? 1 : 0;
    state.counters["repaints"] = double(list.paints() - paints);
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(viewport, &leave);
    sidebar.setDragging(std::nullopt);
    QCoreApplication::processEvents();
}
BENCHMARK(BM_SidebarDragMove)->Unit(benchmark::kMicrosecond);

} // namespace
