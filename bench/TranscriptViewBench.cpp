// The transcript view over a 5,000-row chat, offscreen at 1040 × 760: one
// viewport painted per 120 pt scroll step with heights cached, the same
// after a jump into rows never laid out, and a width change. The paths that
// may grow with the chat run at 500, 5,000 and 50,000 entries: opening the
// chat, a streamed reply's patch through the store to the window's repaint,
// and a zoom step and a theme switch with the chat open.
#include "BenchMain.h"
#include "BenchWorld.h"
#include "BenchText.h"

#include "app/chat/TranscriptView.h"
#include "app/render/DrawingSlots.h"
#include "app/render/DrawingView.h"
#include "app/state/AppContext.h"
#include "app/state/ChatControl.h"
#include "app/ui/Theme.h"
#include "core/agents/Entry.h"
#include "core/backend/BackendEvent.h"
#include "core/base/Clock.h"
#include "core/store/AppStore.h"
#include "core/wire/JSON.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPaintEvent>
#include <QRandomGenerator>
#include <QSettings>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>

namespace {

using namespace pelmar;

const QString transcriptViewChat = QStringLiteral("bench-agent");

// Agent messages of one to a few lines, a notice now and then, and pauses
// long enough for day stamps.
QList<Entry> transcriptViewLines(qsizetype size, qsizetype drawings = 0)
{
    QRandomGenerator random(20261218);
    const auto words = bench::agentWordsWith({});
    QList<Entry> list;
    double ms = 1765000000000.0;
    const JSON agent = JSON::object({{"id", transcriptViewChat}, {"name", "Ana"}});
    for (int i = 0; list.size() < size; ++i) {
        ms += (random.bounded(12) == 0 ? 20 * 60000.0 : random.bounded(3) * 60000.0);
        const QString id = QStringLiteral("e-%1").arg(i);
        JSON raw = JSON::object({{"id", id}, {"timestampMs", ms}});
        QString kind;
        if (random.bounded(20) == 0) {
            kind = "notice";
            raw = raw.setting("text", bench::sentence(random, words, 8));
        } else {
            kind = "send-message";
            QString content = bench::sentence(random, words, 8 + random.bounded(120));
            // Drawings spread evenly over the chat, diagrams and equations in turn.
            if (drawings > 0 && i % (size / drawings) == 0)
                content = (i / (size / drawings)) % 2 == 0
                              ? QStringLiteral("The flow:\n\n```mermaid\ngraph LR\nA%1[Ask] --> B%1[Plan] --> C%1[Ship]\n```")
                                    .arg(i)
                              : QStringLiteral("At rest:\n\n$$\\sum_{k=1}^{%1} k = \\frac{n(n+1)}{2}$$").arg(i);
            raw = raw.setting("author", agent)
                      .setting("message", JSON::object({{"type", "text"}, {"content", content}}));
        }
        raw = raw.setting("kind", kind);
        list.append(Entry{id, kind, raw});
    }
    return list;
}

struct TranscriptViewWorld : bench::AppWorld {
    std::unique_ptr<ChatControl> control;
    QList<Entry> lines;

    explicit TranscriptViewWorld(qsizetype size, qsizetype drawings = 0) : lines(transcriptViewLines(size, drawings))
    {
        context->store().setLayoutWorkerThreshold(1'000'000);
        context->store().setTranscript(transcriptViewChat, lines, false);
        QCoreApplication::processEvents();
        control = std::make_unique<ChatControl>(time, &context->flags());
    }

    // `onScreen`: a window of its own that paints what it asks to repaint
    // when events are handled, rather than only when rendered by hand.
    std::unique_ptr<TranscriptView> open(bool onScreen = false)
    {
        auto view = std::make_unique<TranscriptView>(*context, *control, transcriptViewChat);
        view->resize(1040, 760);
        if (!onScreen)
            view->setAttribute(Qt::WA_DontShowOnScreen);
        view->show();
        view->settle();
        return view;
    }
};

// Made on first use, one per chat length, and gone before the application
// object.
std::map<qsizetype, std::unique_ptr<TranscriptViewWorld>>& transcriptViewWorlds()
{
    static std::map<qsizetype, std::unique_ptr<TranscriptViewWorld>> worlds;
    return worlds;
}

TranscriptViewWorld& transcriptViewWorld(qsizetype size = 5000)
{
    auto& worlds = transcriptViewWorlds();
    std::unique_ptr<TranscriptViewWorld>& world = worlds[size];
    if (!world) {
        if (worlds.size() == 1)
            bench::atExit([] { transcriptViewWorlds().clear(); });
        world = std::make_unique<TranscriptViewWorld>(size);
    }
    return *world;
}

// The 5,000-entry chat with 50 drawings among its messages.
TranscriptViewWorld& transcriptViewDrawingsWorld()
{
    static std::unique_ptr<TranscriptViewWorld> world;
    if (!world) {
        bench::atExit([] { world.reset(); });
        world = std::make_unique<TranscriptViewWorld>(5000, 50);
    }
    return *world;
}

// Counts a widget's paint events and the pixels they were asked to cover.
class PaintCounter final : public QObject {
public:
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    qint64 paints = 0;
    double pixels = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            ++paints;
            for (const QRect& rect : static_cast<QPaintEvent*>(event)->region())
                pixels += double(rect.width()) * rect.height();
        }
        return false;
    }
};

