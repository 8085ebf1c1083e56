// The app state store's hot paths on a 5,000-entry chat: the diff and
// publish of a full rebuild whose tail changed, the streaming patch of the
// last bubble (an event applied and its row replaced), and 10,000 service
// events applied as the listener applies them, flat out and paced (also with
// the desktop's notification feed and unread badge following the roster).
#include "BenchMain.h"

#include "core/agents/Entry.h"
#include "core/backend/BackendEvent.h"
#include "core/base/Clock.h"
#include "core/store/AppStore.h"
#include "core/common/ChatCalendar.h"
#include "core/store/ChatLayout.h"
#include "core/transcript/ChatRow.h"
#include "core/transcript/Rows.h"
#include "core/wire/JSON.h"
#include "desktop/DockBadge.h"
#include "desktop/NotificationFeed.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QSettings>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <ctime>

namespace {

using pelmar::AppStore;
using pelmar::BackendEvent;
using pelmar::Entry;
using pelmar::JSON;
using pelmar::TranscriptChange;

Entry agentLine(const QString& id, double ms, const QString& text, bool streaming = false)
{
    JSON raw = JSON::object({{"id", id},
                             {"kind", "message"},
                             {"role", "assistant"},
                             {"content", text},
                             {"timestampMs", ms}});
    if (streaming)
        raw = raw.setting("isStreaming", true);
    return *Entry::fromJSON(raw);
}

// A chat of the person's questions and the agent's answers, a few minutes
// apart.
const QList<Entry>& chat()
{
    static const QList<Entry> entries = [] {
        QRandomGenerator random(20270101);
        QList<Entry> list;
        double ms = 1765000000000.0;
        for (int i = 0; i < 5000; ++i) {
            ms += random.bounded(30) * 60000.0;
            const QString text = QStringLiteral("Line %1 about the launch plan and what comes next").arg(i);
            if (i % 3 == 0) {
                JSON raw = JSON::object(
                    {{"id", QStringLiteral("e-%1").arg(i)}, {"kind", "message"}, {"role", "user"}, {"content", text},
                     {"timestampMs", ms}});
                list.append(*Entry::fromJSON(raw));
            } else {
                list.append(agentLine(QStringLiteral("e-%1").arg(i), ms, text));
            }
        }
        return list;
    }();
    return entries;
}

// A store on virtual time (its timers never fire by themselves) with the
// chat laid out inline.
struct StoreWithChat {
    QTemporaryDir dir;
    QSettings settings{dir.filePath("settings.ini"), QSettings::IniFormat};
    pelmar::VirtualTime time;
    std::unique_ptr<AppStore> owned = std::make_unique<AppStore>(AppStore::Setup{&settings, &time, &time});
    AppStore& store = *owned;

    StoreWithChat()
    {
        store.setLayoutWorkerThreshold(1'000'000);
        store.setTranscript("a1", chat(), false);
    }
    ~StoreWithChat()
    {
        // The store's cancelled timers end once their wake-ups are handled.
        owned.reset();
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            time.advance(std::chrono::hours(1));
        }
    }
};

// A full rebuild whose result differs from the rows on screen only at the
// end (the last answer grew and a new line came): the announcements and the
// stored rows.
void DiffAndPublishChangedTail(benchmark::State& state)
{
    QList<Entry> before = chat();
    const QList<pelmar::ChatRow> shown = pelmar::Chat::rows(before, {pelmar::ChatCalendar::current()});
    QList<Entry> after = before;
    after.last() = agentLine(after.last().id, *after.last().timestampMs(), "A longer last answer than before");
    after.append(agentLine("e-new", *after.last().timestampMs() + 1000, "and one more line"));
    const QList<pelmar::ChatRow> now = pelmar::Chat::rows(after, {pelmar::ChatCalendar::current()});
    QHash<QString, QList<pelmar::ChatRow>> published;
    for (auto _ : state) {
        published.insert("a1", shown);
        const QList<pelmar::RowsChange> changes = pelmar::ChatLayout::diff(published["a1"], now);
        published["a1"] = now;
        if (changes.size() != 2)
            state.SkipWithError("expected a replaced row and an insert");
        benchmark::DoNotOptimize(changes);
    }
}
BENCHMARK(DiffAndPublishChangedTail)->Unit(benchmark::kMicrosecond);

// The streaming path of one growing answer: the event applied to the
// transcript and the last bubble patched (the layout pass of the 90 ms
// task, here run at once).
void StreamingPatchThroughTheStore(benchmark::State& state)
{
    StoreWithChat fixture;
    AppStore& store = fixture.store;
    const double ms = *chat().last().timestampMs() + 60000.0;
    QString text = QStringLiteral("Here is what I found so far: ");
    store.apply(BackendEvent::Transcript{TranscriptChange::Upsert{"a1", agentLine("live", ms, text, true)}});
    store.rebuildRows("a1");
    int step = 0;
    for (auto _ : state) {
        if (text.size() > 4000)
            text.truncate(30);
        text += QStringLiteral("word%1 ").arg(step++ % 10);
        store.apply(BackendEvent::Transcript{TranscriptChange::Upsert{"a1", agentLine("live", ms, text, true)}});
        store.rebuildRows("a1");
    }
    const auto* last = store.rows("a1").constLast().get<pelmar::Bubble>();
    if (!last || last->id != u"live")
        state.SkipWithError("the patch did not land on the streaming bubble");
}
BENCHMARK(StreamingPatchThroughTheStore)->Unit(benchmark::kMicrosecond);

