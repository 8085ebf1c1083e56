// Sidebar previews: `Preview::plainText` and `Agent::subtitle` over a
// sidebar's worth of rows, cold (every text new) and warm (from the cache).
#include "core/agents/Agent.h"
#include "core/agents/Preview.h"

#include <QRandomGenerator>
#include <QStringList>

#include <benchmark/benchmark.h>

namespace {

constexpr int sidebarRows = 60;

// Agent-like Markdown: headings, lists, bold, links, code, maths, tables and
// the occasional long reply.
QString agentMessage(QRandomGenerator& random, int serial)
{
    static const char* const pieces[] = {
        "## Plan for Thursday\n", "- **Book** the flight to Lisbon\n", "- check [the notes](notes/q3.md)\n",
        "1. Draft the reply to Marta\n", "> She asked about the budget\n", "Use `git rebase main` first. ",
        "The total is $$x^2 + 3$$ and \\(y\\) stays. ", "| item | cost |\n|---|---|\n| hotel | 120 |\n",
        "I found _three_ options and ~~one~~ two *good* ones. ", "snake_case_name stays as it is. ",
        "![chart](https://x.test/c.png) shows it. ", "Café au lait, 東京, 😀 and 🇫🇷 too. ",
        "Done: the report is in your drive.\n\n",
    };
    QString text = QStringLiteral("#%1 ").arg(serial);
    const int count = 2 + random.bounded(10);
    for (int i = 0; i < count; ++i)
        text += QString::fromUtf8(pieces[random.bounded(int(std::size(pieces)))]);
    if (random.bounded(20) == 0)
        while (text.size() < 2600)
            text += QString::fromUtf8(pieces[random.bounded(int(std::size(pieces)))]);
    return text;
}

// Distinct texts, more than the cache holds, so a walk through them always
// misses.
const QStringList& pool()
{
    static const QStringList texts = [] {
        QRandomGenerator random(20261217);
        QStringList list;
        for (int i = 0; i < 4000; ++i)
            list.append(agentMessage(random, i));
        return list;
    }();
    return texts;
}

void PlainTextSidebarCold(benchmark::State& state)
{
    const QStringList& texts = pool();
    qsizetype next = 0;
    for (auto _ : state) {
        for (int row = 0; row < sidebarRows; ++row) {
            benchmark::DoNotOptimize(pelmar::Preview::plainText(texts.at(next)));
            next = (next + 1) % texts.size();
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * sidebarRows);
}
BENCHMARK(PlainTextSidebarCold)->Unit(benchmark::kMicrosecond);

void PlainTextSidebarWarm(benchmark::State& state)
{
    const QStringList rows = pool().mid(0, sidebarRows);
    for (const QString& text : rows)
        pelmar::Preview::plainText(text);
    for (auto _ : state)
        for (const QString& text : rows)
            benchmark::DoNotOptimize(pelmar::Preview::plainText(text));
    state.SetItemsProcessed(int64_t(state.iterations()) * sidebarRows);
}
BENCHMARK(PlainTextSidebarWarm)->Unit(benchmark::kMicrosecond);

void SubtitleSidebarWarm(benchmark::State& state)
{
    QList<pelmar::Agent> agents;
    for (int i = 0; i < sidebarRows; ++i) {
        pelmar::Agent agent;
        agent.id = QStringLiteral("agent-%1").arg(i);
        if (i % 3 == 0)
            agent.lastEntry = pelmar::JSON::object({{"kind", "text"}, {"text", pool().at(i)}});
        else if (i % 3 == 1)
            agent.lastEntry = pelmar::JSON::object(
                {{"kind", "attachment"}, {"count", 3}, {"kinds", pelmar::JSON::object({{"image", 2}, {"pdf", 1}})}});
        else
            agent.lastMessagePreview = pool().at(i);
        agents.append(agent);
    }
    for (auto _ : state)
        for (const pelmar::Agent& agent : agents)
            benchmark::DoNotOptimize(agent.subtitle());
    state.SetItemsProcessed(int64_t(state.iterations()) * sidebarRows);
}
BENCHMARK(SubtitleSidebarWarm)->Unit(benchmark::kMicrosecond);

} // namespace
