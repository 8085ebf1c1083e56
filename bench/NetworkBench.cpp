// The agent network's force layout as the chart runs it: 300 ticks over all
// pairs, on a 1200 x 800 canvas, for a team of 50 and one of 200 agents
// with a sparse web of conversations and a few groups.
#include "BenchMain.h"
#include "BenchWorld.h"

#include "app/network/private/NetworkStage.h"
#include "app/shell/ViewParts.h"
#include "app/shell/AppContext.h"
#include "core/agents/Agent.h"
#include "core/agents/AgentNetwork.h"
#include "core/backend/BackendEvent.h"
#include "core/base/Clock.h"
#include "core/store/AgentRoster.h"
#include "core/store/ServiceLink.h"

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QMouseEvent>
#include <QRandomGenerator>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

namespace {

struct Network {
    QStringList ids;
    QList<pelmar::AgentNetwork::Edge> edges;
};

Network network(int agents)
{
    QRandomGenerator random(20261217);
    QList<pelmar::Agent> roster;
    for (int i = 0; i < agents; ++i) {
        pelmar::Agent agent;
        agent.id = QStringLiteral("agent-%1").arg(i);
        agent.createdAt = 1.765e12 + random.bounded(1000) * 60000.0;
        roster.append(agent);
    }
    for (int i = 0; i < agents; ++i)
        for (int k = 0; k < 3; ++k)
            roster[i].conversationPartnerIds.append(roster[random.bounded(agents)].id);
    for (int g = 0; g < agents / 10; ++g) {
        pelmar::Agent group;
        group.id = QStringLiteral("group-%1").arg(g);
        group.isGroup = true;
        for (int k = 0; k < 5; ++k)
            group.memberIds.append(roster[random.bounded(agents)].id);
        roster.append(group);
    }
    return {pelmar::AgentNetwork::orderedIds(roster), pelmar::AgentNetwork::edges(roster)};
}

void NetworkLayout(benchmark::State& state)
{
    const Network input = network(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(pelmar::AgentNetwork::layout(input.ids, input.edges, 300, 1200, 800));
    state.counters["nodes"] = double(input.ids.size());
    state.counters["links"] = double(input.edges.size());
}
BENCHMARK(NetworkLayout)->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond);

} // namespace

// The chart's stage with 200 agents and 400 message lines, laid out in a
// 1200 x 800 stage: one whole frame painted offscreen (its still lines
// kept from the frame before), one while a drag moves the view, and a
// pointer move over it (the line under the pointer found; a repaint only
// on a change).
namespace networkStageBench {

using namespace pelmar;

struct World : bench::AppWorld {
    std::unique_ptr<NetworkStage> stage;

    World()
    {
        QList<Agent> roster;
        for (int i = 0; i < 200; ++i) {
            Agent agent;
            agent.id = QStringLiteral("agent-%1").arg(i, 3, 10, QLatin1Char('0'));
            agent.name = QStringLiteral("Agent number %1").arg(i);
            agent.createdAt = 1.765e12 + i * 60000.0;
            agent.hasUnread = i % 7 == 0;
            agent.isRunning = i % 5 == 0;
            agent.updatedAt = time.nowMs() - (i % 3) * 100000.0;
            roster.append(agent);
        }
        // Each agent talks with the next one and the seventh after it.
        for (int i = 0; i < 200; ++i)
            roster[i].conversationPartnerIds = {roster[(i + 1) % 200].id, roster[(i + 7) % 200].id};
        context->link().apply(BackendEvent(BackendEvent::Agents{roster}));
        stage = std::make_unique<NetworkStage>(networkModels(*context));
        stage->resize(1200, 800);
        stage->setNetwork(context->roster().agents(), AgentNetwork::edges(context->roster().agents()));
        for (int i = 0; i < 2000 && stage->memo().pending(); ++i) {
            QThread::msleep(2);
            QCoreApplication::processEvents();
        }
        QCoreApplication::processEvents();
    }

    bool whole(benchmark::State& state) const
    {
        state.counters["nodes"] = double(stage->agents().size());
        state.counters["lines"] = double(stage->edges().size());
        if (stage->agents().size() != 200 || stage->edges().size() != 400 || stage->memo().cached().size() != 200) {
            state.SkipWithError("the stage's world is not 200 laid-out agents and 400 lines");
            return false;
        }
        return true;
    }
};

std::unique_ptr<World>& slot()
{
    static std::unique_ptr<World> world;
    return world;
}

World& world()
{
    std::unique_ptr<World>& world = slot();
    if (!world) {
        world = std::make_unique<World>();
        bench::atExit([] { slot().reset(); });
    }
    return *world;
}

void NetworkStageFrame(benchmark::State& state)
{
    World& w = world();
    if (!w.whole(state))
        return;
    // The chart's own drawing: the window's background fill (Qt spreads a
    // fill this large over its thread pool) is the same for every view.
    QImage image(w.stage->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    const int before = w.stage->stillDrawn();
    for (auto _ : state)
        w.stage->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    state.counters["redrawn"] = double(w.stage->stillDrawn() - before) / double(state.iterations());
}
BENCHMARK(NetworkStageFrame)->Unit(benchmark::kMillisecond);

// A frame of a drag: the view moves between frames, so the still lines are
// drawn again each time.
void NetworkStageDragFrame(benchmark::State& state)
{
    World& w = world();
    if (!w.whole(state))
        return;
    QImage image(w.stage->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    const int before = w.stage->stillDrawn();
    int step = 0;
    for (auto _ : state) {
        w.stage->setView({1, double(step % 40), double(step % 30)});
        ++step;
        w.stage->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    }
    w.stage->setView(AgentNetwork::View::identity);
    state.counters["redrawn"] = double(w.stage->stillDrawn() - before) / double(state.iterations());
}
BENCHMARK(NetworkStageDragFrame)->Unit(benchmark::kMillisecond);

void NetworkStageHover(benchmark::State& state)
{
    World& w = world();
    if (!w.whole(state))
        return;
    int step = 0;
    for (auto _ : state) {
        const QPointF at(100 + (step * 37) % 1000, 100 + (step * 53) % 600);
        ++step;
        QMouseEvent move(QEvent::MouseMove, at, w.stage->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(w.stage.get(), &move);
    }
    state.counters["hovered"] = w.stage->hoveredLine() ? 1 : 0;
}
BENCHMARK(NetworkStageHover)->Unit(benchmark::kMicrosecond);

} // namespace networkStageBench
