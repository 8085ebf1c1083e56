/*
 * Runs one shell command and turns its output and its ending into events for `send`. Bytes pass
 * through their stream's decoder into a channel that a forwarding coroutine empties, while three
 * watchers race over whether exit, time-out or cancellation comes first. The winner picks the last
 * step: report the exit, hand the process to the background shells, or kill it. Forwarding is
 * awaited before the final event, so no output follows it.
 */
#include "desktop/ShellStreamRun.h"

#include "core/base/Channel.h"
#include "core/localexec/LocalExec.h"
#include "core/localexec/LocalExecWire.h"
#include "core/wire/JSONRead.h"
#include "desktop/BackgroundShells.h"
#include "desktop/ShellProcess.h"
#include "desktop/UTF8Pieces.h"
#include "desktop/ZshHost.h"

#include <QFileInfo>

#include <mutex>

namespace pelmar {

namespace {

using namespace std::chrono_literals;

enum class Ending { Exited, TimedOut, Cancelled };

// The race between the process's exit, the time-out and a cancellation:
// the first to arrive decides and ends the others.
struct Race {
    std::optional<Ending> ending;
    CancelToken over;

    void decide(Ending value)
    {
        if (ending)
            return;
        // Set before the cancel, which may resume the other watchers: whatever they then decide
        // must find the place taken.
        ending = value;
        over.cancel();
    }
};

QCoro::Task<> exitWatch(std::shared_ptr<ShellProcess> process, std::shared_ptr<Race> race)
{
    const auto exit = co_await process->exitUnlessCancelled(race->over);
    if (exit)
        race->decide(Ending::Exited);
}

QCoro::Task<> timeoutWatch(Sleeper* sleeper, qint64 timeoutMs, std::shared_ptr<Race> race)
{
    // Zero or less decides at once, without sleeping.
    if (timeoutMs > 0) {
        try {
            co_await sleeper->sleep(std::chrono::milliseconds(timeoutMs), race->over);
        } catch (const CancelledError&) {
            co_return;
        }
    }
    race->decide(Ending::TimedOut);
}

QCoro::Task<> cancelWatch(Sleeper* sleeper, std::function<bool()> isCancelled, std::shared_ptr<Race> race)
{
    try {
        for (;;) {
            // Asked before the first sleep, so a request already cancelled ends without a wait.
            // With no `isCancelled` the loop only sleeps until the race is over.
            if (isCancelled && isCancelled()) {
                race->decide(Ending::Cancelled);
                co_return;
            }
            co_await sleeper->sleep(100ms, race->over);
        }
    } catch (const CancelledError&) {
    }
}

// The output of one stream decoded piece by piece; the reader thread of the
// stream and the end of the run both reach it.
struct Decoder {
    std::mutex mutex;
    UTF8Pieces pieces;

    QString decode(const QByteArray& bytes)
    {
        std::lock_guard lock(mutex);
        return pieces.decode(bytes);
    }
    QString flush()
    {
        std::lock_guard lock(mutex);
        return pieces.flush();
    }
};

struct Output {
    Channel<JSON> events;
    Decoder out;
    Decoder err;

