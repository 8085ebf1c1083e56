// The connectors window's list as the user drives it: each keystroke of a
// search over a generated 500-entry catalogue, the list rebuilt and its
// visible rows relaid and painted; and one frame of scrolling through a
// category of 200 entries, the rows that come into view bound and painted.
#include "BenchWorld.h"
#include "app/connectors/private/PluginsList.h"
#include "app/shell/AppContext.h"
#include "app/state/PluginsState.h"
#include "core/base/Clock.h"

#include "BenchText.h"

#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

using namespace pelmar;

QList<PluginEntry> connectorsWindowBenchCatalog(int size, bool oneCategory)
{
    static const char* const brands[] = {"GitHub", "Google Drive", "Slack", "Linear", "Notion", "Jira", "Salesforce",
                                         "HubSpot", "Zendesk", "Figma", "Stripe", "Asana", "Café Órbita", "東京 Data"};
    static const char* const categories[] = {"Featured", "Developer tools", "Productivity", "Sales", "Support",
                                             "Design", "Finance", "Data"};
    const std::vector<const char*> words =
        bench::agentWordsWith({"issues", "pull", "requests", "calendar", "files", "tickets", "search", "read"});
    QRandomGenerator random(20261218);
    QList<PluginEntry> list;
    for (int i = 0; i < size; ++i) {
        PluginEntry entry;
        entry.id = QStringLiteral("plugin-%1").arg(i);
        entry.name = entry.id;
        entry.displayName = QString::fromUtf8(brands[random.bounded(int(std::size(brands)))]) + u' ' +
                            bench::sentence(random, words, 1 + random.bounded(2));
        entry.description = bench::sentence(random, words, 8 + random.bounded(16));
        entry.category = oneCategory ? QStringLiteral("Featured")
                                     : QString::fromUtf8(categories[random.bounded(int(std::size(categories)))]);
        if (random.bounded(4) == 0)
            entry.iconUrl = QStringLiteral("https://logos.example/%1.png").arg(i);
        list.append(entry);
    }
    return list;
}

// One window's models on virtual time with settings of their own, and a
// list of the panel's size, shown offscreen.
struct ConnectorsWindowBenchWorld : bench::AppWorld {
    std::unique_ptr<PluginsList> list;
    QImage frame{920, 560, QImage::Format_ARGB32_Premultiplied};

    ConnectorsWindowBenchWorld(int size, bool oneCategory, PluginsList::Source source, const QString& key = {})
    {
        PluginsModel& model = context->plugins().model();
        model.setCatalog(connectorsWindowBenchCatalog(size, oneCategory));
        model.setCatalogLoaded(true);
        list = std::make_unique<PluginsList>(context->theme(), context->store(), context->link(), context->plugins(),
                                             context->window(), source, key);
        list->resize(frame.size());
        list->show();
        list->rebuild();
    }

    void paint()
    {
        QPainter painter(&frame);
        list->render(&painter);
    }
};

void ConnectorsSearchKeystroke(benchmark::State& state)
{
    ConnectorsWindowBenchWorld world(500, false, PluginsList::Source::tabs);
    PluginsModel& model = world.context->plugins().model();
    const QString typed = QStringLiteral("github pull requests");
    qsizetype keystroke = 0;
    for (auto _ : state) {
        model.setQuery(typed.left(1 + keystroke++ % typed.size()));
        world.list->rebuild();
        world.paint();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(ConnectorsSearchKeystroke)->Unit(benchmark::kMillisecond);

void ConnectorsScrollFrame(benchmark::State& state)
{
    ConnectorsWindowBenchWorld world(200, true, PluginsList::Source::category, QStringLiteral("category:Featured"));
    QScrollBar* bar = world.list->verticalScrollBar();
    int step = 0;
    for (auto _ : state) {
        // A wheel notch a frame, down to the end and back.
        const int span = std::max(1, bar->maximum());
        const int at = (step++ * 40) % (2 * span);
        bar->setValue(at <= span ? at : 2 * span - at);
        world.paint();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(ConnectorsScrollFrame)->Unit(benchmark::kMillisecond);

} // namespace