void transcriptViewPaint(TranscriptView& view, QImage& image)
{
    view.viewport()->render(&image);
    benchmark::DoNotOptimize(image.constBits());
}

void BM_TranscriptViewScrollFrame(benchmark::State& state)
{
    TranscriptViewWorld& world = transcriptViewWorld();
    auto view = world.open();
    QImage image(view->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    const double step = world.context->theme().look().pt(120);
    // One pass over the whole chat lays out every row once; the frames
    // measured below find their heights and most layouts cached.
    for (int i = 0; i < 4000 && view->scrollTop() > 0; ++i)
        view->scrollByUser(-step * 4);
    view->scrollByUser(1e9);
    for (auto _ : state) {
        if (view->scrollTop() <= 0)
            view->scrollByUser(1e9);
        view->scrollByUser(-step);
        transcriptViewPaint(*view, image);
    }
}
BENCHMARK(BM_TranscriptViewScrollFrame)->Unit(benchmark::kMillisecond);

// The same frames over a chat with 50 diagrams and equations: each frame
// tells the pool which holes are in view and paints the pictures drawn so
// far; between frames, untimed, the event loop runs a frame's time. The
// counters say how many web views were ever made (never more than the
// pool's four) and how many pictures the pages handed back (under the
// offscreen platform the pages may hand back none).
void BM_TranscriptViewScrollFrameWithDrawings(benchmark::State& state)
{
    TranscriptViewWorld& world = transcriptViewDrawingsWorld();
    // A window of its own: the pages draw only in a window that shows.
    auto view = world.open(true);
    QImage image(view->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    const double step = world.context->theme().look().pt(120);
    for (int i = 0; i < 4000 && view->scrollTop() > 0; ++i) {
        view->scrollByUser(-step * 4);
        QCoreApplication::processEvents();
    }
    view->scrollByUser(1e9);
    int views = 0;
    for (auto _ : state) {
        if (view->scrollTop() <= 0)
            view->scrollByUser(1e9);
        view->scrollByUser(-step);
        transcriptViewPaint(*view, image);
        state.PauseTiming();
        // A moment of the event loop, as a window between two frames has.
        QElapsedTimer between;
        between.start();
        while (between.elapsed() < 16)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 4);
        if (view->drawings())
            views = std::max(views, view->drawings()->pool().size());
        state.ResumeTiming();
    }
    state.counters["webViews"] = views;
    state.counters["pictures"] = view->drawings() ? double(view->drawings()->memory().pictureCount()) : 0.0;
}
BENCHMARK(BM_TranscriptViewScrollFrameWithDrawings)->Unit(benchmark::kMillisecond);

void BM_TranscriptViewJumpFrame(benchmark::State& state)
{
    TranscriptViewWorld& world = transcriptViewWorld();
    QImage image(QSize(1040, 760), QImage::Format_ARGB32_Premultiplied);
    QRandomGenerator random(7);
    for (auto _ : state) {
        state.PauseTiming();
        auto view = world.open();
        const QString target = view->rows()[random.bounded(int(view->rows().size() / 2))].id();
        state.ResumeTiming();
        world.control->jumpTo(target);
        world.time.advance(std::chrono::milliseconds(400));
        view->settle();
        transcriptViewPaint(*view, image);
        state.PauseTiming();
        view.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_TranscriptViewJumpFrame)->Unit(benchmark::kMillisecond);

void BM_TranscriptViewOpen(benchmark::State& state)
{
    TranscriptViewWorld& world = transcriptViewWorld(state.range(0));
    QImage image(QSize(1040, 760), QImage::Format_ARGB32_Premultiplied);
    qint64 laidOut = 0;
    for (auto _ : state) {
        auto view = world.open();
        transcriptViewPaint(*view, image);
        state.PauseTiming();
        laidOut += view->layoutCount();
        view.reset();
        state.ResumeTiming();
    }
    state.counters["rowsLaidOut"] = double(laidOut) / double(state.iterations());
}
BENCHMARK(BM_TranscriptViewOpen)->Arg(500)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond);

// A reply streaming into the open chat, word by word: the event applied to
// the store and its rows patched (the layout task's pass, here run at once),
// the view following the change, and the window painting what it asked to
// repaint. A long answer of a few thousand characters, begun again when it
// has grown past that. Between two words, untimed, the view's glide after
// the end (when the reply grew by a line) runs out: each word lands on a
// view at rest, and the glide's own frames are the scroll frames' cost.
void BM_TranscriptViewStreamedPatch(benchmark::State& state)
{
    TranscriptViewWorld& world = transcriptViewWorld(state.range(0));
    AppStore& store = world.context->store();
    const JSON agent = JSON::object({{"id", transcriptViewChat}, {"name", "Ana"}});
    const double ms = *world.lines.constLast().timestampMs() + 60000.0;
    auto live = [&](const QString& text) {
        const JSON raw = JSON::object({{"id", "live"}, {"kind", "send-message"}, {"author", agent},
                                       {"isStreaming", true}, {"timestampMs", ms},
                                       {"message", JSON::object({{"type", "text"}, {"content", text}})}});
        return Entry{"live", "send-message", raw};
    };
    QString text = QStringLiteral("Here is what I found so far: ");
    store.apply(BackendEvent::Transcript{TranscriptChange::Upsert{transcriptViewChat, live(text)}});
    store.rebuildRows(transcriptViewChat);
    auto view = world.open(true);
    PaintCounter counter(view->viewport());
    auto rest = [&] {
        world.time.advance(std::chrono::milliseconds(500));
        view->settle();
        QCoreApplication::processEvents();
    };
    rest();
    qint64 paints = 0;
    double pixels = 0;
    qsizetype laidOut = 0;
    int step = 0;
    for (auto _ : state) {
        if (text.size() > 4000)
            text.truncate(30);
        text += QStringLiteral("word%1 ").arg(step++ % 10);
        const qint64 paintsBefore = counter.paints;
        const double pixelsBefore = counter.pixels;
        const qsizetype laidOutBefore = view->layoutCount();
        store.apply(BackendEvent::Transcript{TranscriptChange::Upsert{transcriptViewChat, live(text)}});
        store.rebuildRows(transcriptViewChat);
        QCoreApplication::processEvents();
        paints += counter.paints - paintsBefore;
        pixels += counter.pixels - pixelsBefore;
        laidOut += view->layoutCount() - laidOutBefore;
        state.PauseTiming();
        rest();
        state.ResumeTiming();
    }
    const auto* last = view->rows().isEmpty() ? nullptr : view->rows().constLast().get<Bubble>();
    if (!last || last->id != u"live" || view->rows().size() != store.rows(transcriptViewChat).size())
        state.SkipWithError("the view does not show the streamed reply");
    const double n = double(state.iterations());
    state.counters["paintsPerPatch"] = double(paints) / n;
    state.counters["paintedShare"] = pixels / n / (1040.0 * 760.0);
    state.counters["rowsLaidOutPerPatch"] = double(laidOut) / n;
    view.reset();
    // The streamed reply leaves: the next run starts from the same chat.
    store.setTranscript(transcriptViewChat, world.lines, false);
    QCoreApplication::processEvents();
}
BENCHMARK(BM_TranscriptViewStreamedPatch)->Arg(500)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond);

