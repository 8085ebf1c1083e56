// The jump palette on every keystroke: 100,000 message hits beside 50
// agents, the commands, 1,000 links and 200 routines, ranked as a query is
// typed letter by letter; and the links of every chat gathered from
// 100,000 transcript entries.
#include "core/search/Jump.h"
#include "core/search/Search.h"

#include "BenchText.h"

#include <QRandomGenerator>

#include <benchmark/benchmark.h>

namespace {

using namespace pelmar;

Jump::Sources& sources()
{
    static Jump::Sources built = [] {
        const std::vector<const char*> words = bench::agentWordsWith({"résumé", "Café", "budget", "quarterly"});
        QRandomGenerator random(20261217);
        Jump::Sources s;
        for (int i = 0; i < 50; ++i) {
            Agent agent;
            agent.id = QStringLiteral("agent-%1").arg(i);
            agent.name = bench::sentence(random, words, 1 + random.bounded(2));
            agent.title = i % 3 ? bench::sentence(random, words, 2) : QString();
            agent.isGroup = i % 10 == 0;
            s.agents.append(agent);
        }
        s.commands = Jump::commands({.orgChart = true, .hiddenCount = 2, .showsUsage = true, .theme = "dark",
                                     .updateAvailable = true});
        QList<MessageHit> hits;
        for (int i = 0; i < 100'000; ++i) {
            hits.append(MessageHit{s.agents[i % 50].id, QStringLiteral("entry-%1").arg(i), i % 2 == 0,
                                   bench::sentence(random, words, 6 + random.bounded(14)), 1.7e12 + i * 1000.0});
        }
        s.messages = hits;
        for (int i = 0; i < 1000; ++i)
            s.links.append(QStringLiteral("https://example%1.org/docs/%2").arg(i % 40).arg(i));
        for (int i = 0; i < 200; ++i) {
            Routine routine;
            routine.id = QStringLiteral("routine-%1").arg(i);
            routine.name = bench::sentence(random, words, 3);
            routine.summary = bench::sentence(random, words, 4);
            s.routines.append(RoutineHit{s.agents[i % 50].id, routine, std::nullopt});
        }
        return s;
    }();
    return built;
}

void JumpRowsTyping(benchmark::State& state, const char* typed)
{
    const Jump::Sources& s = sources();
    const QString text = QString::fromUtf8(typed);
    // The answer was folded when it was taken; typing goes on over the same
    // hits.
    benchmark::DoNotOptimize(Jump::rows(s, SearchTab::All, text.left(1)));
    qsizetype letters = 0;
    for (auto _ : state) {
        for (qsizetype n = 1; n <= text.size(); ++n)
            benchmark::DoNotOptimize(Jump::rows(s, SearchTab::All, text.left(n)));
        letters += text.size();
    }
    state.counters["keystroke"] =
        benchmark::Counter(double(letters), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void JumpRowsFreshAnswer(benchmark::State& state)
{
    // A new server answer, snippets never folded before: taking it folds
    // them, then the list is made for the query typed.
    Jump::Sources s = sources();
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ++round;
        QList<MessageHit> hits = s.messages.list();
        for (MessageHit& hit : hits)
            hit.snippet = hit.snippet + u' ' + QString::number(round);
        s.messages = {};
        state.ResumeTiming();
        s.messages = Jump::MessageHits(std::move(hits));
        benchmark::DoNotOptimize(Jump::rows(s, SearchTab::All, QStringLiteral("bud")));
    }
}

void JumpAnswerFold(benchmark::State& state)
{
    // Taking an answer alone: folding its snippets into the palette's index.
    const QList<MessageHit> hits = sources().messages.list();
    for (auto _ : state)
        benchmark::DoNotOptimize(Jump::MessageHits(hits));
}

void AllChatLinks(benchmark::State& state)
{
    QHash<QString, QList<Entry>> transcripts;
    QRandomGenerator random(7);
    const std::vector<const char*> words = bench::agentWords();
    for (int i = 0; i < 100'000; ++i) {
        QString text = bench::sentence(random, words, 10);
        if (i % 20 == 0)
            text += QStringLiteral(" see [the notes](https://notes.example.org/%1)").arg(i % 500);
        else if (i % 97 == 0)
            text = QStringLiteral("  https://bare.example.org/%1  ").arg(i);
        transcripts[QStringLiteral("chat-%1").arg(i % 50)].append(
            Entry(QStringLiteral("e%1").arg(i), QStringLiteral("message"),
                  JSON::object({{QStringLiteral("content"), text}, {QStringLiteral("timestampMs"), 1.7e12 + i}})));
    }
    qint64 version = 0;
    Search::LinksRead read;
    for (auto _ : state)
        benchmark::DoNotOptimize(read.links(transcripts, ++version));
}

} // namespace

BENCHMARK_CAPTURE(JumpRowsTyping, budget, "quarterly budget")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(JumpRowsTyping, resume, "resume cafe")->Unit(benchmark::kMillisecond);
BENCHMARK(JumpRowsFreshAnswer)->Unit(benchmark::kMillisecond);
BENCHMARK(JumpAnswerFold)->Unit(benchmark::kMillisecond);
BENCHMARK(AllChatLinks)->Unit(benchmark::kMillisecond);
