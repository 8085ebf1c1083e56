// The demo world's share of `pelmar --demo`'s cold start: building the seed
// (roster, scripted chats, card gallery) and the backend over it, then the
// store's first reads: the roster and every chat.
#include "core/demo/DemoBackend.h"
#include "core/demo/DemoData.h"

#include <QDateTime>

#include <benchmark/benchmark.h>

namespace {

using namespace pelmar;

void BM_DemoSeed(benchmark::State& state)
{
    const double now = double(QDateTime::currentMSecsSinceEpoch());
    for (auto _ : state) {
        DemoData::Seed seed = DemoData::seed(true, now);
        benchmark::DoNotOptimize(seed);
    }
}
BENCHMARK(BM_DemoSeed)->Unit(benchmark::kMicrosecond);

void BM_DemoWorldFirstReads(benchmark::State& state)
{
    const double now = double(QDateTime::currentMSecsSinceEpoch());
    for (auto _ : state) {
        auto demo = DemoBackend::create(DemoData::seed(true, now), 1.0);
        const QList<Agent> roster = demo->agents();
        qsizetype entries = 0;
        for (const Agent& agent : roster)
            entries += demo->transcript(agent.id).size();
        benchmark::DoNotOptimize(entries);
    }
}
BENCHMARK(BM_DemoWorldFirstReads)->Unit(benchmark::kMicrosecond);

} // namespace