// Steps between two looks with the chat open: each relays the view out
// and paints its first frame.
void transcriptViewLookSteps(benchmark::State& state, const std::function<void(Theme&, bool)>& step)
{
    TranscriptViewWorld& world = transcriptViewWorld(state.range(0));
    auto view = world.open();
    QImage image(QSize(1040, 760), QImage::Format_ARGB32_Premultiplied);
    Theme& theme = world.context->theme();
    bool forth = false;
    for (auto _ : state) {
        forth = !forth;
        step(theme, forth);
        view->settle();
        transcriptViewPaint(*view, image);
    }
    if (forth)
        step(theme, false);
}

void BM_TranscriptViewZoomStep(benchmark::State& state)
{
    transcriptViewLookSteps(state, [](Theme& theme, bool in) { theme.applyZoom(in ? 0.1 : -0.1); });
}
BENCHMARK(BM_TranscriptViewZoomStep)->Arg(500)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond);

void BM_TranscriptViewThemeSwitch(benchmark::State& state)
{
    TranscriptViewWorld& world = transcriptViewWorld(state.range(0));
    QSettings& settings = world.settings;
    transcriptViewLookSteps(state, [&settings](Theme& theme, bool dark) {
        settings.setValue(Theme::themeKey, dark ? QStringLiteral("dark") : QStringLiteral("light"));
        theme.applyTheme();
    });
}
BENCHMARK(BM_TranscriptViewThemeSwitch)->Arg(500)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond);

void BM_TranscriptViewWidthChange(benchmark::State& state)
{
    TranscriptViewWorld& world = transcriptViewWorld();
    auto view = world.open();
    QImage image(QSize(1040, 760), QImage::Format_ARGB32_Premultiplied);
    bool wide = false;
    for (auto _ : state) {
        wide = !wide;
        view->resize(wide ? 1040 : 900, 760);
        QCoreApplication::sendPostedEvents(view.get(), QEvent::Resize);
        view->settle();
        transcriptViewPaint(*view, image);
    }
}
BENCHMARK(BM_TranscriptViewWidthChange)->Unit(benchmark::kMillisecond);

} // namespace