    void take(const QString& stream, const QByteArray& bytes)
    {
        // Each stream has its own decoder, so half a character on one is not joined to bytes of
        // the other. If the two bytes of é arrive in separate reads, the first gives empty text
        // and sends nothing.
        const QString text = (stream == u"stdout" ? out : err).decode(bytes);
        if (!text.isEmpty())
            events.send(LocalExecWire::output(stream, text));
    }
};

// Ends the event stream once the process has exited, after whatever a cut
// character left in either stream.
QCoro::Task<> closeAtExit(std::shared_ptr<ShellProcess> process, std::shared_ptr<Output> output)
{
    co_await process->waitForExit();
    for (const auto& [stream, decoder] : {std::pair{QStringLiteral("stdout"), &output->out},
                                          std::pair{QStringLiteral("stderr"), &output->err}}) {
        const QString rest = decoder->flush();
        if (!rest.isEmpty())
            output->events.send(LocalExecWire::output(stream, rest));
    }
    // Closed only after both flushes, since the close is what lets `forward` finish.
    output->events.close();
}

QCoro::Task<> forward(std::shared_ptr<Output> output, std::function<void(const JSON&)> send, CancelToken stop)
{
    try {
        for (;;) {
            auto next = output->events.receive(stop);
            const std::optional<JSON> event = co_await std::move(next);
            if (!event)
                co_return;
            send(*event);
        }
    } catch (const CancelledError&) {
    }
}

} // namespace

QCoro::Task<> ShellStreamRun::run() const
{
    using namespace JSONRead;
    // The coroutine itself keeps only `this`, and the caller's object may be gone after a
    // suspension, so the later steps use this copy.
    const ShellStreamRun run = *this;
    const QString command = stringOr(run.args, u"command");
    const QString requested = stringOr(run.args, u"workingDirectory");
    const auto directory = LocalExec::workingDirectory(requested, run.root, [&](const QString& path) {
        return QFileInfo(run.resolvePath ? run.resolvePath(path) : path).isDir();
    });
    if (directory.warning)
        run.send(LocalExecWire::output(QStringLiteral("stderr"), *directory.warning));
    run.send(LocalExecWire::start());

    const bool background = hasText(run.args, u"timeoutBehavior", u"TIMEOUT_BEHAVIOR_BACKGROUND");
    std::optional<qint64> hard;
    if (const auto value = whole(run.args, u"hardTimeout"); value && *value > 0)
        hard = value;
    // A missing time-out counts as 0. It becomes the default only for a plain command; with
    // background behaviour, `isBackground` or a positive `hardTimeout` it stays 0.
    qint64 timeout = whole(run.args, u"timeout").value_or(0);
    if (timeout == 0 && !background && !flag(run.args, u"isBackground") && !hard)
        timeout = LocalExec::defaultTimeoutMs;
    const bool keepStdin = background && !flag(run.args, u"closeStdin");
    const QString folder = directory.folder.isEmpty() ? run.carried : directory.folder;

    auto starting = run.shell->start(command, folder, keepStdin);
    const std::shared_ptr<ShellProcess> process = co_await std::move(starting);

    auto output = std::make_shared<Output>();
    process->addListener([output](const QString& stream, const QByteArray& bytes) { output->take(stream, bytes); },
                         [output](const QList<ShellProcess::Chunk>& captured) {
                             for (const ShellProcess::Chunk& chunk : captured)
                                 output->take(chunk.stream, chunk.bytes);
                         });
    // Dropping the task does not stop it; its shared pointers keep the process and the output
    // alive until the exit.
    closeAtExit(process, output);
    CancelToken stopForwarding;
    auto forwarder = SharedTask<void>(forward(output, run.send, stopForwarding));

    auto race = std::make_shared<Race>();
    auto exitTask = exitWatch(process, race);
    std::optional<QCoro::Task<>> timeoutTask;
    // With background behaviour and 0 the watcher decides TimedOut as it starts, so the command
    // moves to the background right away. Otherwise 0 means no watcher, and only exit or
    // cancellation ends the run.
    if (background || timeout > 0)
        timeoutTask.emplace(timeoutWatch(run.sleeper, timeout, race));
    auto cancelTask = cancelWatch(run.sleeper, run.isCancelled, race);
    // The watchers are already running, so the order of these waits does not matter: the first
    // decision ends the others.
    co_await std::move(exitTask);
    if (timeoutTask)
        co_await std::move(*timeoutTask);
    co_await std::move(cancelTask);

    auto elapsed = [&] { return run.started.msecsTo(run.clock->now()); };
    if (race->ending == Ending::TimedOut && background) {
        // The process may still be running and its channel open, so the token has to end the
        // forwarder.
        stopForwarding.cancel();
        co_await forwarder;
        const std::optional<QString> description = optString(run.args, u"description");
        const qint64 shellId =
            run.background->adopt(process, command, folder, description, run.shell, run.started, hard);
        run.send(LocalExecWire::backgrounded({timeout, shellId, command, folder, process->pid()}));
        co_return;
    }
    if (race->ending == Ending::Exited) {
        const ShellProcess::Exit exit = co_await process->waitForExit();
        // Ends once `closeAtExit` has flushed and closed the channel.
        co_await forwarder;
        // Absorbed before `folder()` is read, so the exit event can show a folder the command
        // changed to.
        run.shell->absorb(process->state());
        run.send(LocalExecWire::exit({exit.code, run.shell->folder(), std::nullopt, elapsed()}));
        co_return;
    }
    // Reached on cancellation, or on a time-out without background behaviour. The killed process's
    // state is not absorbed, and the event carries a reason instead of an exit code.
    process->kill();
    co_await process->waitForExit();
    co_await forwarder;
    const auto reason = race->ending == Ending::Cancelled ? LocalExecWire::AbortReason::UserAbort
                                                          : LocalExecWire::AbortReason::Timeout;
    run.send(LocalExecWire::exit({std::nullopt, run.shell->folder(), reason, elapsed()}));
}

} // namespace pelmar
