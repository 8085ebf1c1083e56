// What a person feels, measured in a real X session the benchmark starts
// itself (Xvfb, a private session bus, openbox): a key sent through the X
// server's test extension to the first damage the window reports
// (XDamage), for Pelmar's message field and for a bare Qt text field in the
// same run, in alternating blocks, with each one's processor time per key;
// and the processor time Pelmar spends on
// one exchange (a sent message and its streamed reply; the median of five)
// as a person has it, its caret blinking, every thread counted by the
// scheduler's nanoseconds from Return to 4 s after the exchange's last
// damage, with the area its window repaints meanwhile; and a film of
// 199 MiB pasted into the message field and sent, with Pelmar's peak
// resident memory read from outside (VmHWM) against its idle figure, and
// how much it read.
//
//   pelmar_window_bench [Google Benchmark flags]
//   PELMAR_WINDOW_CORES=3,4   pins Pelmar to core 3 and the bare field to 4
//   PELMAR_WINDOW_KEYS=240    keys per program (at least 200 for a median)
//   PELMAR_WINDOW_WRAP="strace -f -o trace"   runs Pelmar under a command

#include "journeys/XSession.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QHash>
#include <QSet>
#include <QFile>
#include <QFileInfo>
#include <QPoint>
#include <QProcess>
#include <QThread>
#include <QUrl>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <X11/keysym.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <cstdio>
#include <memory>
#include <optional>
#include <poll.h>
#include <unistd.h>
#include <vector>

namespace {

qint64 nowNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

struct Client {
    QString name;
    std::unique_ptr<QProcess> process;
    Window window = 0;
    pid_t pid = -1;
    // Where a click gives the field the keyboard, in the window; none for
    // a program whose field has it from the start.
    std::optional<QPoint> field;
    Damage damage = 0;
    // What it printed after its window was found.
    QByteArray said;
};

struct Session {
    pelmar::journey::XSession x;
    Display* display = nullptr;
    int damageEvent = 0;
    Client pelmar;
    Client bare;
    QString failure;
    // The core Pelmar is pinned to, and whether the one running blinks its
    // caret.
    QString pelmarCore;
    bool blinking = false;
};

Session* session = nullptr;

// The processor time a process has used, in milliseconds: the run time
// each of its threads has had, to the nanosecond (/proc/PID/stat counts in
// ticks of 10 ms, as coarse as the exchange's margin), or those ticks
// where the kernel keeps no run times.
double processorMs(pid_t pid)
{
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    qint64 ns = 0;
    bool read = false;
    for (const QString& task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile schedstat(tasks + QLatin1Char('/') + task + QStringLiteral("/schedstat"));
        if (!schedstat.open(QIODevice::ReadOnly))
            continue;
        bool ok = false;
        const qint64 ran = schedstat.readAll().split(' ').value(0).toLongLong(&ok);
        if (ok) {
            ns += ran;
            read = true;
        }
    }
    if (read)
        return double(ns) / 1e6;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = stat.readAll();
    // The fields after the command's closing parenthesis; utime and stime
    // are the 14th and 15th of the line.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    const double ticks = fields.value(11).toDouble() + fields.value(12).toDouble();
    return ticks * 1000.0 / double(sysconf(_SC_CLK_TCK));
}

// The run time of every thread of a process, to the nanosecond, followed
// while a span runs: each thread's time is read at the start and at every
// look after (the benchmark looks each time it handles X events), so a
// thread that ends within the span (one of Qt's pool, say) keeps what it
// ran until the look before it ended, and one born within it counts whole.
class ThreadTimes {
public:
    void start(pid_t pid)
    {
        m_pid = pid;
        m_first.clear();
        m_last.clear();
        m_first = read();
        m_last = m_first;
    }
    void look()
    {
        if (m_pid < 0)
            return;
        const QHash<qint64, qint64> now = read();
        for (auto it = now.cbegin(); it != now.cend(); ++it) {
            m_last[it.key()] = it.value();
            if (!m_first.contains(it.key()))
                m_first.insert(it.key(), 0);
        }
    }
    double ms() const
    {
        qint64 ns = 0;
        for (auto it = m_last.cbegin(); it != m_last.cend(); ++it)
            ns += it.value() - m_first.value(it.key());
        return double(ns) / 1e6;
    }
    void stop() { m_pid = -1; }

private:
    QHash<qint64, qint64> read() const
    {
        QHash<qint64, qint64> times;
        const QString tasks = QStringLiteral("/proc/%1/task").arg(m_pid);
        for (const QString& task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile schedstat(tasks + QLatin1Char('/') + task + QStringLiteral("/schedstat"));
            if (!schedstat.open(QIODevice::ReadOnly))
                continue;
            bool ok = false;
            const qint64 ran = schedstat.readAll().split(' ').value(0).toLongLong(&ok);
            if (ok)
                times.insert(task.toLongLong(), ran);
        }
        return times;
    }

