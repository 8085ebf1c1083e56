// The agent network's force layout as the chart runs it: 300 ticks over all
// pairs, on a 1200 x 800 canvas, for a team of 50 and one of 200 agents
// with a sparse web of conversations and a few groups.
#include "core/agents/Agent.h"
#include "core/agents/AgentNetwork.h"

#include <QRandomGenerator>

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
