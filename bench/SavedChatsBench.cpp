// Restoring the saved-chats cache at start: the roster, the layout and the
// latest lines of every chat, read from disk and decoded, for 50 agents with
// 300 lines each.
#include "BenchMain.h"

#include "core/cache/SavedChats.h"
#include "core/cache/SavedChatsFormat.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

using namespace pelmar;

constexpr int agentCount = 50;
constexpr int linesPerChat = 300;

const SavedChatsOwner owner{QStringLiteral("u1"), QStringLiteral("ana@example.com")};

// A cache folder filled once per run, with a fixed seed.
const QString& cacheFolder()
{
    static QTemporaryDir dir;
    static const QString folder = [] {
        QRandomGenerator random(20261217);
        const char* words[] = {"the", "agent", "found", "three", "flights", "to", "Lisbon", "and", "drafted",
                               "a", "reply", "for", "Marta", "about", "Thursday's", "meeting", "**notes**", "café"};
        auto sentence = [&](int n) {
            QString s;
            for (int i = 0; i < n; ++i)
                s += QString::fromUtf8(words[random.bounded(int(std::size(words)))]) + u' ';
            return s;
        };
        SavedChats cache(dir.path());
        QList<Agent> agents;
        for (int a = 0; a < agentCount; ++a) {
            const QString id = QStringLiteral("agent-%1").arg(a);
            agents.append(*Agent::fromJSON(JSON::object({{"id", id},
                                                         {"name", sentence(2)},
                                                         {"title", sentence(3)},
                                                         {"description", sentence(20)},
                                                         {"lastActivityAt", 1765000000000.0 + a},
                                                         {"lastMessagePreview", sentence(12)}})));
            QList<Entry> entries;
            for (int i = 0; i < linesPerChat; ++i) {
                entries.append(*Entry::fromJSON(JSON::object(
                    {{"id", QStringLiteral("%1-e%2").arg(id).arg(i)},
                     {"kind", i % 3 ? "message" : "user-message"},
                     {"timestampMs", 1765000000000.0 + i * 60000.0},
                     {"content", sentence(20 + random.bounded(80))},
                     {"author", JSON::object({{"id", i % 3 ? id : QStringLiteral("me")}, {"name", "Marta"}})},
                     {"reactions", JSON::array({JSON::object({{"emoji", "👍"}, {"by", "me"}})})}})));
            }
            cache.saveLines(id, entries, true);
        }
        cache.saveRoster(agents, owner);
        QStringList pins{"agent-1", "agent-7"};
        cache.saveLayout(pins, std::nullopt, owner);
        cache.waitForWrites();
        return dir.path();
    }();
    return folder;
}

void RestoreSavedChats(benchmark::State& state)
{
    const QString& folder = cacheFolder();
    qint64 lines = 0;
    for (auto _ : state) {
        auto cache = std::make_unique<SavedChats>(folder);
        auto roster = cache->loadRoster();
        auto layout = cache->loadLayout();
        for (const Agent& agent : roster->agents) {
            auto saved = cache->loadLines(agent.id);
            lines += saved ? saved->entries.size() : 0;
        }
        benchmark::DoNotOptimize(layout);
        // The app keeps what it restored: freeing it is not part of a start.
        state.PauseTiming();
        roster.reset();
        cache.reset();
        state.ResumeTiming();
    }
    state.counters["lines"] = double(lines) / double(state.iterations());
}
BENCHMARK(RestoreSavedChats)->Unit(benchmark::kMillisecond);

// What the window needs before its first paint: the roster, the layout and
// the lines of the chat it opens on.
void RestoreFirstPaint(benchmark::State& state)
{
    const QString& folder = cacheFolder();
    for (auto _ : state) {
        SavedChats cache(folder);
        auto roster = cache.loadRoster();
        auto layout = cache.loadLayout();
        benchmark::DoNotOptimize(cache.loadLines(roster->agents.first().id));
        benchmark::DoNotOptimize(layout);
    }
}
BENCHMARK(RestoreFirstPaint)->Unit(benchmark::kMillisecond);

} // namespace

namespace {

// The floor under the restore: reading and parsing the same files, with no
// decoding into agents and entries and no hop to the cache's thread.
void ParseSavedChatFiles(benchmark::State& state)
{
    const QString& folder = cacheFolder();
    QStringList paths{folder + QStringLiteral("/roster.json"), folder + QStringLiteral("/layout.json")};
    for (int a = 0; a < agentCount; ++a)
        paths.append(folder + QStringLiteral("/chats/") + SavedChatsFormat::chatFileName(QStringLiteral("agent-%1").arg(a)));
    qint64 bytes = 0;
    for (auto _ : state) {
        QList<JSON> parsed;
        for (const QString& path : paths) {
            QFile file(path);
            file.open(QIODevice::ReadOnly);
            const QByteArray data = file.readAll();
            bytes += data.size();
            parsed.append(JSON::parseData(data));
        }
        state.PauseTiming(); // kept, like the restore's values
        parsed.clear();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(ParseSavedChatFiles)->Unit(benchmark::kMillisecond);
PELMAR_BENCH_RATIO("RestoreSavedChats", "ParseSavedChatFiles");

} // namespace