// 10,000 events as the gateway sends them to a store with twelve open
// chats: mostly streaming lines and steps, some new lines and agent changes.
const QList<BackendEvent>& tenThousandBackendEvents()
{
    static const QList<BackendEvent> events = [] {
        QList<BackendEvent> list;
        list.reserve(10'000);
        for (int i = 0; i < 10'000; ++i) {
            const QString agentId = QStringLiteral("agent-%1").arg(i % 12);
            const double ms = 1766000000000.0 + i;
            switch (i % 10) {
            case 0:
            case 1:
                list.append(
                    BackendEvent::Step{agentId, QStringLiteral("s%1").arg(i / 10), "Reading the page", i % 2 == 0});
                break;
            case 2: {
                pelmar::Agent agent;
                agent.id = agentId;
                agent.name = agentId;
                agent.lastActivityAt = ms;
                list.append(BackendEvent::AgentUpserted{agent});
                break;
            }
            case 3:
                list.append(BackendEvent::Transcript{
                    TranscriptChange::Upsert{agentId, agentLine(QStringLiteral("n-%1").arg(i), ms, "A new line")}});
                break;
            default:
                list.append(BackendEvent::Transcript{TranscriptChange::Upsert{
                    agentId, agentLine(QStringLiteral("live-%1").arg(i % 12), ms,
                                       QStringLiteral("Streaming answer, part %1").arg(i), true)}});
                break;
            }
        }
        return list;
    }();
    return events;
}

std::unique_ptr<StoreWithChat> storeWithTwelveChats()
{
    auto fixture = std::make_unique<StoreWithChat>();
    const QList<Entry> small = chat().mid(0, 200);
    for (int c = 0; c < 12; ++c)
        fixture->store.setTranscript(QStringLiteral("agent-%1").arg(c), small, false);
    return fixture;
}

double threadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// The stream as fast as it can be applied: batches of fifty (a network
// read of the stream), then the one layout pass the waiting chats get.
void ApplyTenThousandEvents(benchmark::State& state)
{
    const QList<BackendEvent>& events = tenThousandBackendEvents();
    for (auto _ : state) {
        state.PauseTiming();
        auto fixture = storeWithTwelveChats();
        state.ResumeTiming();
        for (qsizetype at = 0; at < events.size(); at += 50)
            fixture->store.applyBatch(events.mid(at, 50));
        for (int c = 0; c < 12; ++c)
            fixture->store.rebuildRows(QStringLiteral("agent-%1").arg(c));
        state.PauseTiming();
        fixture.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * events.size());
}
BENCHMARK(ApplyTenThousandEvents)->Unit(benchmark::kMillisecond);

// The same stream paced as twelve agents answering at once would send it:
// 200 events a second, read in 50 ms pieces, with the 90 ms layout task
// firing on the store's clock. guiBusyPercent is the thread's CPU time over
// the 50 s the stream spans.
void TenThousandEventsAtTwoHundredASecond(benchmark::State& state)
{
    using namespace std::chrono_literals;
    const QList<BackendEvent>& events = tenThousandBackendEvents();
    constexpr qsizetype perRead = 10; // 200 a second, one read every 50 ms
    constexpr double spanSeconds = 10'000 / 200.0;
    double busy = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto fixture = storeWithTwelveChats();
        state.ResumeTiming();
        const double started = threadCpuSeconds();
        for (qsizetype at = 0; at < events.size(); at += perRead) {
            fixture->store.applyBatch(events.mid(at, perRead));
            fixture->time.advance(50ms);
            QCoreApplication::processEvents();
        }
        fixture->time.advance(100ms);
        QCoreApplication::processEvents();
        busy += threadCpuSeconds() - started;
        if (fixture->store.rows("agent-0").constLast().id() != u"live-0") {
            state.SkipWithError("the streaming answers were not laid out");
            break;
        }
        state.PauseTiming();
        fixture.reset();
        state.ResumeTiming();
    }
    state.counters["guiBusyPercent"] = 100.0 * busy / (spanSeconds * double(state.iterations()));
}
BENCHMARK(TenThousandEventsAtTwoHundredASecond)->Unit(benchmark::kMillisecond);

// The paced stream with the desktop's notification feed and unread badge
// fed every roster change, as the platform services are.
void TenThousandEventsWithFeedAndBadge(benchmark::State& state)
{
    using namespace std::chrono_literals;
    const QList<BackendEvent>& events = tenThousandBackendEvents();
    constexpr qsizetype perRead = 10;
    constexpr double spanSeconds = 10'000 / 200.0;
    double busy = 0;
    qint64 notices = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto fixture = storeWithTwelveChats();
        pelmar::NotificationFeed feed;
        pelmar::DockBadge badge;
        fixture->store.rosterNews = [&](const pelmar::RosterNews& news) {
            const double now = fixture->time.nowMs();
            for (const pelmar::Agent& agent : news.agents) {
                notices += feed.update(agent, false, now).size();
                benchmark::DoNotOptimize(badge.update(agent));
            }
        };
        feed.roster({}, false, 0);
        state.ResumeTiming();
        const double started = threadCpuSeconds();
        for (qsizetype at = 0; at < events.size(); at += perRead) {
            fixture->store.applyBatch(events.mid(at, perRead));
            fixture->time.advance(50ms);
            QCoreApplication::processEvents();
        }
        fixture->time.advance(100ms);
        QCoreApplication::processEvents();
        busy += threadCpuSeconds() - started;
        state.PauseTiming();
        fixture->store.rosterNews = nullptr;
        fixture.reset();
        state.ResumeTiming();
    }
    benchmark::DoNotOptimize(notices);
    state.counters["guiBusyPercent"] = 100.0 * busy / (spanSeconds * double(state.iterations()));
}
BENCHMARK(TenThousandEventsWithFeedAndBadge)->Unit(benchmark::kMillisecond);

} // namespace
