// Link previews: the icon look-up message text makes for every link each
// time it is built (10,000 calls, target under 1 ms in all) and the scrape of
// a page at the 512 KiB cap (target under 5 ms).
#include "core/requests/LinkIcons.h"
#include "core/requests/LinkPreviewPolicy.h"

#include <QUrl>

#include <benchmark/benchmark.h>

namespace {

QCoro::Task<std::optional<QByteArray>> linkPreviewBenchSource(QString)
{
    co_return QByteArray("PNG");
}

void LinkIcons10000Calls(benchmark::State& state)
{
    pelmar::LinkIcons icons(&linkPreviewBenchSource);
    QList<QUrl> links;
    for (int i = 0; i < 40; ++i)
        links.append(QUrl(QStringLiteral("https://www.site%1.example/page/%2?q=%3").arg(i % 12).arg(i).arg(i * 7)));
    icons.store(QStringLiteral("site0.example"), QByteArray("PNG"));
    for (const QUrl& link : links)
        icons.icon(link);
    for (auto _ : state) {
        for (int i = 0; i < 10000; ++i)
            benchmark::DoNotOptimize(icons.icon(links[i % links.size()]));
    }
}
BENCHMARK(LinkIcons10000Calls)->Unit(benchmark::kMicrosecond);

// A news page at the cap: a head of meta and link tags, then a body of
// markup and text, the preview's tags near the end of the head.
QString linkPreviewBenchPage()
{
    QString page = QStringLiteral("<!doctype html><html><head><meta charset=utf-8>");
    for (int i = 0; i < 60; ++i)
        page += QStringLiteral("<meta name=\"x-tag-%1\" content=\"value %1 &amp; more\"><link rel=preload href=\"/a/%1.js\">")
                    .arg(i);
    page += QStringLiteral("<title>The harbour at dawn &#8211; News</title>"
                           "<meta property=\"og:title\" content=\"The harbour at dawn\">"
                           "<meta property=\"og:description\" content=\"Boats, gulls &amp; fog.\">"
                           "<meta property=\"og:image\" content=\"/img/harbour.jpg\">"
                           "<link rel=\"icon\" href=\"/favicon.png\"><link rel=canonical href=\"/news/harbour\">"
                           "</head><body>");
    const QString paragraph = QStringLiteral(
        "<div class=\"story\"><p>The fog lifted slowly over the water, <a href=\"/x\">revealing</a> the boats "
        "moored in rows &mdash; <em>quiet</em>, waiting.</p><img src=\"/i.jpg\" alt=\"\"></div>\n");
    while (page.size() < 512 * 1024)
        page += paragraph;
    page.truncate(512 * 1024);
    return page;
}

void ScrapeFullPage(benchmark::State& state)
{
    const QString page = linkPreviewBenchPage();
    const QUrl base(QStringLiteral("https://news.example/story"));
    for (auto _ : state)
        benchmark::DoNotOptimize(pelmar::LinkPreviewPolicy::scrape(page, base));
}
BENCHMARK(ScrapeFullPage)->Unit(benchmark::kMillisecond);

} // namespace
