// A long chat in the running window: Pelmar's real window on the demo, on
// the real clock, in an X session the benchmark starts itself (Xvfb, a
// private session bus, openbox), with one chat given 500 or 50,000 entries
// through the store's own `setTranscript`, and the service's events fed in
// through `applyBatch` as the event stream does. For each size: a streamed
// word of a reply, a new message, a scroll notch of the wheel, going back
// to the chat from another, and an exchange typed with real keys (a message
// sent and its reply streamed by the demo), each with the window thread's
// processor time, the time until it is on screen, and the window thread's
// longest stretch meanwhile; and the resident memory per entry.
//
//   pelmar_long_chat_bench [Google Benchmark flags]
//   (pin it with taskset -c N: the window, its workers and the meter alike)

#include "LongChatMeter.h"

#include "BenchText.h"

#include "journeys/XInput.h"
#include "journeys/XSession.h"

#include "app/chat/ChatPane.h"
#include "app/chat/TranscriptView.h"
#include "app/composer/Composer.h"
#include "app/composer/MessageField.h"
#include "app/shell/AppContext.h"
#include "app/shell/AppRoot.h"
#include "app/shell/Launch.h"
#include "app/shell/MainScreen.h"
#include "app/shell/MainWindow.h"
#include "app/sidebar/AgentList.h"
#include "app/state/DesktopSession.h"
#include "core/backend/BackendEvent.h"
#include "core/base/EndProcess.h"
#include "core/base/HeapSettings.h"
#include "core/store/AppStore.h"
#include "core/wire/JSON.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QWindow>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

using namespace pelmar;
using bench::WindowThreadMeter;

const QString chatId = QStringLiteral("bookkeeper");
const QString otherChatId = QStringLiteral("pelmar");

struct World {
    QWidget* window = nullptr;
    AppContext* context = nullptr;
    journey::XInput* input = nullptr;
    WindowThreadMeter* meter = nullptr;
    QString failure;
    qsizetype size = 0;
};
World world;

AppStore& store() { return world.context->store(); }

MainScreen* screen()
{
    auto* root = static_cast<MainWindow*>(world.window)->root();
    return root ? qobject_cast<MainScreen*>(root->screen()) : nullptr;
}

ChatPane* pane()
{
    MainScreen* main = screen();
    if (!main)
        return nullptr;
    for (ChatPane* candidate : main->centreColumn()->findChildren<ChatPane*>())
        if (candidate->isVisible() && !candidate->underToLine())
            return candidate;
    return nullptr;
}

TranscriptView* view()
{
    ChatPane* shown = pane();
    return shown ? shown->transcript() : nullptr;
}

