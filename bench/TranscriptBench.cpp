// A chat's layout from its transcript: rows, display items and run flags of
// 5,000 entries in full (the full layout also at 500 and 50,000, so its
// growth shows), and the streaming patch of the last bubble.
#include "BenchMain.h"
#include "BenchText.h"

#include "core/agents/Entry.h"
#include "core/common/ChatCalendar.h"
#include "core/transcript/ChatRow.h"
#include "core/transcript/DisplayItem.h"
#include "core/transcript/Rows.h"
#include "core/transcript/RunFlags.h"
#include "core/transcript/Threads.h"
#include "core/wire/JSON.h"

#include <QRandomGenerator>

#include <benchmark/benchmark.h>

#include <map>

namespace {

using pelmar::Entry;
using pelmar::JSON;

// A transcript shaped like a busy agent chat: the person's messages, the
// agent's Markdown answers with tool calls between them, agent exchanges,
// picture batches, routine events, notices and a few thread replies. A
// shorter transcript is the start of a longer one.
QList<Entry> makeTranscript(qsizetype size)
{
    // The fixed seed makes each run build the same chat. All choices below draw from this one
    // generator in turn, so adding, removing or moving a single draw changes every entry after it,
    // and times taken before and after such an edit no longer compare.
    QRandomGenerator random(20261217);
    const auto words = pelmar::bench::agentWordsWith({"\n\n- item"});
    auto sentence = [&](int n) { return pelmar::bench::sentence(random, words, n); };
    const JSON agent = JSON::object({{"id", "agent-7"}, {"name", "Ana"}});
    QList<Entry> list;
    double ms = 1765000000000.0;
    // Each pass appends exactly one entry, so i equals the list's size at the top of the loop. The
    // size only ends the loop and never steers a draw, which is what makes a short transcript the
    // start of a long one.
    for (int i = 0; list.size() < size; ++i) {
        ms += random.bounded(20) * 60000.0;
        const QString id = QStringLiteral("e-%1").arg(i);
        JSON raw = JSON::object({{"id", id}, {"timestampMs", ms}});
        QString kind;
        // The limits below are cumulative: 25 in 100 entries are the user's messages, 35 answers,
        // 20 tool calls, 6 agent exchanges, 5 attachments, 3 events, 2 notices and the last 4
        // thread replies. Widening one branch narrows the next unless the later limits move too.
        const int pick = random.bounded(100);
        if (pick < 25) {
            kind = "message";
            raw = raw.setting("role", "user").setting("content", sentence(5 + random.bounded(30)));
            // About one question in ten quotes an earlier entry. At i = 10 the draw is 0 to 9,
            // which gives e-9 down to e-0; qMax keeps the bound above zero for the first entry.
            if (random.bounded(10) == 0)
                raw = raw.setting("replyTo", QStringLiteral("e-%1").arg(i - 1 - random.bounded(qMax(1, i))));
        } else if (pick < 60) {
            kind = "send-message";
            raw = raw.setting("author", agent)
                      .setting("message", JSON::object({{"type", "text"}, {"content", sentence(20 + random.bounded(150))}}));
            if (random.bounded(8) == 0)
                raw = raw.setting("reactions", JSON::array({JSON::object({{"emoji", "👍"}, {"by", "me"}})}));
        } else if (pick < 80) {
            kind = "tool-call";
            raw = raw.setting("name", "browser.open");
        } else if (pick < 86) {
            kind = "message";
            raw = raw.setting("content", sentence(10))
                      .setting(random.bounded(2) ? "toAgent" : "fromAgent",
                               JSON::object({{"id", "agent-9"}, {"name", "Bo"}, {"kind", "agent"}}));
        } else if (pick < 91) {
            kind = "user-attachment";
            // Integer division groups by position: attachments at 300 and 302 share b100, while
            // one at 303 starts b101. A batch therefore holds at most three pictures, and often
            // just one.
            raw = raw.setting("file_path", QStringLiteral("/home/me/pictures/p%1.png").arg(i))
                      .setting("batchId", QStringLiteral("b%1").arg(i / 3));
        } else if (pick < 94) {
            kind = "event";
            raw = raw.setting("event", JSON::object({{"type", "automation-changed"}, {"automationId", "r1"},
                                                     {"automationName", "Daily digest"}, {"action", "updated"}}));
        } else if (pick < 96) {
            kind = "notice";
            raw = raw.setting("text", sentence(8));
        } else {
            kind = "message";
            // The reply may point at an earlier entry of any kind. On an empty list there is
            // nothing to index, so the entry's own id is used.
            raw = raw.setting("role", "assistant")
                      .setting("content", sentence(12))
                      .setting("branched", true)
                      .setting("replyTo", list.isEmpty() ? id : list[random.bounded(int(list.size()))].id);
        }
        // Id and kind stand both in the JSON and in the Entry's own fields. The Entry is put
        // together by hand here, so the two copies have to be kept equal.
        raw = raw.setting("kind", kind);
        list.append(Entry{id, kind, raw});
    }
    return list;
}

const QList<Entry>& transcript(qsizetype size = 5000)
{
    // Each length is made once and kept. A std::map never moves its elements, so a reference
    // handed out earlier stays valid when another length is added.
    static std::map<qsizetype, QList<Entry>> made;
    auto it = made.find(size);
    if (it == made.end())
        it = made.emplace(size, makeTranscript(size)).first;
    return it->second;
}

// The unread divider a tenth of the way from the end.
std::optional<double> unreadMark(qsizetype size = 5000)
{
    // For 5,000 entries this is index 4,500, for 500 it is 450. The size must be above zero, or
    // there is no entry to read.
    return transcript(size)[size * 9 / 10].timestampMs();
}

const pelmar::ChatCalendar& calendar()
{
    return pelmar::ChatCalendar::current();
}

pelmar::Chat::LayoutOptions options(std::optional<double> lastReadMs, bool dropStrays)
{
    return {calendar(), false, lastReadMs, dropStrays};
}

// What the store does on a full layout of one chat.
void FullLayout(benchmark::State& state)
{
    const qsizetype size = state.range(0);
    // Fetched before the loop, so that making up to 50,000 entries is not timed.
    const QList<Entry>& entries = transcript(size);
    for (auto _ : state) {
        auto layout = pelmar::Chat::fullLayout(entries, options(unreadMark(size), true));
        benchmark::DoNotOptimize(layout);
    }
    // Counts entries rather than layouts: if the cost grows in step with the chat, the rate stays
    // about the same at all three lengths.
    state.SetItemsProcessed(int64_t(state.iterations()) * entries.size());
}
BENCHMARK(FullLayout)->Arg(500)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond);