    pid_t m_pid = -1;
    QHash<qint64, qint64> m_first;
    QHash<qint64, qint64> m_last;
};

// A damaged rectangle as one number, to be told apart from others.
quint64 rectKey(const XRectangle& r)
{
    return (quint64(quint16(r.x)) << 48) | (quint64(quint16(r.y)) << 32) | (quint64(r.width) << 16) | r.height;
}

// Followed by `pump` while set.
ThreadTimes* following = nullptr;
// Told of every damage report `pump` handles while set.
std::function<void(const XDamageNotifyEvent&)> damageSeen;

// Handles the X events that arrived; with `wantDamageOf` waits up to
// `timeoutMs` for a damage report on that window and answers when it came
// (-1 when none did). `area` adds up the damaged rectangles seen.
qint64 pump(Window wantDamageOf, int timeoutMs, qint64* area = nullptr)
{
    Display* d = session->display;
    const qint64 deadline = nowNs() + qint64(timeoutMs) * 1'000'000;
    while (true) {
        while (XPending(d)) {
            XEvent event;
            XNextEvent(d, &event);
            if (event.type != session->damageEvent + XDamageNotify)
                continue;
            const auto& damage = reinterpret_cast<const XDamageNotifyEvent&>(event);
            if (damageSeen)
                damageSeen(damage);
            if (area)
                *area += qint64(damage.area.width) * damage.area.height;
            if (wantDamageOf && damage.drawable == wantDamageOf)
                return nowNs();
        }
        if (following)
            following->look();
        const qint64 left = deadline - nowNs();
        if (left <= 0)
            return -1;
        pollfd fd{ConnectionNumber(d), POLLIN, 0};
        // Woken at least every 20 ms while a span's threads are followed.
        const qint64 waitMs = std::max<qint64>(1, left / 1'000'000);
        poll(&fd, 1, int(following ? std::min<qint64>(waitMs, 20) : waitMs));
    }
}

// One key pressed and let go through XTest, with Control held when asked,
// and the events it brings handled.
void pressKey(Display* d, KeySym symbol, bool control)
{
    const KeyCode ctrl = XKeysymToKeycode(d, XK_Control_L);
    if (control)
        XTestFakeKeyEvent(d, ctrl, True, CurrentTime);
    XTestFakeKeyEvent(d, XKeysymToKeycode(d, symbol), True, CurrentTime);
    XTestFakeKeyEvent(d, XKeysymToKeycode(d, symbol), False, CurrentTime);
    if (control)
        XTestFakeKeyEvent(d, ctrl, False, CurrentTime);
    XFlush(d);
    pump(0, 15);
}

void quiet(Client& client, int ms)
{
    pump(0, ms);
    XDamageSubtract(session->display, client.damage, None, None);
    XSync(session->display, False);
    pump(0, 5);
}

QString start(Client& client, const QString& program, const QStringList& arguments, const QString& core)
{
    client.process = std::make_unique<QProcess>();
    client.process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // A command the program runs under (strace, say), given for Pelmar.
    QStringList command = client.name == u"pelmar"
        ? qEnvironmentVariable("PELMAR_WINDOW_WRAP").split(u' ', Qt::SkipEmptyParts)
        : QStringList();
    if (!core.isEmpty())
        command = QStringList{QStringLiteral("taskset"), QStringLiteral("-c"), core} + command;
    command << program << arguments;
    client.process->start(command.takeFirst(), command);
    if (!client.process->waitForStarted(10000))
        return client.name + QStringLiteral(" did not start");
    QByteArray out;
    QElapsedTimer waited;
    waited.start();
    while (client.window == 0 || client.pid < 0) {
        if (waited.elapsed() > 90000 || client.process->state() != QProcess::Running)
            return client.name + QStringLiteral(" never showed its window");
        client.process->waitForReadyRead(200);
        out += client.process->readAllStandardOutput();
        for (const QByteArray& line : out.split('\n')) {
            if (line.startsWith("window "))
                client.window = Window(line.mid(7).toULongLong());
            if (line.startsWith("pid "))
                client.pid = pid_t(line.mid(4).toInt());
            if (line.startsWith("field ")) {
                const QList<QByteArray> at = line.mid(6).split(' ');
                client.field = QPoint(at.value(0).toInt(), at.value(1).toInt());
            }
        }
    }
    client.damage = XDamageCreate(session->display, client.window, XDamageReportNonEmpty);
    XSync(session->display, False);
    return {};
}

// Pelmar as a person has it after the first launch's "Add": in the
// applications, so its offer to join them doesn't take the first keys.
QString joinApplications(const QString& home, const QString& probe)
{
    const QDir applications(home + QStringLiteral("/.local/share/applications"));
    QFile entry(applications.filePath(QStringLiteral("pelmar.desktop")));
    if (!applications.mkpath(QStringLiteral(".")) || !entry.open(QIODevice::WriteOnly))
        return QStringLiteral("can't write the applications entry in %1").arg(applications.path());
    entry.write("[Desktop Entry]\nType=Application\nName=Pelmar\nExec=" + probe.toUtf8() + " %u\n");
    return {};
}

// Follows the client's window when it reports a new one.
void followWindow(Client& client)
{
    const QByteArray out = client.process->readAllStandardOutput();
    client.said += out;
    Window latest = client.window;
    for (const QByteArray& line : out.split('\n')) {
        if (line.startsWith("window "))
            latest = Window(line.mid(7).toULongLong());
    }
    if (latest == client.window)
        return;
    XDamageDestroy(session->display, client.damage);
    client.window = latest;
    client.damage = XDamageCreate(session->display, client.window, XDamageReportNonEmpty);
    XSync(session->display, False);
}

// Gives `client` the keyboard and the top of the stack, then lets what
// that repaints pass.
void focus(Client& client)
{
    followWindow(client);
    Display* d = session->display;
    XRaiseWindow(d, client.window);
    XSetInputFocus(d, client.window, RevertToParent, CurrentTime);
    XSync(d, False);
    quiet(client, 200);
    if (client.field) {
        // A click into the field, as a person gives it the keyboard.
        int x = 0;
        int y = 0;
        Window child = 0;
        XTranslateCoordinates(d, client.window, DefaultRootWindow(d), client.field->x(), client.field->y(), &x, &y,
                              &child);
        XTestFakeMotionEvent(d, -1, x, y, CurrentTime);
        XTestFakeButtonEvent(d, 1, True, CurrentTime);
        XTestFakeButtonEvent(d, 1, False, CurrentTime);
        XSync(d, False);
    }
    quiet(client, 400);
}

// One key: pressed through the test extension, timed to the first damage
// of the window, let go, and what follows it left to pass.
double keyToDamageMs(Client& client, KeySym symbol)
{
    Display* d = session->display;
    const KeyCode code = XKeysymToKeycode(d, symbol);
    XDamageSubtract(d, client.damage, None, None);
    XSync(d, False);
    pump(0, 0);
    const qint64 sent = nowNs();
    XTestFakeKeyEvent(d, code, True, CurrentTime);
    XFlush(d);
    const qint64 damaged = pump(client.window, 1000);
    XTestFakeKeyEvent(d, code, False, CurrentTime);
    XFlush(d);
    quiet(client, 25);
    return damaged < 0 ? -1 : double(damaged - sent) / 1e6;
}

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(p * double(values.size() - 1) + 0.5))];
}