double median(std::vector<double> values)
{
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double most(const std::vector<double>& values)
{
    return values.empty() ? -1 : *std::max_element(values.begin(), values.end());
}

double residentMiB()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    return statm.readAll().split(' ').value(1).toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

bool clickChat(const QString& id)
{
    MainScreen* main = screen();
    auto* list = main ? main->sidebarColumn()->findChild<AgentList*>() : nullptr;
    const std::optional<QRect> row = list ? list->agentRect(id) : std::nullopt;
    if (!row)
        return false;
    world.input->click(*list->viewport(), row->center());
    return WindowThreadMeter::waitFor([&] { return pane() && pane()->agentId() == id; }, 5000);
}

// The chat's entries as the demo gave them, then `size` more in the last
// day: the person's messages, the agent's Markdown answers with tool calls
// between them and now and then a quote of an earlier line.
QList<Entry> longTranscript(const QList<Entry>& demo, qsizetype size)
{
    QRandomGenerator random(20270117);
    const auto words = bench::agentWordsWith({"\n\n- item", "\n\n", "per", "cent"});
    auto sentence = [&](int n) { return bench::sentence(random, words, n); };
    QList<Entry> list = demo;
    double newest = 0;
    for (const Entry& entry : demo)
        newest = std::max(newest, entry.timestampMs().value_or(0));
    const double now = double(QDateTime::currentMSecsSinceEpoch()) - 60'000;
    double ms = std::max(newest + 1, now - 86'400'000.0);
    const double step = (now - ms) / double(size + 1);
    for (qsizetype i = 0; i < size; ++i) {
        ms += step;
        const QString id = QStringLiteral("long-%1").arg(i);
        JSON raw = JSON::object({{"id", id}, {"timestampMs", ms}});
        const int pick = random.bounded(100);
        QString kind = QStringLiteral("message");
        if (pick < 30) {
            raw = raw.setting("role", "user").setting("content", sentence(4 + random.bounded(25)));
            if (i > 10 && random.bounded(12) == 0)
                raw = raw.setting("replyTo", QStringLiteral("long-%1").arg(i - 1 - random.bounded(10)));
        } else if (pick < 80) {
            raw = raw.setting("role", "assistant").setting("content", sentence(15 + random.bounded(120)));
        } else {
            kind = QStringLiteral("tool-call");
            raw = raw.setting("name", "browser.open");
        }
        raw = raw.setting("kind", kind);
        list.append(Entry{id, kind, raw});
    }
    return list;
}

void apply(const Entry& entry)
{
    QList<BackendEvent> batch;
    batch.append(BackendEvent::Transcript{TranscriptChange::Upsert{chatId, entry}});
    store().applyBatch(batch);
}

Entry agentLine(const QString& id, const QString& content, bool streaming)
{
    const double now = double(QDateTime::currentMSecsSinceEpoch());
    JSON raw = JSON::object({{"id", id}, {"kind", "message"}, {"role", "assistant"}, {"content", content},
                             {"isStreaming", streaming}, {"timestampMs", now}});
    return Entry{id, QStringLiteral("message"), raw};
}

const ChatRow* rowOf(const QString& id)
{
    TranscriptView* shown = view();
    if (!shown)
        return nullptr;
    const QList<ChatRow>& rows = shown->rows();
    for (qsizetype i = rows.size() - 1; i >= 0 && i >= rows.size() - 8; --i)
        if (rows[i].id() == id)
            return &rows[i];
    return nullptr;
}

qsizetype shownLength(const QString& id)
{
    const ChatRow* row = rowOf(id);
    const Bubble* bubble = row ? row->get<Bubble>() : nullptr;
    return bubble ? bubble->text.size() : -1;
}

// The chat shown with `size` entries at its end, settled.
bool prepare(benchmark::State& state, qsizetype size)
{
    if (!world.failure.isEmpty()) {
        state.SkipWithError(world.failure.toUtf8().constData());
        return false;
    }
    if (world.size != size) {
        if (!clickChat(chatId) || !WindowThreadMeter::waitFor([] { return store().hasTranscript(chatId); }, 10000)) {
            state.SkipWithError("the chat never opened");
            return false;
        }
        WindowThreadMeter::wait(1500);
        QList<Entry> demo;
        for (const Entry& entry : store().transcript(chatId))
            if (!entry.id.startsWith(u"long-") && !entry.id.startsWith(u"bench-"))
                demo.append(entry);
        store().setTranscript(chatId, longTranscript(demo, size), false);
        world.size = size;
        if (!WindowThreadMeter::waitFor([&] { return view() && view()->rows().size() > size / 2 && view()->rows().size() == store().rows(chatId).size(); }, 20000)) {
            state.SkipWithError("the long chat never showed");
            return false;
        }
    }
    if (!clickChat(chatId)) {
        state.SkipWithError("the chat never opened");
        return false;
    }
    WindowThreadMeter::wait(1500);
    world.meter->watch(view()->viewport());
    return true;
}

// The window thread's processor time over `ms` with nothing asked of it.
double idleCpuMs(int ms)
{
    const qint64 from = bench::threadCpuNs();
    WindowThreadMeter::wait(ms);
    return double(bench::threadCpuNs() - from) / 1e6;
}

void report(benchmark::State& state, const std::vector<double>& cpu, const std::vector<double>& latency)
{
    state.SetIterationTime(median(cpu) / 1e3);
    state.counters["window_cpu_ms"] = median(cpu);
    state.counters["window_cpu_ms_most"] = most(cpu);
    if (!latency.empty()) {
        state.counters["on_screen_ms"] = median(latency);
        state.counters["on_screen_ms_most"] = most(latency);
    }
    state.counters["longest_stretch_ms"] = double(world.meter->longest()) / 1e6;
    state.counters["entries"] = double(world.size);
}

// The resident memory the long chat takes per entry: 50,000 entries against
// 500, with the chat shown and settled; first, before any other benchmark
// has grown the heap.
void ResidentPerEntry(benchmark::State& state)
{
    if (!prepare(state, 500))
        return;
    WindowThreadMeter::wait(1000);
    const double small = residentMiB();
    if (!prepare(state, 50000))
        return;
    WindowThreadMeter::wait(3000);
    const double large = residentMiB();
    for (auto _ : state)
        state.SetIterationTime(0.001);
    state.counters["resident_mib_500"] = small;
    state.counters["resident_mib_50000"] = large;
    state.counters["kib_per_entry"] = (large - small) * 1024.0 / (50000 - 500);
}
BENCHMARK(ResidentPerEntry)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// One word more of a reply that streams at the chat's end, as the service
// sends it: the window thread's time until it has settled, and when the
// word was on screen.
void StreamedWord(benchmark::State& state)
{
    if (!prepare(state, state.range(0)))
        return;
    constexpr int windowMs = 200;
    const QString id = QStringLiteral("bench-stream-%1").arg(QDateTime::currentMSecsSinceEpoch());
    QString text = QStringLiteral("Here is what I found");
    apply(agentLine(id, text, true));
    WindowThreadMeter::wait(800);
    const double idle = idleCpuMs(windowMs);
    std::vector<double> cpu;
    std::vector<double> latency;
    qint64 arrived = 0;
    qsizetype awaited = -1;
    world.meter->shown = [&](qint64 ns) {
        if (awaited >= 0 && shownLength(id) >= awaited) {
            latency.push_back(double(ns - arrived) / 1e6);
            awaited = -1;
        }
    };
    world.meter->resetLongest();
    for (auto _ : state) {
        for (int word = 0; word < 20; ++word) {
            text += QStringLiteral(" word%1").arg(word);
            const qint64 from = bench::threadCpuNs();
            arrived = bench::monotonicNs();
            awaited = text.size();
            apply(agentLine(id, text, true));
            WindowThreadMeter::wait(windowMs);
            cpu.push_back(double(bench::threadCpuNs() - from) / 1e6 - idle);
        }
    }
    apply(agentLine(id, text, false));
    WindowThreadMeter::wait(600);
    world.meter->shown = nullptr;
    report(state, cpu, latency);
    state.counters["words_shown"] = double(latency.size());
}
BENCHMARK(StreamedWord)->Arg(500)->Arg(50000)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// A new message of the agent's at the chat's end.
void NewMessage(benchmark::State& state)
{
    if (!prepare(state, state.range(0)))
        return;
    constexpr int windowMs = 600;
    const double idle = idleCpuMs(windowMs);
    std::vector<double> cpu;
    std::vector<double> latency;
    qint64 arrived = 0;
    QString awaited;
    world.meter->shown = [&](qint64 ns) {
        if (!awaited.isEmpty() && rowOf(awaited)) {
            latency.push_back(double(ns - arrived) / 1e6);
            awaited.clear();
        }
    };
    world.meter->resetLongest();
    for (auto _ : state) {
        for (int n = 0; n < 8; ++n) {
            const QString id = QStringLiteral("bench-new-%1-%2").arg(QDateTime::currentMSecsSinceEpoch()).arg(n);
            const qint64 from = bench::threadCpuNs();
            arrived = bench::monotonicNs();
            awaited = id;
            apply(agentLine(id, QStringLiteral("A new line of the agent's, number %1, with **a mark**.").arg(n), false));
            WindowThreadMeter::wait(windowMs);
            cpu.push_back(double(bench::threadCpuNs() - from) / 1e6 - idle);
        }
    }
    world.meter->shown = nullptr;
    report(state, cpu, latency);
}
BENCHMARK(NewMessage)->Arg(500)->Arg(50000)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// A notch of the wheel back from the end, and so on up the chat.
void ScrollNotch(benchmark::State& state)
{
    if (!prepare(state, state.range(0)))
        return;
    constexpr int windowMs = 250;
    const double idle = idleCpuMs(windowMs);
    std::vector<double> cpu;
    world.input->moveTo(*view()->viewport());
    world.meter->resetLongest();
    for (auto _ : state) {
        for (int notch = 0; notch < 12; ++notch) {
            const qint64 from = bench::threadCpuNs();
            world.input->wheel(-1);
            WindowThreadMeter::wait(windowMs);
            cpu.push_back(double(bench::threadCpuNs() - from) / 1e6 - idle);
        }
    }
    report(state, cpu, {});
    view()->scrollToEnd();
    WindowThreadMeter::wait(800);
}
BENCHMARK(ScrollNotch)->Arg(500)->Arg(50000)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// Another chat opened, then this one again: from the click to its rows on
// screen.
void BackToChat(benchmark::State& state)
{
    if (!prepare(state, state.range(0)))
        return;
    std::vector<double> cpu;
    std::vector<double> latency;
    qint64 clicked = -1;
    world.meter->shown = [&](qint64 ns) {
        if (clicked >= 0) {
            latency.push_back(double(ns - clicked) / 1e6);
            clicked = -1;
        }
    };
    world.meter->resetLongest();
    for (auto _ : state) {
        for (int round = 0; round < 5; ++round) {
            if (!clickChat(otherChatId)) {
                state.SkipWithError("the other chat never opened");
                return;
            }
            WindowThreadMeter::wait(1200);
            world.meter->watch(nullptr);
            const qint64 from = bench::threadCpuNs();
            clicked = bench::monotonicNs();
            // The pane's transcript is watched once the click has made it.
            QMetaObject::Connection follow = QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, [] {
                if (TranscriptView* shown = view(); shown && pane()->agentId() == chatId)
                    world.meter->watch(shown->viewport());
            });
            const bool opened = clickChat(chatId);
            WindowThreadMeter::waitFor([&] { return clicked < 0; }, 3000);
            QObject::disconnect(follow);
            WindowThreadMeter::wait(1200);
            cpu.push_back(double(bench::threadCpuNs() - from) / 1e6);
            if (!opened) {
                state.SkipWithError("the chat never opened again");
                return;
            }
        }
    }
    world.meter->shown = nullptr;
    report(state, cpu, latency);
}
BENCHMARK(BackToChat)->Arg(500)->Arg(50000)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// A message typed and sent with real keys, and the demo's reply streamed
// in on the real clock: the window thread's time and the whole process's
// from Return to 4 s after the reply's last word, how many times the reply
// was seen growing, and when each word and the message itself were on
// screen after they arrived.
void Exchange(benchmark::State& state)
{
    if (!prepare(state, state.range(0)))
        return;
    MessageField* field = nullptr;
    if (auto* composer = qobject_cast<Composer*>(pane()->composer()))
        field = composer->field();
    if (!field) {
        state.SkipWithError("no message field");
        return;
    }
    std::vector<double> windowCpu;
    std::vector<double> processCpu;
    std::vector<double> wordLatency;
    std::vector<double> sentLatency;
    std::vector<double> updates;
    world.meter->resetLongest();
    for (auto _ : state) {
        for (int round = 0; round < 3; ++round) {
            world.input->click(*field);
            WindowThreadMeter::wait(600);
            QSet<QString> before;
            for (const ChatRow& row : view()->rows())
                before.insert(row.id());
            QString replyId;
            QList<std::pair<qint64, qsizetype>> words;
            qint64 sentAt = -1;
            QSet<qsizetype> lengthsShown;
            bool settled = false;
            qint64 lastWordAt = 0;
            QMetaObject::Connection heard = store().onTranscriptChanged(&store(), [&](const QString& id) {
                if (id != chatId)
                    return;
                const QList<Entry> lines = store().transcript(chatId);
                if (lines.isEmpty() || lines.constLast().isFromUser() || before.contains(lines.constLast().id))
                    return;
                replyId = lines.constLast().id;
                words.append({bench::monotonicNs(), lines.constLast().content().value_or(QString()).size()});
                lastWordAt = bench::monotonicNs();
                settled = !lines.constLast().isStreaming();
            });
            world.meter->shown = [&](qint64 ns) {
                const QList<ChatRow>& rows = view()->rows();
                if (sentAt >= 0) {
                    for (qsizetype i = rows.size() - 1; i >= std::max<qsizetype>(0, rows.size() - 6); --i)
                        if (const Bubble* bubble = rows[i].get<Bubble>(); bubble && bubble->fromPerson && !before.contains(bubble->id)) {
                            sentLatency.push_back(double(ns - sentAt) / 1e6);
                            sentAt = -1;
                            break;
                        }
                }
                const qsizetype length = replyId.isEmpty() ? -1 : shownLength(replyId);
                if (length < 0)
                    return;
                lengthsShown.insert(length);
                while (!words.isEmpty() && words.constFirst().second <= length)
                    wordLatency.push_back(double(ns - words.takeFirst().first) / 1e6);
            };
            world.input->type(QStringLiteral("hello"));
            const qint64 windowFrom = bench::threadCpuNs();
            const qint64 processFrom = bench::processCpuNs();
            sentAt = bench::monotonicNs();
            world.input->chord({"Return"});
            const bool done = WindowThreadMeter::waitFor([&] { return settled; }, 15000);
            const qint64 waitUntil = lastWordAt + 4'000'000'000LL;
            WindowThreadMeter::wait(int(std::max<qint64>(0, waitUntil - bench::monotonicNs()) / 1'000'000));
            windowCpu.push_back(double(bench::threadCpuNs() - windowFrom) / 1e6);
            processCpu.push_back(double(bench::processCpuNs() - processFrom) / 1e6);
            updates.push_back(double(lengthsShown.size()));
            QObject::disconnect(heard);
            world.meter->shown = nullptr;
            if (!done) {
                state.SkipWithError("the reply never settled");
                return;
            }
        }
    }
    report(state, windowCpu, wordLatency);
    state.counters["process_cpu_ms"] = median(processCpu);
    state.counters["sent_on_screen_ms"] = median(sentLatency);
    state.counters["sent_on_screen_ms_most"] = most(sentLatency);
    state.counters["reply_updates_shown"] = median(updates);
}
BENCHMARK(Exchange)->Arg(500)->Arg(50000)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

