// The transcript view over a 5,000-row chat, offscreen at 1040 × 760: one
// viewport painted per 120 pt scroll step with heights cached (over plain
// messages, and over a chat with 50 diagrams and equations whose pictures
// the web engine has drawn first), the same after a jump into rows never
// laid out, and a width change. The paths that
// may grow with the chat run at 500, 5,000 and 50,000 entries: opening the
// chat, a streamed reply's patch through the store to the window's repaint,
// and a zoom step and a theme switch with the chat open.
#include "BenchMain.h"
#include "BenchWorld.h"
#include "BenchText.h"

#include "app/chat/TranscriptView.h"
#include "app/render/DrawingSlots.h"
#include "app/render/DrawingView.h"
#include "app/shell/ChatParts.h"
#include "app/shell/AppContext.h"
#include "app/state/ChatControl.h"
#include "app/ui/Theme.h"
#include "core/agents/Entry.h"
#include "core/backend/BackendEvent.h"
#include "core/base/Clock.h"
#include "core/wire/JSON.h"
#include "app/shell/RowKinds.h"
#include "core/store/ChatBook.h"
#include "core/store/ServiceLink.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPaintEvent>
#include <QRandomGenerator>
#include <QSet>
#include <QSettings>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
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
        // A drawing's entry is always a message, so the chat has all of them.
        const bool drawing = drawings > 0 && i % (size / drawings) == 0;
        if (!drawing && random.bounded(20) == 0) {
            kind = "notice";
            raw = raw.setting("text", bench::sentence(random, words, 8));
        } else {
            kind = "send-message";
            QString content = bench::sentence(random, words, 8 + random.bounded(120));
            // Drawings spread evenly over the chat, diagrams and equations in turn.
            if (drawing)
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
        context->chats().setLayoutWorkerThreshold(1'000'000);
        context->chats().setTranscript(transcriptViewChat, lines, false);
        QCoreApplication::processEvents();
        control = std::make_unique<ChatControl>(time, &context->flags());
    }

    // `onScreen`: a window of its own that paints what it asks to repaint
    // when events are handled, rather than only when rendered by hand.
    std::unique_ptr<TranscriptView> open(bool onScreen = false)
    {
        auto view =
            std::make_unique<TranscriptView>(transcriptParts(*context), standardRows(), *control, transcriptViewChat);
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

// The 5,000-entry chat with 50 drawings among its messages, open in a
// window of its own (the pages draw only in a window that shows) whose
// pool has drawn every drawing before any frame is timed: the view goes
// through the chat a screen at a time from the top, and at each stop the
// event loop runs until no web view is busy with a hole in view. Drawing
// fifty pages takes the web engine many seconds (its first page waits for
// the engine to start; half a minute on one core), far longer than a
// benchmark's frames run, so the view and its pictures are kept for every
// run of the benchmarks that use it. The offscreen platform is enough:
// the pages draw in software there as in a real X session.
struct TranscriptViewDrawingsWorld : TranscriptViewWorld {
    static constexpr qsizetype drawings = 50;
    std::unique_ptr<TranscriptView> view;
    // The rows that hold the drawings, top to bottom, and the next one a
    // run over the drawings scrolls through (each run goes on from the
    // last).
    QStringList drawingRows;
    qsizetype nextDrawing = 0;
    // Web views made while the pictures were drawn, and whether every
    // drawing was drawn within the time allowed.
    int primingViews = 0;
    bool drawnAll = false;

    TranscriptViewDrawingsWorld() : TranscriptViewWorld(5000, drawings)
    {
        view = open(true);
        drawnAll = drawAll(std::chrono::minutes(5));
        primingViews = view->drawings() ? view->drawings()->pool().size() : 0;
    }

    qsizetype pictures() const { return view->drawings() ? view->drawings()->memory().pictureCount() : 0; }

    bool drawAll(std::chrono::milliseconds limit)
    {
        DrawingSlots* slots = view->drawings();
        if (!slots)
            return false;
        QElapsedTimer clock;
        clock.start();
        const double screen = view->viewport()->height() * 0.8;
        view->scrollByUser(-1e9);
        for (;;) {
            // A page that reports a new height lays its row out again and
            // may take a view once more: the stop lasts until none is busy.
            while (slots->pool().taken() > 0) {
                if (clock.elapsed() > limit.count())
                    return false;
                QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            }
            for (const DrawingSlots::Hole& hole : slots->holes())
                if (!drawingRows.contains(hole.owner))
                    drawingRows.append(hole.owner);
            const double top = view->scrollTop();
            view->scrollByUser(screen);
            if (view->scrollTop() <= top)
                break;
        }
        view->scrollByUser(1e9);
        return pictures() >= drawings;
    }
};

TranscriptViewDrawingsWorld& transcriptViewDrawingsWorld()
{
    static std::unique_ptr<TranscriptViewDrawingsWorld> world;
    if (!world) {
        bench::atExit([] { world.reset(); });
        world = std::make_unique<TranscriptViewDrawingsWorld>();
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

// The same frames over a chat with 50 diagrams and equations, every one
// drawn before the first frame (see `TranscriptViewDrawingsWorld`): each
// frame tells the pool which holes are in view and paints their kept
// pictures; between frames, untimed, the event loop runs a frame's time.
// Each run goes on scrolling up from where the last one stopped. The
// counters: the pictures kept (one per drawing), the web views ever made
// (never more than the pool's four), the holes in view over the frames
// timed, those of them whose picture was missing (a frame that paints an
// empty hole), and the drawings seen in view whose picture has ink.
void BM_TranscriptViewScrollFrameWithDrawings(benchmark::State& state)
{
    TranscriptViewDrawingsWorld& world = transcriptViewDrawingsWorld();
    TranscriptView& view = *world.view;
    if (!world.drawnAll) {
        const std::string why = QStringLiteral("the pages drew %1 of %2 drawings")
                                    .arg(world.pictures())
                                    .arg(TranscriptViewDrawingsWorld::drawings)
                                    .toStdString();
        state.SkipWithError(why.c_str());
        return;
    }
    DrawingSlots& slots = *view.drawings();
    QImage image(view.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    const double step = world.context->theme().look().pt(120);
    int views = world.primingViews;
    qint64 holes = 0;
    qint64 empty = 0;
    QSet<QString> inked;
    const bool dark = world.context->theme().look().dark;
    for (auto _ : state) {
        if (view.scrollTop() <= 0)
            view.scrollByUser(1e9);
        view.scrollByUser(-step);
        transcriptViewPaint(view, image);
        state.PauseTiming();
        for (const DrawingSlots::Hole& hole : slots.holes()) {
            ++holes;
            if (slots.waits(hole))
                ++empty;
            else if (!inked.contains(hole.owner)) {
                const QImage picture =
                    slots.memory().picture(hole.drawing, dark, int(std::lround(hole.rect.width())));
                if (drawingInked(picture))
                    inked.insert(hole.owner);
            }
        }
        // A moment of the event loop, as a window between two frames has.
        QElapsedTimer between;
        between.start();
        while (between.elapsed() < 16)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 4);
        views = std::max(views, slots.pool().size());
        state.ResumeTiming();
    }
    state.counters["webViews"] = views;
    state.counters["pictures"] = double(world.pictures());
    state.counters["holesInView"] = double(holes);
    state.counters["holesEmpty"] = double(empty);
    state.counters["inkedSeen"] = double(inked.size());
}
BENCHMARK(BM_TranscriptViewScrollFrameWithDrawings)->Unit(benchmark::kMillisecond);

// The same frames where a drawing is always near: each drawing of the chat
// in turn is brought (untimed) to just above the view, and the frames
// timed scroll it down through the view until it has left at the bottom,
// so nearly every frame paints a kept picture. The counters as above, and
// the share of the frames with a drawing in view.
void BM_TranscriptViewScrollFrameOverDrawings(benchmark::State& state)
{
    TranscriptViewDrawingsWorld& world = transcriptViewDrawingsWorld();
    TranscriptView& view = *world.view;
    if (!world.drawnAll || world.drawingRows.isEmpty()) {
        state.SkipWithError("the pages did not draw every drawing");
        return;
    }
    DrawingSlots& slots = *view.drawings();
    QImage image(view.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    const double step = world.context->theme().look().pt(120);
    const double height = view.viewport()->height();
    QString row;
    qint64 holes = 0;
    qint64 empty = 0;
    qint64 framesWith = 0;
    QSet<QString> inked;
    const bool dark = world.context->theme().look().dark;
    for (auto _ : state) {
        const std::optional<QRectF> at = row.isEmpty() ? std::nullopt : view.rowRect(row);
        // On to the next drawing once this one has left the view (or the
        // view has reached the top of the chat).
        if (!at || at->top() > height || view.scrollTop() <= 0) {
            state.PauseTiming();
            row = world.drawingRows[world.nextDrawing++ % world.drawingRows.size()];
            if (const std::optional<QRectF> rect = view.rowRect(row))
                view.scrollByUser(rect->bottom() + 10);
            transcriptViewPaint(view, image);
            state.ResumeTiming();
        }
        view.scrollByUser(-step);
        transcriptViewPaint(view, image);
        state.PauseTiming();
        framesWith += slots.holes().isEmpty() ? 0 : 1;
        for (const DrawingSlots::Hole& hole : slots.holes()) {
            ++holes;
            if (slots.waits(hole))
                ++empty;
            else if (!inked.contains(hole.owner)
                     && drawingInked(slots.memory().picture(hole.drawing, dark, int(std::lround(hole.rect.width())))))
                inked.insert(hole.owner);
        }
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["webViews"] = slots.pool().size();
    state.counters["pictures"] = double(world.pictures());
    state.counters["holesInView"] = double(holes);
    state.counters["holesEmpty"] = double(empty);
    state.counters["inkedSeen"] = double(inked.size());
    state.counters["framesWithDrawing"] = double(framesWith) / double(state.iterations());
}
BENCHMARK(BM_TranscriptViewScrollFrameOverDrawings)->Unit(benchmark::kMillisecond);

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
    ServiceLink& service = world.context->link();
    ChatBook& chats = world.context->chats();
    const JSON agent = JSON::object({{"id", transcriptViewChat}, {"name", "Ana"}});
    const double ms = *world.lines.constLast().timestampMs() + 60000.0;
    auto live = [&](const QString& text) {
        const JSON raw = JSON::object({{"id", "live"}, {"kind", "send-message"}, {"author", agent},
                                       {"isStreaming", true}, {"timestampMs", ms},
                                       {"message", JSON::object({{"type", "text"}, {"content", text}})}});
        return Entry{"live", "send-message", raw};
    };
    QString text = QStringLiteral("Here is what I found so far: ");
    service.apply(BackendEvent::Transcript{TranscriptChange::Upsert{transcriptViewChat, live(text)}});
    chats.rebuildRows(transcriptViewChat);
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
        service.apply(BackendEvent::Transcript{TranscriptChange::Upsert{transcriptViewChat, live(text)}});
        chats.rebuildRows(transcriptViewChat);
        QCoreApplication::processEvents();
        paints += counter.paints - paintsBefore;
        pixels += counter.pixels - pixelsBefore;
        laidOut += view->layoutCount() - laidOutBefore;
        state.PauseTiming();
        rest();
        state.ResumeTiming();
    }
    const auto* last = view->rows().isEmpty() ? nullptr : view->rows().constLast().get<Bubble>();
    if (!last || last->id != u"live" || view->rows().size() != chats.rows(transcriptViewChat).size())
        state.SkipWithError("the view does not show the streamed reply");
    const double n = double(state.iterations());
    state.counters["paintsPerPatch"] = double(paints) / n;
    state.counters["paintedShare"] = pixels / n / (1040.0 * 760.0);
    state.counters["rowsLaidOutPerPatch"] = double(laidOut) / n;
    view.reset();
    // The streamed reply leaves: the next run starts from the same chat.
    chats.setTranscript(transcriptViewChat, world.lines, false);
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