KeySym keyAt(int i)
{
    // Words of letters with a space between, so the text wraps as typing does.
    return i % 7 == 6 ? XK_space : KeySym(XK_a + (i * 5) % 26);
}

void KeystrokeToFirstDamage(benchmark::State& state)
{
    if (!session->failure.isEmpty()) {
        state.SkipWithError(session->failure.toUtf8().constData());
        return;
    }
    const int keys = std::max(200, qEnvironmentVariableIsSet("PELMAR_WINDOW_KEYS")
                                       ? qEnvironmentVariableIntValue("PELMAR_WINDOW_KEYS")
                                       : 240);
    constexpr int block = 20;
    std::vector<double> pelmar;
    std::vector<double> bare;
    // Each program's processor time over its keys (each key's press, its
    // release and what follows them), without the clicks that focus it.
    double pelmarCpuMs = 0;
    double bareCpuMs = 0;
    int missed = 0;
    for (auto _ : state) {
        for (int done = 0; done < keys; done += block) {
            // Alternate which goes first, so neither always follows the other.
            const bool pelmarFirst = (done / block) % 2 == 0;
            for (int turn = 0; turn < 2; ++turn) {
                const bool isPelmar = (turn == 0) == pelmarFirst;
                Client& client = isPelmar ? session->pelmar : session->bare;
                focus(client);
                const double cpuFrom = processorMs(client.pid);
                for (int i = done; i < done + block; ++i) {
                    const double ms = keyToDamageMs(client, keyAt(i));
                    if (ms < 0)
                        ++missed;
                    else
                        (isPelmar ? pelmar : bare).push_back(ms);
                }
                (isPelmar ? pelmarCpuMs : bareCpuMs) += processorMs(client.pid) - cpuFrom;
            }
        }
        const double median = percentile(pelmar, 0.5);
        state.SetIterationTime(median / 1e3);
    }
    const double pelmarMedian = percentile(pelmar, 0.5);
    const double bareMedian = percentile(bare, 0.5);
    state.counters["pelmar_median_ms"] = pelmarMedian;
    state.counters["pelmar_p90_ms"] = percentile(pelmar, 0.9);
    state.counters["bare_median_ms"] = bareMedian;
    state.counters["bare_p90_ms"] = percentile(bare, 0.9);
    state.counters["ratio"] = bareMedian > 0 ? pelmarMedian / bareMedian : 0;
    state.counters["pelmar_cpu_ms_per_key"] = pelmarCpuMs / keys;
    state.counters["bare_cpu_ms_per_key"] = bareCpuMs / keys;
    state.counters["cpu_ratio"] = bareCpuMs > 0 ? pelmarCpuMs / bareCpuMs : 0;
    state.counters["keys"] = double(pelmar.size());
    state.counters["missed"] = missed;
    // A key that never reached the screen is the worst latency, not one to
    // leave out of the median.
    if (missed > 0)
        state.SkipWithError(QStringLiteral("%1 keys reached no damage within 1 s").arg(missed).toUtf8().constData());
}
BENCHMARK(KeystrokeToFirstDamage)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// One exchange as a person has it: a short message typed, and from its
// Return to 4 s after the last damage the exchange brings (the sent
// message, the reply's words, the glide after them), every thread's run
// time by the scheduler's nanoseconds, with the caret blinking as the
// desktop has it: Pelmar is started again for this with its caret's blink
// on, and what the blink alone repaints (learnt over two idle seconds
// before each exchange) counts as no damage of the exchange. Five
// exchanges in a row, their median, least and most: one alone moves with
// whatever else the machine did meanwhile. Also the processor time the
// window takes idle over 4 s with the caret blinking, and the area it
// repaints per exchange.
void ExchangeProcessorTime(benchmark::State& state)
{
    if (!session->failure.isEmpty()) {
        state.SkipWithError(session->failure.toUtf8().constData());
        return;
    }
    Client& client = session->pelmar;
    if (!session->blinking) {
        // The keystrokes' Pelmar, whose caret stands still, goes first.
        // Its window, and the damage that watched it, go with it.
        client.process->kill();
        client.process->waitForFinished(5000);
        client.damage = 0;
        client.window = 0;
        client.pid = -1;
        client.field.reset();
        const QString dir = QCoreApplication::applicationDirPath();
        const QString failed = start(client, dir + QStringLiteral("/pelmar_window_probe"),
                                     {QStringLiteral("--demo"), QStringLiteral("--caret-blinks")},
                                     session->pelmarCore);
        if (!failed.isEmpty()) {
            state.SkipWithError(failed.toUtf8().constData());
            return;
        }
        session->blinking = true;
        pump(0, 2000);
    }
    Display* d = session->display;
    const auto press = [d](KeySym symbol, bool control = false) { pressKey(d, symbol, control); };
    constexpr qint64 afterMs = 4000;
    constexpr int rounds = 5;
    std::vector<double> exchanges;
    std::vector<double> spans;
    double idle = 0;
    qint64 area = 0;
    ThreadTimes times;
    for (auto _ : state) {
        for (int round = 0; round < rounds; ++round) {
            focus(client);
            press(XK_a, true);
            press(XK_BackSpace);
            quiet(client, 500);
            // What the caret's blink alone repaints, and what the window
            // takes idle meanwhile.
            Damage raw = XDamageCreate(d, client.window, XDamageReportRawRectangles);
            XSync(d, False);
            QSet<quint64> blink;
            damageSeen = [&](const XDamageNotifyEvent& damage) {
                if (damage.damage == raw)
                    blink.insert(rectKey(damage.area));
            };
            times.start(client.pid);
            following = &times;
            pump(0, int(afterMs));
            idle = times.ms();
            following = nullptr;
            damageSeen = nullptr;

            for (KeySym symbol : {XK_h, XK_e, XK_l, XK_l, XK_o})
                press(symbol);
            qint64 painted = 0;
            qint64 lastDamage = nowNs();
            damageSeen = [&](const XDamageNotifyEvent& damage) {
                if (damage.damage != raw || blink.contains(rectKey(damage.area)))
                    return;
                lastDamage = nowNs();
                painted += qint64(damage.area.width) * damage.area.height;
            };
            times.start(client.pid);
            following = &times;
            const qint64 from = nowNs();
            press(XK_Return);
            // Up to 20 s in all, for a reply that never ends.
            while (nowNs() < lastDamage + afterMs * 1'000'000 && nowNs() - from < 20'000'000'000LL)
                pump(0, int((lastDamage + afterMs * 1'000'000 - nowNs()) / 1'000'000) + 1);
            times.look();
            exchanges.push_back(times.ms());
            spans.push_back(double(nowNs() - from) / 1e6);
            following = nullptr;
            damageSeen = nullptr;
            times.stop();
            area += painted;
            XDamageDestroy(d, raw);
            XSync(d, False);
        }
        state.SetIterationTime(percentile(exchanges, 0.5) / 1e3);
    }
    XWindowAttributes attributes{};
    XGetWindowAttributes(d, client.window, &attributes);
    state.counters["exchange_cpu_ms"] = percentile(exchanges, 0.5);
    state.counters["exchange_cpu_ms_least"] = percentile(exchanges, 0);
    state.counters["exchange_cpu_ms_most"] = percentile(exchanges, 1);
    state.counters["span_ms"] = percentile(spans, 0.5);
    state.counters["idle_cpu_ms_per_4s"] = idle;
    state.counters["repainted_windows"] =
        double(area) / double(exchanges.size()) / std::max(1, attributes.width * attributes.height);
}
BENCHMARK(ExchangeProcessorTime)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// A figure of /proc/PID/status in kibibytes ("VmHWM", "VmRSS"), -1 when
// it can't be read.
qint64 statusKiB(pid_t pid, const char* field)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray name = QByteArray(field) + ':';
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(name))
            return line.mid(name.size()).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

