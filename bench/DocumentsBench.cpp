// Documents and workbooks in the file viewer: a one-page document with a
// table and a picture turned into a PDF by LibreOffice in its sandbox (the
// whole conversion, start to PDF), and the text-only page of the largest
// document the reader keeps (a table cut at its caps, then its long text)
// measured as the GUI thread's share of showing it.
#include "app/ui/Look.h"
#include "app/viewers/private/DocumentPage.h"
#include "core/viewers/WordDocument.h"
#include "desktop/DocumentConverter.h"
#include "fuzz/OfficeInputs.h"

#include "BenchMain.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

namespace {

using namespace pelmar;

// The most the reader keeps of a hostile document: a 3000-row table with
// one row of 3000 cells (cut to its grid cap), and then a cell's worth of
// long paragraphs.
WordDocument documentsBenchLargest()
{
    QByteArray body = "<w:tbl><w:tr>" + QByteArray("<w:tc><w:p><w:r><w:t>cell</w:t></w:r></w:p></w:tc>").repeated(3000)
        + "</w:tr>" + QByteArray("<w:tr><w:tc><w:p><w:r><w:t>row</w:t></w:r></w:p></w:tc></w:tr>").repeated(2999)
        + "</w:tbl>";
    const QByteArray xml = "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>"
        + body + "</w:body></w:document>";
    return WordDocument::read(fuzz::officeZip({{"word/document.xml", xml}})).value_or(WordDocument());
}

void BM_DocumentPageOfTheLargestKeptTable(benchmark::State& state)
{
    const WordDocument document = documentsBenchLargest();
    const Look look = Look::make(false);
    qint64 longest = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        auto* page = new DocumentPage(document, look);
        page->resize(1000, 700);
        page->show();
        QImage frame(page->size(), QImage::Format_ARGB32_Premultiplied);
        {
            QPainter painter(&frame);
            page->render(&painter);
        }
        // Each step the GUI thread takes until the page is whole.
        QElapsedTimer whole;
        whole.start();
        while (!page->built() && whole.elapsed() < 60000) {
            timer.start();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            longest = std::max(longest, timer.elapsed());
        }
        state.PauseTiming();
        delete page;
        state.ResumeTiming();
    }
    state.counters["longest GUI step (ms)"] = double(longest);
}
BENCHMARK(BM_DocumentPageOfTheLargestKeptTable)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ConvertOnePageDocument(benchmark::State& state)
{
    QFile report(QStringLiteral(":/demo/Launch review.docx"));
    const std::optional<QByteArray> bytes = report.open(QIODevice::ReadOnly) ? std::optional(report.readAll()) : std::nullopt;
    DocumentConverter converter;
    if (!bytes || !converter.available()) {
        state.SkipWithError("LibreOffice (libreoffice-writer-nogui) or bubblewrap is missing");
        return;
    }
    for (auto _ : state) {
        // A fresh converter each time: nothing comes from the session's cache.
        DocumentConverter fresh;
        QEventLoop waiting;
        DocumentConverter::Outcome outcome = DocumentConverter::Outcome::failed;
        auto conversion = fresh.convert(*bytes, QStringLiteral("docx"), [&](const DocumentConverter::Result& result) {
            outcome = result.outcome;
            waiting.quit();
        });
        // Asleep until it ends: the office gets the cores.
        waiting.exec();
        if (outcome != DocumentConverter::Outcome::converted) {
            state.SkipWithError("the conversion failed");
            return;
        }
    }
}
BENCHMARK(BM_ConvertOnePageDocument)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

} // namespace
