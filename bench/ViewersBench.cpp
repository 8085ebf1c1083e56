// The file viewer's heavy paths: a 25 MiB CSV decoded and parsed into a
// sheet and a 1.5M-unit JSON parsed into a tree (both off the GUI thread in
// the viewer, measured here as that work), 2,000 lines of C++ coloured by
// highlight.js in its hidden page and turned into runs, and scrolling the
// coloured code body one page per frame.
#include "app/ui/Look.h"
#include "app/viewers/private/CodeBody.h"
#include "app/viewers/private/CodeColours.h"
#include "core/viewers/FilePreview.h"
#include "core/viewers/JSONTree.h"

#include "BenchMain.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QScrollBar>

#include <benchmark/benchmark.h>

namespace {

using namespace pelmar;

QByteArray viewersBenchCSV()
{
    QRandomGenerator random(38);
    QByteArray csv = "id,date,region,product,units,price,notes\n";
    const char* words[] = {"north", "south", "harbour", "late", "sample", "\"quoted, with comma\"", "tea", "cups"};
    int id = 0;
    while (csv.size() < 25 * 1024 * 1024) {
        csv += QByteArray::number(++id) + ",2026-03-" + QByteArray::number(1 + random.bounded(28)) + ","
            + words[random.bounded(8)] + "," + words[random.bounded(8)] + "," + QByteArray::number(random.bounded(500))
            + "," + QByteArray::number(random.bounded(10000) / 100.0) + "," + words[random.bounded(8)] + "\n";
    }
    return csv;
}

QString viewersBenchJSON()
{
    QRandomGenerator random(38);
    QString json = QStringLiteral("{\"items\":[");
    int n = 0;
    while (json.size() < 1500000 - 200) {
        if (n++)
            json += u',';
        json += QStringLiteral("{\"id\":%1,\"name\":\"item %2\",\"price\":%3,\"tags\":[\"a\",\"b\"],\"ok\":true,\"x\":null}")
                    .arg(n)
                    .arg(random.bounded(100000))
                    .arg(random.bounded(100000) / 100.0);
    }
    json += QStringLiteral("]}");
    return json;
}

QString viewersBenchCode()
{
    QString code;
    for (int i = 0; i < 2000; ++i) {
        switch (i % 5) {
        case 0: code += QStringLiteral("// step %1 of the pipeline\n").arg(i); break;
        case 1: code += QStringLiteral("static int value%1 = compute(\"name\", %1, 3.5);\n").arg(i); break;
        case 2: code += QStringLiteral("if (value%1 > 10 && ready) { return std::string(\"done\"); }\n").arg(i - 1); break;
        case 3: code += QStringLiteral("class Widget%1 : public Base { public: void run() override; };\n").arg(i); break;
        default: code += QStringLiteral("    for (auto& item : items) total += item.count * item.price;\n"); break;
        }
    }
    return code;
}

void BM_ViewerSheetOf25MiBCSV(benchmark::State& state)
{
    const QByteArray csv = viewersBenchCSV();
    for (auto _ : state) {
        FilePreview::Sheet sheet = FilePreview::sheet(FilePreview::decodeText(csv), u"sales.csv");
        benchmark::DoNotOptimize(sheet.totalRows);
    }
    state.SetBytesProcessed(state.iterations() * csv.size());
}
BENCHMARK(BM_ViewerSheetOf25MiBCSV)->Unit(benchmark::kMillisecond);

void BM_ViewerJSONTreeOf1500000Units(benchmark::State& state)
{
    const QString json = viewersBenchJSON();
    for (auto _ : state) {
        std::optional<JSONTree> tree = JSONTree::parse(json);
        benchmark::DoNotOptimize(tree);
    }
    state.SetBytesProcessed(state.iterations() * json.size() * 2);
}
BENCHMARK(BM_ViewerJSONTreeOf1500000Units)->Unit(benchmark::kMillisecond);

std::optional<CodeColours::Runs> viewersBenchColour(const QString& code)
{
    std::optional<CodeColours::Runs> runs;
    bool done = false;
    QObject context;
    CodeColours::shared().highlight(code, QStringLiteral("cpp"), &context, [&](std::optional<CodeColours::Runs> got) {
        runs = std::move(got);
        done = true;
    });
    QElapsedTimer timer;
    timer.start();
    while (!done && timer.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return runs;
}

void BM_ViewerColour2000LinesOfCpp(benchmark::State& state)
{
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu --no-sandbox");
    const QString code = viewersBenchCode();
    if (!viewersBenchColour(code)) {
        state.SkipWithError("highlight.js's page is not available");
        return;
    }
    for (auto _ : state) {
        std::optional<CodeColours::Runs> runs = viewersBenchColour(code);
        benchmark::DoNotOptimize(runs);
    }
}
BENCHMARK(BM_ViewerColour2000LinesOfCpp)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_ViewerCodeScrollFrame(benchmark::State& state)
{
    const QString code = viewersBenchCode();
    const Look look = Look::make(true);
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu --no-sandbox");
    auto* body = new CodeBody(code, QStringLiteral("pipeline.cpp"), look);
    bench::atExit([body] { delete body; });
    body->resize(1000, 700);
    body->show();
    // The frames paint the coloured runs when highlight.js is there.
    QElapsedTimer timer;
    timer.start();
    while (!body->coloured() && timer.elapsed() < 15000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    state.SetLabel(body->coloured() ? "coloured" : "plain");
    QScrollBar* bar = body->verticalScrollBar();
    QImage frame(body->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    int step = 0;
    for (auto _ : state) {
        bar->setValue((step += 30) % std::max(bar->maximum(), 1));
        QPainter painter(&frame);
        body->viewport()->render(&painter);
        body->lineNumbers()->render(&painter);
    }
}
BENCHMARK(BM_ViewerCodeScrollFrame)->Unit(benchmark::kMillisecond);

} // namespace
