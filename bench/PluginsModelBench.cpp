// The connectors window re-reads its server rows every 15 seconds: 200
// unchanged rows must be recognised as unchanged (no change signal, no
// repaint) at a glance.
#include "app/state/PluginsModel.h"
#include "core/base/Clock.h"

#include <benchmark/benchmark.h>

namespace {

using namespace pelmar;

QList<PluginServer> pluginsModelBenchRows()
{
    QList<PluginServer> rows;
    for (int i = 0; i < 200; ++i) {
        PluginServer row;
        row.id = QStringLiteral("server-%1").arg(i);
        row.name = QStringLiteral("Server %1").arg(i);
        row.url = QStringLiteral("https://mcp.example.com/%1").arg(i);
        row.transport = QStringLiteral("http");
        row.status = i % 7 ? QStringLiteral("connected") : QStringLiteral("needsAuth");
        row.toolCount = i % 13;
        row.serverIdentifier = row.id + QStringLiteral("-default");
        row.rowServerIdentifier = row.id;
        row.accountKey = PluginServer::defaultAccountKey();
        rows.append(row);
    }
    return rows;
}

void UnchangedServerRowsReloaded(benchmark::State& state)
{
    VirtualTime time;
    PluginsModel model(time, time);
    model.applyServers(pluginsModelBenchRows());
    int changes = 0;
    QObject::connect(&model, &PluginsModel::serversChanged, [&] { ++changes; });
    QObject::connect(&model, &PluginsModel::flowsChanged, [&] { ++changes; });
    for (auto _ : state) {
        // A fresh read: equal values, none of them shared with the model's.
        state.PauseTiming();
        const QList<PluginServer> fresh = pluginsModelBenchRows();
        state.ResumeTiming();
        model.applyServers(fresh);
    }
    if (changes != 0)
        state.SkipWithError("unchanged rows signalled a change");
}
BENCHMARK(UnchangedServerRowsReloaded)->Unit(benchmark::kMicrosecond);

} // namespace