// The bytes the process has read through system calls so far (rchar of
// /proc/PID/io: files from the page cache count too), -1 when unknown.
qint64 readBytes(pid_t pid)
{
    QFile io(QStringLiteral("/proc/%1/io").arg(pid));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : io.readAll().split('\n')) {
        if (line.startsWith("rchar:"))
            return line.mid(6).trimmed().toLongLong();
    }
    return -1;
}

// A film as a camera writes one: an MPEG-4 file type box, then varied
// bytes, written in pieces so it never sits in this process's memory.
QString writeFilm(const QString& path, qint64 size)
{
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return QStringLiteral("can't write %1").arg(path);
    QByteArray piece(1 << 20, '\0');
    for (qsizetype i = 0; i < piece.size(); ++i)
        piece[i] = char((quint64(i) * 2654435761u) >> 24);
    const QByteArray head = QByteArray::fromHex("000000206674797069736f6d0000020069736f6d69736f32617663316d703431");
    piece.replace(0, head.size(), head);
    for (qint64 written = 0; written < size;) {
        const qint64 n = std::min<qint64>(piece.size(), size - written);
        if (out.write(piece.constData(), n) != n)
            return QStringLiteral("can't write %1").arg(path);
        written += n;
        piece.replace(0, head.size(), QByteArray(head.size(), 'x'));
    }
    return {};
}

