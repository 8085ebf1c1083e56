// JSON parse + build and encode of a transcript page, beside nlohmann::json
// and Qt's own JSON on the same bytes.
#include "BenchMain.h"
#include "BenchText.h"

#include "core/wire/JSON.h"

#include <QJsonDocument>
#include <QRandomGenerator>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <cmath>

namespace {

// A page of 500 transcript entries shaped like the gateway's: ids, kinds,
// times, markdown text, attachments, reactions and tool steps; about 1 MB.
const QByteArray& transcriptPage()
{
    static const QByteArray page = [] {
        QRandomGenerator random(20261217);
        const auto words = pelmar::bench::agentWords();
        auto sentence = [&](int n) { return pelmar::bench::sentence(random, words, n); };
        pelmar::JSON::Array entries;
        for (int i = 0; i < 500; ++i) {
            pelmar::JSON::Object payload{
                {"text", sentence(150 + random.bounded(200))},
                {"role", i % 3 ? "assistant" : "user"},
                {"model", "pelmar-2"},
                {"tokens", random.bounded(5000)},
                {"cost", random.generateDouble() * 3},
                {"attachments", pelmar::JSON::array({pelmar::JSON::object({{"name", "report-final.pdf"},
                                                                           {"size", 1048576 + i},
                                                                           {"mime", "application/pdf"},
                                                                           {"url", "https://files.example/x/y"}})})},
                {"reactions", pelmar::JSON::object({{"👍", pelmar::JSON::array({"user", "agent-7"})}})},
                {"steps", pelmar::JSON::array({pelmar::JSON::object({{"tool", "browser.open"},
                                                                      {"ok", true},
                                                                      {"ms", 1234.5},
                                                                      {"detail", sentence(12)}})})},
            };
            entries.append(pelmar::JSON::object({{"id", QStringLiteral("e-%1").arg(i)},
                                                 {"kind", "message"},
                                                 {"timestampMs", 1765000000000.0 + i * 60000.0},
                                                 {"agentId", "agent-7"},
                                                 {"threadId", pelmar::JSON()},
                                                 {"payload", pelmar::JSON(payload)}}));
        }
        return pelmar::JSON::object({{"entries", pelmar::JSON(entries)}, {"hasMore", true}, {"cursor", "c-500"}})
            .encodedData();
    }();
    return page;
}

// A page of 50 000 numbers as services write them: counts, millisecond
// times, prices, shortest round-trip doubles and exponent forms; about 0.6 MB.
const QByteArray& numberPage()
{
    static const QByteArray page = [] {
        QRandomGenerator random(20260126);
        pelmar::JSON::Array numbers;
        for (int i = 0; i < 50'000; ++i) {
            switch (i % 5) {
            case 0: numbers.append(random.bounded(100'000)); break;
            case 1: numbers.append(1765000000000.0 + random.bounded(1'000'000)); break;
            case 2: numbers.append(random.bounded(100'000) / 100.0); break;
            case 3: numbers.append(random.generateDouble() * 1000); break;
            default: numbers.append(random.generateDouble() * std::pow(10.0, random.bounded(-300, 300))); break;
            }
        }
        return pelmar::JSON(numbers).encodedData();
    }();
    return page;
}

void ParsePelmar(benchmark::State& state)
{
    const QByteArray& page = transcriptPage();
    for (auto _ : state)
        benchmark::DoNotOptimize(pelmar::JSON::parseData(page));
    state.SetBytesProcessed(int64_t(state.iterations()) * page.size());
}
BENCHMARK(ParsePelmar)->Unit(benchmark::kMillisecond);

void ParseNlohmann(benchmark::State& state)
{
    const QByteArray& page = transcriptPage();
    for (auto _ : state)
        benchmark::DoNotOptimize(nlohmann::json::parse(page.constData(), page.constData() + page.size()));
    state.SetBytesProcessed(int64_t(state.iterations()) * page.size());
}
BENCHMARK(ParseNlohmann)->Unit(benchmark::kMillisecond);

void ParseQt(benchmark::State& state)
{
    const QByteArray& page = transcriptPage();
    for (auto _ : state)
        benchmark::DoNotOptimize(QJsonDocument::fromJson(page));
    state.SetBytesProcessed(int64_t(state.iterations()) * page.size());
}
BENCHMARK(ParseQt)->Unit(benchmark::kMillisecond);

void ParseNumbersPelmar(benchmark::State& state)
{
    const QByteArray& page = numberPage();
    for (auto _ : state)
        benchmark::DoNotOptimize(pelmar::JSON::parseData(page));
    state.SetBytesProcessed(int64_t(state.iterations()) * page.size());
}
BENCHMARK(ParseNumbersPelmar)->Unit(benchmark::kMillisecond);

void ParseNumbersNlohmann(benchmark::State& state)
{
    const QByteArray& page = numberPage();
    for (auto _ : state)
        benchmark::DoNotOptimize(nlohmann::json::parse(page.constData(), page.constData() + page.size()));
    state.SetBytesProcessed(int64_t(state.iterations()) * page.size());
}
BENCHMARK(ParseNumbersNlohmann)->Unit(benchmark::kMillisecond);

void EncodePelmar(benchmark::State& state)
{
    const pelmar::JSON value = pelmar::JSON::parseData(transcriptPage());
    for (auto _ : state)
        benchmark::DoNotOptimize(value.encodedData());
    state.SetBytesProcessed(int64_t(state.iterations()) * transcriptPage().size());
}
BENCHMARK(EncodePelmar)->Unit(benchmark::kMillisecond);

void EncodeQt(benchmark::State& state)
{
    const QJsonDocument document = QJsonDocument::fromJson(transcriptPage());
    for (auto _ : state)
        benchmark::DoNotOptimize(document.toJson(QJsonDocument::Compact));
    state.SetBytesProcessed(int64_t(state.iterations()) * transcriptPage().size());
}
BENCHMARK(EncodeQt)->Unit(benchmark::kMillisecond);

void EncodeNlohmann(benchmark::State& state)
{
    const auto value = nlohmann::json::parse(transcriptPage().constData(),
                                             transcriptPage().constData() + transcriptPage().size());
    for (auto _ : state)
        benchmark::DoNotOptimize(value.dump());
    state.SetBytesProcessed(int64_t(state.iterations()) * transcriptPage().size());
}
BENCHMARK(EncodeNlohmann)->Unit(benchmark::kMillisecond);

PELMAR_BENCH_RATIO("ParsePelmar", "ParseNlohmann");
PELMAR_BENCH_RATIO("ParsePelmar", "ParseQt");
PELMAR_BENCH_RATIO("ParseNumbersPelmar", "ParseNumbersNlohmann");
PELMAR_BENCH_RATIO("EncodePelmar", "EncodeQt");
PELMAR_BENCH_RATIO("EncodePelmar", "EncodeNlohmann");

} // namespace
