// The local-exec request parser on one upload frame of about 134 MiB (the
// largest file, Base64, in one frame) arriving in 64 KiB reads, and on
// 100,000 small request frames; and the sensitive-place scan of a
// 200-character shell command.
#include "BenchMain.h"
#include "core/localexec/LocalExecEventParser.h"
#include "core/localexec/SensitivePaths.h"

#include <benchmark/benchmark.h>

namespace {

constexpr qsizetype chunk = 65536;

const QByteArray& uploadFrame()
{
    static const QByteArray frame = [] {
        QByteArray bytes = R"(data: {"kind":"upload","requestId":"r-1","path":"big.bin","bytesBase64":")";
        bytes += QByteArray(139810132, 'A');
        bytes += "==\"}\n\n";
        return bytes;
    }();
    return frame;
}

const QByteArray& smallFrames()
{
    static const QByteArray stream = [] {
        QByteArray bytes;
        for (int i = 0; i < 100'000; ++i) {
            bytes += R"(data: {"kind":"exec","requestId":"r-)" + QByteArray::number(i) +
                     R"(","serverMessage":{"id":1,"shellStreamArgs":{"command":"ls -la src/)" + QByteArray::number(i) +
                     R"(","workingDirectory":"","timeout":0}}})" + "\n\n";
            if (i % 100 == 0)
                bytes += ": keep-alive\n\n";
        }
        return bytes;
    }();
    return stream;
}

qsizetype feedAll(const QByteArray& stream)
{
    pelmar::LocalExecEventParser parser;
    qsizetype events = 0;
    for (qsizetype at = 0; at < stream.size(); at += chunk)
        events += parser.feed(QByteArrayView(stream).sliced(at, std::min(chunk, stream.size() - at))).size();
    return events;
}

void ParseOneUploadFrameIn64KiBReads(benchmark::State& state)
{
    const QByteArray& frame = uploadFrame();
    for (auto _ : state) {
        const qsizetype events = feedAll(frame);
        if (events != 1)
            state.SkipWithError("the frame did not parse");
    }
    state.SetBytesProcessed(state.iterations() * frame.size());
}
BENCHMARK(ParseOneUploadFrameIn64KiBReads)->Unit(benchmark::kMillisecond);

// The floor under the one above on this machine: the same frame only copied
// in the same reads into a fresh block of its size, each page of which is
// paid for as it is first written.
void CopyOneUploadFrameIn64KiBReads(benchmark::State& state)
{
    const QByteArray& frame = uploadFrame();
    for (auto _ : state) {
        QByteArray copy;
        copy.reserve(frame.size());
        for (qsizetype at = 0; at < frame.size(); at += chunk)
            copy.append(QByteArrayView(frame).sliced(at, std::min(chunk, frame.size() - at)));
        benchmark::DoNotOptimize(copy.constData());
    }
    state.SetBytesProcessed(state.iterations() * frame.size());
}
BENCHMARK(CopyOneUploadFrameIn64KiBReads)->Unit(benchmark::kMillisecond);
PELMAR_BENCH_RATIO("ParseOneUploadFrameIn64KiBReads", "CopyOneUploadFrameIn64KiBReads");

void ParseOneHundredThousandSmallFrames(benchmark::State& state)
{
    const QByteArray& stream = smallFrames();
    for (auto _ : state) {
        const qsizetype events = feedAll(stream);
        if (events != 100'000)
            state.SkipWithError("frames were lost");
    }
    state.SetItemsProcessed(state.iterations() * 100'000);
}
BENCHMARK(ParseOneHundredThousandSmallFrames)->Unit(benchmark::kMillisecond);

void ScanA200CharacterCommand(benchmark::State& state)
{
    const QString command = QStringLiteral(
        "cd ~/projects/pelmar && git -C ../tools status --short && grep -rn \"TODO\" src/ | head -n 40 && "
        "find . -name '*.cpp' -newer CMakeLists.txt | xargs wc -l | sort -n | tail -5 && cat README.md && ls ./doc");
    const QStringList candidates{QStringLiteral("/home/u/projects")};
    for (auto _ : state) {
        auto entry = pelmar::SensitivePaths::commandEntry(command, QStringLiteral("/home/u"), candidates);
        benchmark::DoNotOptimize(entry);
    }
    state.SetLabel(std::to_string(command.size()) + " characters");
}
BENCHMARK(ScanA200CharacterCommand)->Unit(benchmark::kMicrosecond);

} // namespace
