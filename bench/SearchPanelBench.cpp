// The search palette on every keystroke: with 500 agents in the roster and
// a query that lists 300 of them, one key typed into the field through to
// the list rebuilt and its viewport repainted (the target is one 60 Hz
// frame, 16 ms); and the listing alone.
#include "BenchMain.h"
#include "BenchWorld.h"

#include "app/search/private/ResultList.h"
#include "app/search/SearchPanel.h"
#include "app/shell/ViewParts.h"
#include "app/shell/AppContext.h"
#include "app/state/SearchState.h"
#include "app/state/WindowState.h"
#include "core/backend/BackendEvent.h"
#include "core/base/Clock.h"
#include "core/store/AgentRoster.h"
#include "core/store/ServiceLink.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSettings>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

using namespace pelmar;

QList<Agent> searchBenchRoster()
{
    QList<Agent> agents;
    for (int i = 0; i < 500; ++i) {
        Agent agent;
        agent.id = QStringLiteral("agent-%1").arg(i, 3, 10, QLatin1Char('0'));
        // 300 planners the query lists, 200 keepers it does not.
        agent.name = i < 300 ? QStringLiteral("Planner %1").arg(i) : QStringLiteral("Keeper %1").arg(i);
        agent.title = i % 3 == 0 ? QStringLiteral("Researcher") : QString();
        agent.description = QStringLiteral("Keeps track of the %1th project and reports every morning").arg(i);
        agents.append(agent);
    }
    return agents;
}

// The window's models with the roster in the store and the palette open
// over a window of 1040 × 760. No session runs, so the service's calls
// answer at once with nothing.
struct SearchBenchWorld : bench::AppWorld {
    std::unique_ptr<QWidget> window;
    SearchLayer* layer = nullptr;

    SearchBenchWorld()
    {
        settings.setValue(QStringLiteral("pelmar.reduceMotion"), true);
        context->link().apply(BackendEvent(BackendEvent::Agents{searchBenchRoster()}));
        QCoreApplication::processEvents();
        window = std::make_unique<QWidget>();
        window->resize(1040, 760);
        layer = new SearchLayer(searchParts(*context), window.get());
        layer->setGeometry(window->rect());
        window->show();
        context->search().open(context->store(), context->window());
        time.advance(std::chrono::milliseconds(100));
        QCoreApplication::processEvents();
        panel()->field()->setText(QStringLiteral("plan"));
        QCoreApplication::processEvents();
        // The search for "plan" waits out its pause and answers.
        time.advance(std::chrono::milliseconds(150));
        QCoreApplication::processEvents();
    }

    SearchPanel* panel() const { return layer->panel(); }

    bool whole(benchmark::State& state) const
    {
        const qsizetype rows = panel() ? panel()->listing().rows.size() : 0;
        state.counters["agents"] = double(context->roster().agents().size());
        state.counters["rows"] = double(rows);
        if (context->roster().agents().size() != 500 || rows != 300) {
            state.SkipWithError("the palette's world is not 300 rows listed of 500 agents");
            return false;
        }
        return true;
    }
};

std::unique_ptr<SearchBenchWorld>& searchBenchSlot()
{
    static std::unique_ptr<SearchBenchWorld> world;
    return world;
}

SearchBenchWorld& searchBenchWorld()
{
    std::unique_ptr<SearchBenchWorld>& world = searchBenchSlot();
    if (!world) {
        world = std::make_unique<SearchBenchWorld>();
        bench::atExit([] { searchBenchSlot().reset(); });
    }
    return *world;
}

// "plan" ⇄ "plann": every press changes the query and keeps the 300
// planners listed. Which key comes next is read from the field, not kept in
// the loop: the library calls this function several times over the same
// world, and a parity kept per call left an odd press behind ("plannn",
// which lists nothing) for the next call to measure.
void BM_SearchKeyToRepaintedList(benchmark::State& state)
{
    using namespace std::chrono_literals;
    SearchBenchWorld& world = searchBenchWorld();
    if (!world.whole(state))
        return;
    QLineEdit* field = world.panel()->field();
    ResultList* list = world.panel()->results();
    QImage image(list->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    qint64 unlisted = 0;
    for (auto _ : state) {
        const bool grow = field->text() == u"plan";
        const int key = grow ? Qt::Key_N : Qt::Key_Backspace;
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, grow ? QStringLiteral("n") : QString());
        QCoreApplication::sendEvent(field, &press);
        // The rebuild waits for the event loop's turn; then one frame.
        QCoreApplication::processEvents();
        image.fill(Qt::transparent);
        list->viewport()->render(&image);
        unlisted += world.panel()->listing().rows.size() != 300 ? 1 : 0;
        // Between presses the search's 150 ms wait ends and its answers
        // land, as they do when the typist pauses; no wait is left asleep.
        state.PauseTiming();
        world.time.advance(150ms);
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["listed"] = double(world.panel()->listing().rows.size());
    if (unlisted > 0)
        state.SkipWithError("a press left the list without its 300 rows");
}
BENCHMARK(BM_SearchKeyToRepaintedList)->Unit(benchmark::kMillisecond);

void BM_SearchListing(benchmark::State& state)
{
    SearchBenchWorld& world = searchBenchWorld();
    if (!world.whole(state))
        return;
    const SearchState& search = world.context->search();
    for (auto _ : state) {
        const SearchState::Listing listing = search.listing(world.context->store(), world.context->window());
        benchmark::DoNotOptimize(listing.rows.size());
    }
}
BENCHMARK(BM_SearchListing)->Unit(benchmark::kMillisecond);

} // namespace
