// The gateway event stream's parser on 10,000 server-sent events shaped like
// the gateway's (a transcript step or roster change each), arriving in 16 KiB
// network reads; and recording a failed call in the recent-activity log.
#include "BenchMain.h"

#include "core/diagnostics/RecentActivity.h"
#include "core/gateway/EventStreamParser.h"

#include <benchmark/benchmark.h>

namespace {

const QByteArray& tenThousandEvents()
{
    static const QByteArray stream = [] {
        QByteArray bytes;
        for (int i = 0; i < 10'000; ++i) {
            const pelmar::JSON event = pelmar::JSON::object(
                {{"channel", i % 4 ? "transcript" : "roster"},
                 {"payload", pelmar::JSON::object({{"agentId", QStringLiteral("agent-%1").arg(i % 12)},
                                                   {"entryId", QStringLiteral("e-%1").arg(i)},
                                                   {"kind", "step"},
                                                   {"text", QString(200 + i % 300, u'x')},
                                                   {"timestampMs", 1765000000000.0 + i}})}});
            if (i % 50 == 0)
                bytes += ": keep-alive\r\n";
            bytes += "data: " + event.encodedData() + "\r\n\r\n";
        }
        return bytes;
    }();
    return stream;
}

void ParseTenThousandEvents(benchmark::State& state)
{
    const QByteArray& stream = tenThousandEvents();
    for (auto _ : state) {
        pelmar::EventStreamParser parser;
        qsizetype count = 0;
        for (qsizetype at = 0; at < stream.size(); at += 16384)
            count += parser.feed(QByteArrayView(stream).sliced(at, std::min<qsizetype>(16384, stream.size() - at))).size();
        if (count != 10'000)
            state.SkipWithError("lost events");
        benchmark::DoNotOptimize(count);
    }
    state.SetBytesProcessed(state.iterations() * stream.size());
}
BENCHMARK(ParseTenThousandEvents)->Unit(benchmark::kMillisecond);

void RecordFailedCall(benchmark::State& state)
{
    const QString line = QStringLiteral(
        "gateway listAgents 502: upstream https://g.example/api/x?token=abc failed, Bearer eyJhbGciOi.eyJzdWIi.sig");
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (auto _ : state)
        pelmar::RecentActivity::record(line, now);
}
BENCHMARK(RecordFailedCall)->Unit(benchmark::kMicrosecond);

} // namespace
