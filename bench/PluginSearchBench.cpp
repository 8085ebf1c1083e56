// The connectors window's marketplace on every keystroke: a 500-entry
// catalogue searched, filtered and grouped into sections as a query is typed
// letter by letter.
#include "core/plugins/PluginFilter.h"
#include "core/plugins/PluginSearch.h"

#include "BenchText.h"

#include <QRandomGenerator>
#include <QStringList>

#include <benchmark/benchmark.h>

namespace {

using namespace pelmar;

constexpr int catalogSize = 500;

const QList<PluginEntry>& catalog()
{
    static const QList<PluginEntry> entries = [] {
        static const char* const brands[] = {"GitHub", "Google Drive", "Slack", "Linear", "Notion", "Jira",
                                             "Salesforce", "HubSpot", "Zendesk", "Figma", "Stripe", "Asana",
                                             "Dropbox", "Sentry", "PagerDuty", "Airtable", "Café Órbita", "東京 Data"};
        static const char* const categories[] = {"Featured", "Developer tools", "Productivity", "Sales",
                                                 "Support", "Design", "Finance", "Data"};
        const std::vector<const char*> words = bench::agentWordsWith(
            {"issues", "pull", "requests", "calendar", "files", "tickets", "search", "send_email", "read"});
        QRandomGenerator random(20260415);
        QList<PluginEntry> list;
        for (int i = 0; i < catalogSize; ++i) {
            PluginEntry entry;
            entry.id = QStringLiteral("plugin-%1").arg(i);
            entry.name = entry.id;
            entry.displayName = QString::fromUtf8(brands[random.bounded(int(std::size(brands)))]) + u' ' +
                                bench::sentence(random, words, 1 + random.bounded(2));
            entry.description = bench::sentence(random, words, 8 + random.bounded(16));
            entry.category = QString::fromUtf8(categories[random.bounded(int(std::size(categories)))]);
            QList<PluginEntry::Skill> skills;
            for (int s = random.bounded(4); s > 0; --s)
                skills.append({bench::sentence(random, words, 2), {}, std::nullopt});
            entry.skills = skills;
            if (random.bounded(3) == 0)
                entry.marketplace = PluginEntry::Marketplace{QStringLiteral("m%1").arg(random.bounded(6)),
                                                             QStringLiteral("Market %1").arg(random.bounded(6)),
                                                             std::nullopt};
            list.append(entry);
        }
        return list;
    }();
    return entries;
}

// One keystroke: search, filter, and the sections of the result when the
// query is blank (the window shows a flat list otherwise).
qsizetype keystroke(const QList<PluginEntry>& entries, const QString& query, const PluginFilter& filter)
{
    QList<PluginEntry> shown;
    for (const PluginEntry& entry : Plugins::searchEntries(entries, query)) {
        if (PluginFilter::matchesEntry(entry, filter))
            shown.append(entry);
    }
    if (query.trimmed().isEmpty())
        return Plugins::sections(shown).size();
    return shown.size();
}

void MarketplaceTyping(benchmark::State& state, const char* typed)
{
    const QList<PluginEntry>& entries = catalog();
    const QString text = QString::fromUtf8(typed);
    const PluginFilter filter{PluginFilter::Kind::all, PluginFilter::Ownership::all};
    qsizetype letters = 0;
    for (auto _ : state) {
        // The user types the query and deletes it again.
        for (qsizetype n = 0; n <= text.size(); ++n)
            benchmark::DoNotOptimize(keystroke(entries, text.left(n), filter));
        letters += text.size() + 1;
    }
    // Reported per keystroke.
    state.counters["keystroke"] =
        benchmark::Counter(double(letters), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void MarketplaceBlankQuery(benchmark::State& state)
{
    const QList<PluginEntry>& entries = catalog();
    for (auto _ : state)
        benchmark::DoNotOptimize(keystroke(entries, QString(), PluginFilter{}));
}

void MarketplaceSkillsFilter(benchmark::State& state)
{
    const QList<PluginEntry>& entries = catalog();
    const PluginFilter filter{PluginFilter::Kind::skills, PluginFilter::Ownership::public_};
    for (auto _ : state)
        benchmark::DoNotOptimize(keystroke(entries, QStringLiteral("git"), filter));
}

} // namespace

BENCHMARK_CAPTURE(MarketplaceTyping, google_drive, "google drive")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(MarketplaceTyping, send_email, "send em")->Unit(benchmark::kMillisecond);
BENCHMARK(MarketplaceBlankQuery)->Unit(benchmark::kMillisecond);
BENCHMARK(MarketplaceSkillsFilter)->Unit(benchmark::kMillisecond);
