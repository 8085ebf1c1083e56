// The composer's models as they run on every keystroke: the trigger before
// the caret, then folding and ranking the mention list over a large roster
// (1,000 agents, 200 routines, 100 apps); the trigger finder on a window
// that a backtracking engine takes exponential time to reject; and the
// pull requests named in a 5,000-entry chat, read once per transcript
// change.
#include "app/composer/ComposerLists.h"
#include "core/agents/Agent.h"
#include "core/agents/Entry.h"
#include "core/store/ConnectedApp.h"
#include "core/wire/JSON.h"

#include <QRandomGenerator>

#include <benchmark/benchmark.h>

namespace {

using namespace pelmar;

QString composerBenchName(QRandomGenerator& random)
{
    static const QStringList first{"Ada", "Bojo", "Chloé", "Dmitri", "Émile", "Fatima", "Grace", "Hiro", "Ines",
                                   "John", "Kwame", "Lena", "Mateo", "Noor", "Olu", "Priya", "Quinn", "Ravi",
                                   "Søren", "Tomás", "Uma", "Vik", "Wen", "Xiu", "Yara", "Zoë"};
    static const QStringList second{"Research", "Ops", "Writer", "Scout", "Planner", "Coder", "Review", "Sales",
                                    "Support", "Design", "Data", "Finance"};
    return first[random.bounded(int(first.size()))] + u' ' + second[random.bounded(int(second.size()))] + u' '
        + QString::number(random.bounded(1000));
}

struct ComposerBenchWorld {
    QList<Agent> roster;
    QList<ComposerMenus::Skill> routines;
    QList<ConnectedApp> apps;

    ComposerBenchWorld()
    {
        QRandomGenerator random(22);
        for (int i = 0; i < 1000; ++i) {
            Agent agent;
            agent.id = QStringLiteral("agent-%1").arg(i);
            agent.name = composerBenchName(random);
            roster.append(agent);
        }
        for (int i = 0; i < 200; ++i)
            routines.append({QStringLiteral("routine-%1").arg(i), composerBenchName(random), QStringLiteral("Every day"), {}, {}, {}});
        for (int i = 0; i < 100; ++i) {
            ConnectedApp app;
            app.serverId = QStringLiteral("server-%1").arg(i);
            app.name = composerBenchName(random);
            app.serverIdentifier = app.serverId;
            app.status = QStringLiteral("connected");
            apps.append(app);
        }
    }
};

void ComposerMentionKeystroke(benchmark::State& state)
{
    static const ComposerBenchWorld world;
    const QString draft = QStringLiteral("Thanks for the notes on the launch plan. Could you loop in ").repeated(4);
    const QStringList typed{"@j", "@jo", "@joh", "@john", "@john r", "@s", "@sø", "@zoe", "@zoë", "@emile d"};
    qsizetype keystroke = 0;
    for (auto _ : state) {
        const QString text = draft + typed[keystroke++ % typed.size()];
        const std::optional<ComposerLists::Trigger> trigger = ComposerLists::findTrigger(u'@', text, 0);
        const QList<ComposerLists::MentionRow> rows = ComposerLists::rankMentions(
            ComposerLists::mentionRows(ComposerLists::mentionableAgents(&world.roster.first(), world.roster), false,
                                       world.routines, ComposerLists::uniqueApps(world.apps)),
            trigger ? trigger->query : QString(), {});
        benchmark::DoNotOptimize(rows.size());
    }
}
BENCHMARK(ComposerMentionKeystroke)->Unit(benchmark::kMicrosecond);

void ComposerTriggerAmbiguousWindow(benchmark::State& state)
{
    const QString text = QStringLiteral("@") + QStringLiteral("a/").repeated(30) + QStringLiteral("  ");
    for (auto _ : state)
        benchmark::DoNotOptimize(ComposerLists::findTrigger(u'@', text, 0));
}
BENCHMARK(ComposerTriggerAmbiguousWindow)->Unit(benchmark::kMicrosecond);

void ComposerTriggerLongDraft(benchmark::State& state)
{
    const QString text = QStringLiteral("A long draft with words, links https://example.com/a/b and more. ").repeated(77)
        + QStringLiteral("cc @jo");
    for (auto _ : state)
        benchmark::DoNotOptimize(ComposerLists::findTrigger(u'@', text, 0));
}
BENCHMARK(ComposerTriggerLongDraft)->Unit(benchmark::kMicrosecond);

QList<Entry> composerBenchTranscript()
{
    QList<Entry> entries;
    QRandomGenerator random(102);
    for (int i = 0; i < 5000; ++i) {
        const QString id = QString::number(i);
        QString content = QStringLiteral("Status update %1: the build is green and the review is waiting.").arg(i);
        if (random.bounded(10) == 0)
            content += QStringLiteral(" See https://github.com/acme/app/pull/%1 for details.").arg(random.bounded(400) + 1);
        JSON::Object raw{{QStringLiteral("id"), id}, {QStringLiteral("kind"), "message"}, {QStringLiteral("content"), content}};
        if (random.bounded(50) == 0) {
            raw.insert(QStringLiteral("richText"),
                       QStringLiteral(R"({"type":"doc","content":[{"type":"paragraph","content":[{"type":"text","text":"see "},)"
                                      R"({"type":"prReference","attrs":{"prNumber":%1,"title":"Fix %1","url":null}}]}]})")
                           .arg(random.bounded(400) + 1));
        }
        entries.append(Entry(id, QStringLiteral("message"), JSON(std::move(raw))));
    }
    return entries;
}

void ComposerPullRequestsOfAChat(benchmark::State& state)
{
    const QList<Entry> entries = composerBenchTranscript();
    for (auto _ : state)
        benchmark::DoNotOptimize(ComposerLists::pullRequests(entries).size());
}
BENCHMARK(ComposerPullRequestsOfAChat)->Unit(benchmark::kMillisecond);

} // namespace
