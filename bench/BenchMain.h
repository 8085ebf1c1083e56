#pragma once

#include <functional>
#include <string>
#include <vector>

namespace pelmar::bench {

// Pairs of benchmarks whose time ratio is printed after the run, so a
// comparison with a peer library survives the machine's run-to-run noise.
struct Ratio {
    std::string ours;
    std::string peer;
};

std::vector<Ratio>& ratios();

// Runs `tearDown` after the benchmarks, while the application object still
// lives: fixtures that hold widgets or models end there, not after it.
void atExit(std::function<void()> tearDown);

struct RegisterRatio {
    RegisterRatio(std::string ours, std::string peer) { ratios().push_back({std::move(ours), std::move(peer)}); }
};

} // namespace pelmar::bench

#define PELMAR_BENCH_CAT2(a, b) a##b
#define PELMAR_BENCH_CAT(a, b) PELMAR_BENCH_CAT2(a, b)
// __COUNTER__ rather than __LINE__: several bench files may share one
// translation unit in a unity build.
#define PELMAR_BENCH_RATIO(ours, peer) \
    static ::pelmar::bench::RegisterRatio PELMAR_BENCH_CAT(pelmarRatio, __COUNTER__)(ours, peer)