QString joinApplications(const QString& home)
{
    const QDir applications(home + QStringLiteral("/.local/share/applications"));
    QFile entry(applications.filePath(QStringLiteral("pelmar.desktop")));
    if (!applications.mkpath(QStringLiteral(".")) || !entry.open(QIODevice::WriteOnly))
        return QStringLiteral("can't write the applications entry");
    const QString binary = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    entry.write("[Desktop Entry]\nType=Application\nName=Pelmar\nExec=" + binary.toUtf8() + " %u\n");
    return {};
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    settleHeap();
    journey::XSession session;
    world.failure = session.start();
    if (world.failure.isEmpty())
        world.failure = joinApplications(session.home());
    QByteArray program(argv[0]);
    QByteArray demo("--demo");
    char* arguments[] = {program.data(), demo.data(), nullptr};
    int count = 2;
    int status = runApplication(count, arguments, [](QWidget& window, AppContext& context) {
        world.window = &window;
        world.context = &context;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [] {
                journey::XInput input;
                WindowThreadMeter meter;
                world.input = &input;
                world.meter = &meter;
                input.setWindow(world.window);
                const bool ready = WindowThreadMeter::waitFor(
                    [] {
                        return world.window->windowHandle() && world.window->windowHandle()->isExposed()
                            && world.context->session().phase() == DesktopSession::Phase::signedIn && screen()
                            && !store().agents().isEmpty();
                    },
                    30000);
                if (!ready && world.failure.isEmpty())
                    world.failure = QStringLiteral("the window never signed in");
                if (!input.isOpen() && world.failure.isEmpty())
                    world.failure = QStringLiteral("the X server has no test extension");
                WindowThreadMeter::wait(1500);
                benchmark::RunSpecifiedBenchmarks();
                benchmark::Shutdown();
                world.meter = nullptr;
                world.input = nullptr;
                QCoreApplication::exit(0);
            },
            Qt::QueuedConnection);
    });
    std::fflush(stdout);
    endProcess(world.failure.isEmpty() ? status : 1);
}
