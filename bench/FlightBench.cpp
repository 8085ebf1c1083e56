// The flight booking views: the country list of the passport row built from
// ICU (target: under 5 ms), and a 2000 × 2000 airline logo with transparent
// margins cropped and lightened for the dark mark on the thread pool — the
// time of that work, and a check through the fetcher that no pixel scan
// ran on the GUI thread.
#include "BenchMain.h"

#include "app/kit/DesktopCountryName.h"
#include "app/state/Pictures.h"
#include "app/state/RemoteLogos.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

#include <benchmark/benchmark.h>

namespace {

using namespace pelmar;

void BM_CountryListBuild(benchmark::State& state)
{
    qsizetype count = 0;
    for (auto _ : state) {
        const QList<DesktopCountryName> list = DesktopCountryName::make();
        count = list.size();
        benchmark::DoNotOptimize(list.constData());
    }
    state.counters["countries"] = double(count);
}
BENCHMARK(BM_CountryListBuild)->Unit(benchmark::kMillisecond);

// A dark navy mark with 200 px transparent margins on every side.
QImage flightBenchLogo()
{
    QImage image(2000, 2000, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(0, 0, 128));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QRectF(200, 200, 1600, 1600));
    painter.setBrush(QColor(200, 0, 0));
    painter.drawRect(QRectF(700, 700, 600, 600));
    return image;
}

void BM_AirlineLogoTrimAndDarken2000(benchmark::State& state)
{
    const QImage logo = flightBenchLogo();
    double workerMs = 0;
    for (auto _ : state) {
        // The pool does the pixel work; the calling thread only waits.
        const qint64 ns = QtConcurrent::run([&logo] {
                              QElapsedTimer timer;
                              timer.start();
                              const std::optional<QImage> trimmed = RemoteLogos::trim(logo);
                              const QImage dark = RemoteLogos::darkVariant(trimmed.value_or(logo));
                              benchmark::DoNotOptimize(dark.constBits());
                              return timer.nsecsElapsed();
                          }).result();
        workerMs = double(ns) / 1e6;
        state.SetIterationTime(double(ns) / 1e9);
    }
    state.counters["workerMs"] = workerMs;

    // Once through the fetcher: an inline PNG, plain and dark.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    logo.save(&buffer, "PNG");
    QTemporaryDir dir;
    Pictures pictures(nullptr);
    RemoteLogos logos(pictures, RemoteLogos::Options{dir.filePath(QStringLiteral("airline-logos"))});
    const int before = RemoteLogos::guiThreadScans();
    QCoro::Task<std::optional<QImage>> task =
        logos.image(QUrl(QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64())), true);
    const std::optional<QImage> dark = QCoro::waitFor(task);
    state.counters["guiThreadScans"] = RemoteLogos::guiThreadScans() - before;
    state.counters["darkWidth"] = dark ? dark->width() : 0;
}
BENCHMARK(BM_AirlineLogoTrimAndDarken2000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
