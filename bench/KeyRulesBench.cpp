// The window's key rules run on every key press, before any view sees it:
// deciding must cost next to nothing and allocate nothing.

#include "AllocationCounter.h"

#include "app/shell/KeyRules.h"

#include <benchmark/benchmark.h>

#include <array>

namespace {

using pelmar::KeyRules::KeyInput;
using pelmar::KeyRules::Snapshot;

struct KeyRulesBenchCase {
    KeyInput input;
    Snapshot snapshot;
};

// A spread of presses that walk the cascade to different depths: plain
// typing in the composer (falls through every rule), Escape with a pane and
// a dock up, Ctrl+Tab cycling, Ctrl+K with the palette open, a digit while
// choosing a recipient.
std::array<KeyRulesBenchCase, 6> keyRulesBenchCases()
{
    std::array<KeyRulesBenchCase, 6> cases{};
    cases[0].input = {Qt::Key_A, Qt::NoModifier, u'a', u'a'};
    cases[0].snapshot.textFocus = true;
    cases[0].snapshot.composerFieldFocused = true;
    cases[1].input = {Qt::Key_Escape, Qt::NoModifier, 0x1b, 0x1b};
    cases[1].snapshot.paneVisible = true;
    cases[1].snapshot.localAskDocks = 1;
    cases[2].input = {Qt::Key_Tab, Qt::ControlModifier, u'\t', u'\t'};
    cases[2].snapshot.cycleInProgress = true;
    cases[3].input = {Qt::Key_K, Qt::ControlModifier, u'k', u'k'};
    cases[3].snapshot.paletteOpen = true;
    cases[4].input = {Qt::Key_3, Qt::ControlModifier, u'3', u'3'};
    cases[4].snapshot.recipientFieldFocused = true;
    cases[5].input = {Qt::Key_Escape, Qt::NoModifier, 0x1b, 0x1b};
    cases[5].snapshot.computerOpen = true;
    cases[5].snapshot.settingsOpen = true;
    return cases;
}

void KeyRulesDecide(benchmark::State& state)
{
    const auto cases = keyRulesBenchCases();
    std::size_t next = 0;
    std::uint64_t made = 0;
    for (auto _ : state) {
        const KeyRulesBenchCase& c = cases[next];
        next = (next + 1) % cases.size();
        const std::uint64_t before = pelmar::bench::allocationsSoFar();
        benchmark::DoNotOptimize(pelmar::KeyRules::decide(c.input, c.snapshot));
        made += pelmar::bench::allocationsSoFar() - before;
    }
    state.counters["allocations"] = double(made);
    if (made != 0)
        state.SkipWithError("decide allocated");
}
BENCHMARK(KeyRulesDecide);

} // namespace
