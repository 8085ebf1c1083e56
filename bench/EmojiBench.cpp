// Emoji search as the composer runs it: one search per keystroke while a
// shortcode is typed, 12 results with 20 recents, over the shipped
// catalogue (about 1,900 emoji).
#include "core/agents/EmojiCatalog.h"

#include <benchmark/benchmark.h>

namespace {

const QStringList& recents()
{
    static const QStringList list = [] {
        QStringList ids;
        const QList<pelmar::Emoji>& all = pelmar::EmojiCatalog::all();
        for (qsizetype i = 0; i < all.size() && ids.size() < 20; i += 97)
            ids.append(all[i].id);
        return ids;
    }();
    return list;
}

void EmojiSearchPerKeystroke(benchmark::State& state)
{
    const QStringList typed = {"s", "sm", "smi", "smil", "smile", "h", "he", "hea", "hear", "heart"};
    benchmark::DoNotOptimize(pelmar::EmojiCatalog::all().size());
    qsizetype keystroke = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(pelmar::EmojiCatalog::search(typed[keystroke++ % typed.size()], 12, recents()));
}
BENCHMARK(EmojiSearchPerKeystroke)->Unit(benchmark::kMicrosecond);

void EmojiSearchPicker(benchmark::State& state)
{
    benchmark::DoNotOptimize(pelmar::EmojiCatalog::all().size());
    for (auto _ : state)
        benchmark::DoNotOptimize(pelmar::EmojiCatalog::search(u"face", 96, {}));
}
BENCHMARK(EmojiSearchPicker)->Unit(benchmark::kMicrosecond);

} // namespace
