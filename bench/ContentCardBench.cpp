// The content cards: reading 5,000 agent bubbles for call records (most are
// ordinary text, one in fifty a record), and a 4000 × 3000 JPEG from its
// bytes to the picture shown in a 320 × 200 slot: the GUI thread only asks,
// the decode runs on the pool at the slot's size.
#include "BenchMain.h"
#include "BenchWorld.h"
#include "BenchText.h"

#include "app/shell/AppContext.h"
#include "app/state/Pictures.h"
#include "core/base/Clock.h"
#include "core/voice/CallBanner.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QRandomGenerator>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace pelmar;

QStringList contentBenchBubbles()
{
    QRandomGenerator random(44);
    const std::vector<const char*>& words = bench::agentWords();
    QStringList bubbles;
    for (int i = 0; i < 5000; ++i) {
        if (i % 50 == 0)
            bubbles.append(QStringLiteral("Voice call \u00b7 %1:%2\n\n%3")
                               .arg(i % 60)
                               .arg(i % 50 + 10)
                               .arg(bench::sentence(random, words, 30)));
        else
            bubbles.append(bench::sentence(random, words, 25));
    }
    return bubbles;
}

void BM_CallRecordParse5000Bubbles(benchmark::State& state)
{
    const QStringList bubbles = contentBenchBubbles();
    int records = 0;
    for (auto _ : state) {
        records = 0;
        for (const QString& text : bubbles)
            records += CallRecord::parse(text).has_value();
        benchmark::DoNotOptimize(records);
    }
    state.counters["records"] = records;
}
BENCHMARK(BM_CallRecordParse5000Bubbles)->Unit(benchmark::kMicrosecond);

struct ContentBenchWorld : bench::AppWorld {
    std::unique_ptr<Pictures> pictures;
    QByteArray jpeg;

    ContentBenchWorld()
    {
        pictures = std::make_unique<Pictures>(&context->store());
        QImage image(4000, 3000, QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); x += 7)
                image.setPixel(x, y, qRgb(x % 256, y % 256, (x + y) % 256));
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPEG", 85);
    }
};

ContentBenchWorld& contentBenchWorld()
{
    static ContentBenchWorld* world = [] {
        auto* made = new ContentBenchWorld;
        bench::atExit([made] { delete made; });
        return made;
    }();
    return *world;
}

void BM_LargeJpegToSlot(benchmark::State& state)
{
    ContentBenchWorld& world = contentBenchWorld();
    const QString url = QStringLiteral("https://pictures.example.com/big.jpg");
    const QSize slot(320, 200);
    qint64 askNs = 0;
    qint64 asks = 0;
    for (auto _ : state) {
        world.pictures->clear();
        world.pictures->put(url, world.jpeg);
        QElapsedTimer ask;
        ask.start();
        std::optional<QImage> image = world.pictures->picture(url, slot);
        askNs += ask.nsecsElapsed();
        ++asks;
        while (!image) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QThread::usleep(200);
            image = world.pictures->picture(url, slot);
        }
        benchmark::DoNotOptimize(image);
    }
    state.counters["gui_ask_us"] = asks ? double(askNs) / asks / 1000.0 : 0;
    state.counters["gui_thread_decodes"] = Pictures::guiThreadDecodes();
}
BENCHMARK(BM_LargeJpegToSlot)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