void Rows(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(pelmar::Chat::rows(transcript(), options(unreadMark(), true)));
}
BENCHMARK(Rows)->Unit(benchmark::kMillisecond);

void DisplayItems(benchmark::State& state)
{
    // The main line is worked out once, untimed, so the loop measures displayItems alone.
    const auto line = pelmar::Chat::mainLine(transcript(), true);
    for (auto _ : state)
        benchmark::DoNotOptimize(pelmar::Chat::displayItems(line.entries, unreadMark(), calendar()));
}
BENCHMARK(DisplayItems)->Unit(benchmark::kMillisecond);

void RunFlags(benchmark::State& state)
{
    const auto line = pelmar::Chat::mainLine(transcript(), true);
    for (auto _ : state)
        benchmark::DoNotOptimize(pelmar::Chat::runFlags(line.entries, unreadMark(), {}, calendar()));
}
BENCHMARK(RunFlags)->Unit(benchmark::kMillisecond);

// The store's patch while the last entry streams: rebuild the last bubble
// from its entry and replace it, keeping what the layout added.
void StreamingPatch(benchmark::State& state)
{
    // The copy shares its data with the kept transcript until the append below detaches it, so the
    // other benchmarks never see the live entry.
    QList<Entry> entries = transcript();
    const JSON agent = JSON::object({{"id", "agent-7"}, {"name", "Ana"}});
    QString text = QStringLiteral("Here is what I found so far: ");
    auto streamingEntry = [&](const QString& content) {
        JSON raw = JSON::object({{"id", "live"}, {"kind", "send-message"}, {"author", agent}, {"streaming", true},
                                 {"timestampMs", 1765900000000.0},
                                 {"message", JSON::object({{"type", "text"}, {"content", content}})}});
        return Entry{"live", "send-message", raw};
    };
    entries.append(streamingEntry(text));
    QList<pelmar::ChatRow> rows = pelmar::Chat::rows(entries, options(std::nullopt, true));
    int step = 0;
    for (auto _ : state) {
        // A long answer of a few thousand characters, growing word by word.
        if (text.size() > 4000)
            text.truncate(30);
        // Each step adds six characters. From its 29 at the start the text reaches 4,001 after 662
        // steps, and the next step cuts it back to 30.
        text += QStringLiteral("word%1 ").arg(step++ % 10);
        const Entry live = streamingEntry(text);
        pelmar::ChatRow& last = rows.last();
        // This points into the row about to be replaced, so everything carried over must be read
        // before the assignment to last.
        const pelmar::Bubble* old = last.get<pelmar::Bubble>();
        if (!old || old->id != live.id)
            state.SkipWithError("the last row is not the streaming bubble");
        // Built from one entry alone, the new bubble cannot know its neighbours. Name, avatar and
        // quote depend on them, so they come from the old row.
        auto rebuilt = pelmar::ChatRow::fromEntry(live);
        if (rebuilt && rebuilt->is<pelmar::Bubble>()) {
            pelmar::Bubble* bubble = rebuilt->get<pelmar::Bubble>();
            bubble->author = old->author;
            bubble->showsName = old->showsName;
            bubble->showsAvatar = old->showsAvatar;
            bubble->quote = old->quote;
            if (!(*rebuilt == last))
                last = std::move(*rebuilt);
        }
        benchmark::DoNotOptimize(rows);
    }
}
BENCHMARK(StreamingPatch)->Unit(benchmark::kMicrosecond);

} // namespace
