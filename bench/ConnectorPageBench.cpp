// The connectors window looks a connector's page and icon up on every redraw
// of an entry: an exact-id lookup with its translated texts and parsed links,
// and an icon found from whatever name the entry carries.
#include "core/connectors/ConnectorIcons.h"
#include "core/connectors/ConnectorPage.h"

#include <QStringList>

#include <benchmark/benchmark.h>

namespace {

using namespace pelmar;

void BM_ConnectorPageLookupEveryId(benchmark::State& state)
{
    const QStringList ids = ConnectorPage::ids();
    for (auto _ : state) {
        for (const QString& id : ids)
            benchmark::DoNotOptimize(ConnectorPage::lookup(id));
    }
    state.SetItemsProcessed(state.iterations() * ids.size());
}
BENCHMARK(BM_ConnectorPageLookupEveryId);

void BM_ConnectorIconByDisplayName(benchmark::State& state)
{
    QStringList names;
    for (const auto& [icon, display] : GeneratedAppIcons::list())
        names.append(u' ' + display.toUpper() + u' ');
    for (auto _ : state) {
        for (const QString& name : names)
            benchmark::DoNotOptimize(ConnectorIcons::icon(name));
    }
    state.SetItemsProcessed(state.iterations() * names.size());
}
BENCHMARK(BM_ConnectorIconByDisplayName);

} // namespace
