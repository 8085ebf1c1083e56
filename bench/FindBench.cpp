// Find in chat over a 5,000-row chat, offscreen at 1040 × 760: one change
// of the query, from the keystroke to the painted viewport (the matches
// over every entry, the counter, and the marks of the rows in view).
#include "BenchMain.h"
#include "BenchWorld.h"
#include "BenchText.h"

#include "app/chat/ChatPane.h"
#include "app/shell/ChatParts.h"
#include "app/shell/RowKinds.h"
#include "app/chat/private/FindBar.h"
#include "app/chat/TranscriptView.h"
#include "app/shell/AppContext.h"
#include "app/state/ChatControl.h"
#include "core/agents/Entry.h"
#include "core/base/Clock.h"
#include "core/wire/JSON.h"
#include "core/store/ChatBook.h"

#include <QCoreApplication>
#include <QImage>
#include <QRandomGenerator>
#include <QSettings>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace pelmar;

const QString findBenchChat = QStringLiteral("bench-find");

QList<Entry> findBenchLines()
{
    QRandomGenerator random(20261219);
    const auto words = bench::agentWordsWith({});
    QList<Entry> list;
    double ms = 1765000000000.0;
    const JSON agent = JSON::object({{"id", findBenchChat}, {"name", "Ana"}});
    for (int i = 0; i < 5000; ++i) {
        ms += random.bounded(3) * 60000.0;
        const QString id = QStringLiteral("f-%1").arg(i);
        JSON raw = JSON::object({{"id", id}, {"timestampMs", ms}, {"kind", "send-message"}, {"author", agent},
                                 {"message", JSON::object({{"type", "text"},
                                                           {"content", bench::sentence(random, words,
                                                                                       8 + random.bounded(80))}})}});
        list.append(Entry{id, QStringLiteral("send-message"), raw});
    }
    return list;
}

struct FindBenchWorld : bench::AppWorld {

    FindBenchWorld()
    {
        context->chats().setLayoutWorkerThreshold(1'000'000);
        context->chats().setTranscript(findBenchChat, findBenchLines(), false);
        QCoreApplication::processEvents();
    }
};

void BM_FindQueryChange(benchmark::State& state)
{
    static FindBenchWorld world;
    ChatPane pane(chatPaneParts(*world.context), standardRows(), findBenchChat, false);
    pane.resize(1040, 760);
    pane.setAttribute(Qt::WA_DontShowOnScreen);
    pane.show();
    QCoreApplication::processEvents();
    pane.transcript()->settle();
    pane.control().openFind();
    QCoreApplication::processEvents();
    QImage image(pane.transcript()->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    // Typing one letter more and one less, as a user refining a query.
    const QString queries[] = {QStringLiteral("the"), QStringLiteral("th"), QStringLiteral("an"),
                               QStringLiteral("and")};
    qsizetype at = 0;
    qsizetype matches = 0;
    for (auto _ : state) {
        pane.control().setFindQuery(queries[at++ % 4]);
        pane.transcript()->settle();
        pane.transcript()->viewport()->render(&image);
        benchmark::DoNotOptimize(image.constBits());
        matches += pane.matches().size();
    }
    state.counters["matches"] = benchmark::Counter(double(matches) / double(std::max<qsizetype>(1, at)));
}
BENCHMARK(BM_FindQueryChange)->Unit(benchmark::kMillisecond);

} // namespace
