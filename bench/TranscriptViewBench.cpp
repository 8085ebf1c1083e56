// The transcript view over a 5,000-row chat, offscreen at 1040 × 760: one
// viewport painted per 120 pt scroll step with heights cached, the same
// after a jump into rows never laid out, opening the chat, and a width
// change.
#include "BenchMain.h"
#include "BenchWorld.h"
#include "BenchText.h"

#include "app/chat/TranscriptView.h"
#include "app/state/AppContext.h"
#include "app/state/ChatControl.h"
#include "app/ui/Theme.h"
#include "core/agents/Entry.h"
#include "core/base/Clock.h"
#include "core/store/AppStore.h"
#include "core/wire/JSON.h"

#include <QCoreApplication>
#include <QImage>
#include <QRandomGenerator>
#include <QSettings>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace pelmar;

const QString transcriptViewChat = QStringLiteral("bench-agent");

// Agent messages of one to a few lines, a notice now and then, and pauses
// long enough for day stamps.
QList<Entry> transcriptViewLines()
{
    QRandomGenerator random(20261218);
    const auto words = bench::agentWordsWith({});
    QList<Entry> list;
    double ms = 1765000000000.0;
    const JSON agent = JSON::object({{"id", transcriptViewChat}, {"name", "Ana"}});
    for (int i = 0; list.size() < 5000; ++i) {
        ms += (random.bounded(12) == 0 ? 20 * 60000.0 : random.bounded(3) * 60000.0);
        const QString id = QStringLiteral("e-%1").arg(i);
        JSON raw = JSON::object({{"id", id}, {"timestampMs", ms}});
        QString kind;
        if (random.bounded(20) == 0) {
            kind = "notice";
            raw = raw.setting("text", bench::sentence(random, words, 8));
        } else {
            kind = "send-message";
            raw = raw.setting("author", agent)
                      .setting("message", JSON::object({{"type", "text"},
                                                        {"content", bench::sentence(random, words,
                                                                                    8 + random.bounded(120))}}));
        }
        raw = raw.setting("kind", kind);
        list.append(Entry{id, kind, raw});
    }
    return list;
}

struct TranscriptViewWorld : bench::AppWorld {
    std::unique_ptr<ChatControl> control;

    TranscriptViewWorld()
    {
        context->store().setLayoutWorkerThreshold(1'000'000);
        context->store().setTranscript(transcriptViewChat, transcriptViewLines(), false);
        QCoreApplication::processEvents();
        control = std::make_unique<ChatControl>(time, &context->flags());
    }

    std::unique_ptr<TranscriptView> open()
    {
        auto view = std::make_unique<TranscriptView>(*context, *control, transcriptViewChat);
        view->resize(1040, 760);
        view->setAttribute(Qt::WA_DontShowOnScreen);
        view->show();
        view->settle();
        return view;
    }
};

// Made on first use and gone before the application object.
TranscriptViewWorld& transcriptViewWorld()
{
    static std::unique_ptr<TranscriptViewWorld> world;
    if (!world) {
        world = std::make_unique<TranscriptViewWorld>();
        bench::atExit([] { world.reset(); });
    }
    return *world;
}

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
    TranscriptViewWorld& world = transcriptViewWorld();
    QImage image(QSize(1040, 760), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        auto view = world.open();
        transcriptViewPaint(*view, image);
        state.PauseTiming();
        view.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_TranscriptViewOpen)->Unit(benchmark::kMillisecond);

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
