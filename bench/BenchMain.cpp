#include "BenchMain.h"

#include "core/base/HeapSettings.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>

namespace pelmar::bench {

std::vector<Ratio>& ratios()
{
    static std::vector<Ratio> list;
    return list;
}

namespace {

std::vector<std::function<void()>>& benchMainTearDowns()
{
    static std::vector<std::function<void()>> list;
    return list;
}

} // namespace

void atExit(std::function<void()> tearDown)
{
    benchMainTearDowns().push_back(std::move(tearDown));
}

namespace {

// Prints as usual and keeps each benchmark's real time per iteration.
class RecordingReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> times;

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const auto& run : runs) {
            if (run.run_type == Run::RT_Iteration && run.iterations > 0)
                times[run.benchmark_name()] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

} // namespace pelmar::bench

int main(int argc, char** argv)
{
    // The heap as the application sets it, so the layouts measure alike.
    pelmar::settleHeap();
    // The view benchmarks lay out text and drive widgets, offscreen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    pelmar::bench::RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const auto& [ours, peer] : pelmar::bench::ratios()) {
        const auto a = reporter.times.find(ours);
        const auto b = reporter.times.find(peer);
        if (a == reporter.times.end() || b == reporter.times.end() || a->second <= 0)
            continue;
        std::printf("ratio  %-40s is %.2fx as fast as %s\n", ours.c_str(), b->second / a->second, peer.c_str());
    }
    benchmark::Shutdown();
    // Last made, first gone.
    auto& tearDowns = pelmar::bench::benchMainTearDowns();
    for (auto it = tearDowns.rbegin(); it != tearDowns.rend(); ++it)
        (*it)();
    tearDowns.clear();
    return 0;
}