// A 199 MiB film (under the 200 MiB a film may have) put on the clipboard
// as a file, pasted into the message field with Ctrl+V, sent with Return,
// and left ten seconds. Read from outside the process: its resident memory
// just before the paste (idle), the peak over its whole life (VmHWM) and
// what stays resident ten seconds after the send, and the bytes it read
// meanwhile. The peak's goals: under 150 MB, and under 100 MB above idle.
// Opens of the film are counted by running Pelmar under strace
// (PELMAR_WINDOW_WRAP="strace -f -e trace=openat -o FILE").
void FilmPastedAndSent(benchmark::State& state)
{
    if (!session->failure.isEmpty()) {
        state.SkipWithError(session->failure.toUtf8().constData());
        return;
    }
    Client& client = session->pelmar;
    Display* d = session->display;
    const QString path = session->x.home() + QStringLiteral("/Videos/Holiday film.mp4");
    constexpr qint64 filmBytes = 199LL * 1024 * 1024;
    QDir().mkpath(QFileInfo(path).path());
    if (const QString failed = writeFilm(path, filmBytes); !failed.isEmpty()) {
        state.SkipWithError(failed.toUtf8().constData());
        return;
    }
    const auto press = [d](KeySym symbol, bool control = false) { pressKey(d, symbol, control); };
    // Resident memory sampled every 20 ms over `ms`: the most seen.
    const auto watch = [&](int ms) {
        qint64 most = 0;
        for (int waited = 0; waited < ms; waited += 20) {
            most = std::max(most, statusKiB(client.pid, "VmRSS"));
            pump(0, 20);
        }
        return most;
    };
    double idleMB = 0, peakMB = 0, sampledMB = 0, afterMB = 0, readMB = 0;
    for (auto _ : state) {
        // The clipboard's owner: xclip in the foreground, serving the film's
        // address as a file manager's copy does, until it is ended.
        QFile list(session->x.home() + QStringLiteral("/copied.uris"));
        if (!list.open(QIODevice::WriteOnly) || list.write(QUrl::fromLocalFile(path).toEncoded() + "\r\n") < 0) {
            state.SkipWithError("can't write the copied address");
            return;
        }
        list.close();
        QProcess clipboard;
        clipboard.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        clipboard.start(QStringLiteral("xclip"),
                        {QStringLiteral("-quiet"), QStringLiteral("-selection"), QStringLiteral("clipboard"),
                         QStringLiteral("-t"), QStringLiteral("text/uri-list"), list.fileName()});
        if (!clipboard.waitForStarted(5000)) {
            state.SkipWithError("xclip did not start (scripts/bootstrap installs it)");
            return;
        }
        pump(0, 500);
        focus(client);
        press(XK_a, true);
        press(XK_BackSpace);
        quiet(client, 2000);
        const qint64 idle = statusKiB(client.pid, "VmRSS");
        const qint64 readFrom = readBytes(client.pid);
        press(XK_v, true);
        qint64 most = watch(3000);
        press(XK_Return);
        most = std::max(most, watch(10000));
        const qint64 read = readBytes(client.pid) - readFrom;
        // The film went out: it joined the outbox and left it.
        client.process->waitForReadyRead(100);
        client.said += client.process->readAllStandardOutput();
        const qsizetype queued = client.said.lastIndexOf("outbox files 1\n");
        const bool sent = queued >= 0 && client.said.indexOf("outbox files 0\n", queued) >= 0;
        idleMB = double(idle) / 1024;
        peakMB = double(statusKiB(client.pid, "VmHWM")) / 1024;
        sampledMB = double(most) / 1024;
        afterMB = double(statusKiB(client.pid, "VmRSS")) / 1024;
        readMB = double(read) / (1024 * 1024);
        state.SetIterationTime(1);
        clipboard.kill();
        clipboard.waitForFinished(2000);
        if (!sent) {
            state.SkipWithError("the pasted film was not sent");
            return;
        }
    }
    state.counters["idle_rss_MiB"] = idleMB;
    state.counters["peak_hwm_MiB"] = peakMB;
    state.counters["peak_over_idle_MiB"] = peakMB - idleMB;
    state.counters["sampled_peak_rss_MiB"] = sampledMB;
    state.counters["rss_10s_after_MiB"] = afterMB;
    state.counters["read_MiB"] = readMB;
    QFile::remove(path);
}
BENCHMARK(FilmPastedAndSent)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    Session s;
    session = &s;
    s.pelmar.name = QStringLiteral("pelmar");
    s.bare.name = QStringLiteral("the bare field");
    s.failure = s.x.start();
    if (s.failure.isEmpty()) {
        s.display = XOpenDisplay(nullptr);
        int error = 0;
        if (!s.display || !XDamageQueryExtension(s.display, &s.damageEvent, &error))
            s.failure = QStringLiteral("the X server has no damage extension");
    }
    const QStringList cores = qEnvironmentVariable("PELMAR_WINDOW_CORES").split(u',', Qt::SkipEmptyParts);
    s.pelmarCore = cores.value(0);
    const QString dir = QCoreApplication::applicationDirPath();
    if (s.failure.isEmpty())
        s.failure = joinApplications(s.x.home(), dir + QStringLiteral("/pelmar_window_probe"));
    if (s.failure.isEmpty())
        s.failure = start(s.pelmar, dir + QStringLiteral("/pelmar_window_probe"), {QStringLiteral("--demo")},
                          cores.value(0));
    if (s.failure.isEmpty())
        s.failure = start(s.bare, dir + QStringLiteral("/pelmar_bare_field"), {}, cores.value(1));
    if (s.failure.isEmpty()) {
        // Both settle after their first frames.
        pump(0, 2000);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (Client* client : {&s.pelmar, &s.bare}) {
        if (client->process) {
            client->process->kill();
            client->process->waitForFinished(5000);
        }
    }
    if (s.display)
        XCloseDisplay(s.display);
    return s.failure.isEmpty() ? 0 : 1;
}
