#include "desktop/ShellProcess.h"

#include "core/base/ThreadContext.h"
#include "core/localexec/LocalExec.h"
#include "core/localexec/LocalHandsError.h"
#include "desktop/LocalExecLog.h"
#include "desktop/SystemPrograms.h"

#include <QFile>
#include <QPointer>
#include <QStringBuilder>

#include <condition_variable>
#include <coroutine>
#include <cstring>
#include <mutex>
#include <thread>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace pelmar {

namespace {

// One coroutine waiting for the exit; resumed once, on its own thread, with
// the exit or (when cancelled) none.
struct ExitWaiter {
    std::coroutine_handle<> handle;
    QPointer<QObject> context;
    std::optional<ShellProcess::Exit> result;
    bool done = false;

    static void resume(const std::shared_ptr<ExitWaiter>& waiter, std::optional<ShellProcess::Exit> result)
    {
        postTo(waiter->context, [waiter, result] {
            if (waiter->done)
                return;
            waiter->done = true;
            waiter->result = result;
            waiter->handle.resume();
        });
    }
};

QString shellErrorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

void closeIfOpen(int& fd)
{
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
}

struct Pipe {
    int read = -1;
    int write = -1;
    bool open()
    {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0)
            return false;
        read = ShellProcess::raised(fds[0]);
        write = ShellProcess::raised(fds[1]);
        if (read < 0 || write < 0) {
            close();
            return false;
        }
        return true;
    }
    void close()
    {
        closeIfOpen(read);
        closeIfOpen(write);
    }
};

} // namespace

struct ShellProcess::Core {
    qint64 pid = 0;
    std::function<void()> programEnded;
    mutable std::mutex mutex;
    std::condition_variable readersDone;
    int readers = 0;
    QList<OutputHandler> handlers;
    QList<std::shared_ptr<ExitWaiter>> waiters;
    std::optional<Exit> exit;
    QList<Chunk> captured;
    qint64 stdoutBytes = 0;
    qint64 stderrBytes = 0;
    QByteArray state;

    void deliver(const QString& stream, const QByteArray& chunk)
    {
        QByteArray piece;
        QList<OutputHandler> copy;
        {
            std::lock_guard lock(mutex);
            qint64& used = stream == u"stdout" ? stdoutBytes : stderrBytes;
            const qint64 room = used <= LocalExec::maxCapturedBytes ? LocalExec::maxCapturedBytes - used : 0;
            piece = chunk.first(std::min<qint64>(room, chunk.size()));
            used += piece.size();
            if (!piece.isEmpty())
                captured.append({stream, piece});
            copy = handlers;
        }
        if (piece.isEmpty())
            return;
        for (const OutputHandler& handler : copy)
            handler(stream, piece);
    }

    void appendState(const QByteArray& chunk)
    {
        std::lock_guard lock(mutex);
        state += chunk;
    }

    void finish(Exit result)
    {
        QList<std::shared_ptr<ExitWaiter>> taken;
        {
            std::lock_guard lock(mutex);
            exit = result;
            taken.swap(waiters);
        }
        for (const auto& waiter : taken)
            ExitWaiter::resume(waiter, result);
    }

    void readerEnded()
    {
        {
            std::lock_guard lock(mutex);
            --readers;
        }
        readersDone.notify_all();
    }
};

namespace {

void readPipe(int fd, std::shared_ptr<ShellProcess::Core> core, std::function<void(const QByteArray&)> handler)
{
    QByteArray buffer(65536, Qt::Uninitialized);
    for (;;) {
        const ssize_t n = ::read(fd, buffer.data(), size_t(buffer.size()));
        if (n > 0) {
            handler(QByteArray(buffer.constData(), n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        break;
    }
    ::close(fd);
    core->readerEnded();
}

void reap(std::shared_ptr<ShellProcess::Core> core, std::chrono::milliseconds grace)
{
    int status = 0;
    pid_t result;
    do {
        result = ::waitpid(pid_t(core->pid), &status, 0);
    } while (result < 0 && errno == EINTR);
    if (core->programEnded)
        core->programEnded();
    bool closed;
    {
        std::unique_lock lock(core->mutex);
        closed = core->readersDone.wait_for(lock, grace, [&] { return core->readers == 0; });
    }
    if (!closed) {
        logLocalExec(ShellProcess::closeEventLine(grace));
        ::kill(-pid_t(core->pid), SIGKILL);
    }
    ShellProcess::Exit exit;
    const int low = status & 0x7f;
    if (result < 0) {
        exit = {std::nullopt, true};
    } else if (low >= 1 && low <= 126) {
        exit = {std::nullopt, true};
    } else {
        exit = {(status >> 8) & 0xff, false};
    }
    core->finish(exit);
}

// Writes the carried state (or the command text) to the child's descriptor
// 3 (or 5). A child that never reads it closes the pipe; the write then
// fails quietly instead of raising SIGPIPE (blocked on this thread alone,
// and dropped with it).
void writeState(int fd, QByteArray text)
{
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
    const char* data = text.constData();
    qsizetype left = text.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        data += n;
        left -= n;
    }
    ::close(fd);
}

} // namespace

ShellProcess::ShellProcess(qint64 pid, int stdinFd, std::shared_ptr<Core> core)
    : m_pid(pid), m_stdinFd(stdinFd), m_core(std::move(core))
{
}

ShellProcess::~ShellProcess()
{
    closeIfOpen(m_stdinFd);
}

int ShellProcess::raised(int fd)
{
    // Above the shell's descriptors and any a wrapper names.
    if (fd < 0 || fd >= raisedFloor)
        return fd;
    const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, raisedFloor);
    ::close(fd);
    return moved;
}

QString ShellProcess::shellPath()
{
    return systemProgram(QStringLiteral("zsh")).value_or(QStringLiteral("/bin/zsh"));
}

QString ShellProcess::closeEventLine(std::chrono::milliseconds grace)
{
    return u"[shell-exec] Close event did not fire within " % QString::number(grace.count()) %
           u"ms after exit. This may indicate a background process is holding file descriptors open. Killing "
           u"detached process group.";
}

std::shared_ptr<ShellProcess> ShellProcess::spawn(const SpawnOptions& options)
{
    Pipe out, err, in, stateIn, stateOut, commandIn;
    auto closeAll = [&] {
        for (Pipe* pipe : {&out, &err, &in, &stateIn, &stateOut, &commandIn})
            pipe->close();
        if (options.wrapper && options.wrapper->spawned)
            options.wrapper->spawned(0);
    };
    // Only the system's own zsh runs, never one a command could have put on
    // the PATH or in the home.
    QString why;
    if (!systemProgram(QStringLiteral("zsh"), &why)) {
        closeAll();
        throw LocalHandsError(u"The command was not run: " % why % u'.');
    }
    if (!out.open() || !err.open() || (options.stdinPipe && !in.open()) || (options.stateText && !stateIn.open()) ||
        (options.stateOut && !stateOut.open()) || (options.commandText && !commandIn.open())) {
        const int error = errno;
        closeAll();
        throw LocalHandsError(shellErrorText(error));
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (options.stdinPipe)
        posix_spawn_file_actions_adddup2(&actions, in.read, 0);
    else
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out.write, 1);
    posix_spawn_file_actions_adddup2(&actions, err.write, 2);
    // Descriptors 3 to 5 are always defined, so nothing of this process
    // that happens to sit there reaches the child.
    if (options.stateText)
        posix_spawn_file_actions_adddup2(&actions, stateIn.read, 3);
    else
        posix_spawn_file_actions_addopen(&actions, 3, "/dev/null", O_RDONLY, 0);
    if (options.stateOut)
        posix_spawn_file_actions_adddup2(&actions, stateOut.write, 4);
    else
        posix_spawn_file_actions_addopen(&actions, 4, "/dev/null", O_WRONLY, 0);
    if (options.commandText)
        posix_spawn_file_actions_adddup2(&actions, commandIn.read, 5);
    else
        posix_spawn_file_actions_addopen(&actions, 5, "/dev/null", O_RDONLY, 0);
    int last = 5;
    if (options.wrapper) {
        for (const auto& [from, to] : options.wrapper->descriptors) {
            posix_spawn_file_actions_adddup2(&actions, from, to);
            last = std::max(last, to);
        }
    }
    const QByteArray folder = QFile::encodeName(
        options.wrapper && !options.wrapper->hostFolder.isEmpty() ? options.wrapper->hostFolder : options.folder);
    if (!options.folder.isEmpty())
        posix_spawn_file_actions_addchdir_np(&actions, folder.constData());
    posix_spawn_file_actions_addclosefrom_np(&actions, last + 1);

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    sigdelset(&all, SIGKILL);
    sigdelset(&all, SIGSTOP);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSID);

    const QString path = shellPath();
    const QByteArray program =
        QFile::encodeName(options.wrapper && !options.wrapper->command.isEmpty() ? options.wrapper->command.first() : path);
    QList<QByteArray> argvStorage;
    if (options.wrapper)
        for (const QString& argument : options.wrapper->command)
            argvStorage.append(QFile::encodeName(argument));
    argvStorage.append(QFile::encodeName(path));
    for (const QString& argument : options.arguments)
        argvStorage.append(argument.toUtf8());
    QList<QByteArray> envStorage;
    for (const auto& [name, value] : options.environment)
        envStorage.append((name % u'=' % value).toUtf8());
    std::vector<char*> argv, envp;
    for (QByteArray& a : argvStorage)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    for (QByteArray& e : envStorage)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    pid_t pid = 0;
    const int result = ::posix_spawn(&pid, program.constData(), &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    closeIfOpen(out.write);
    closeIfOpen(err.write);
    closeIfOpen(in.read);
    closeIfOpen(stateIn.read);
    closeIfOpen(stateOut.write);
    closeIfOpen(commandIn.read);
    if (result != 0) {
        closeAll();
        throw LocalHandsError(u"spawn " % path % u" failed: " % shellErrorText(result));
    }
    if (options.wrapper && options.wrapper->spawned)
        options.wrapper->spawned(pid);

    auto core = std::make_shared<Core>();
    core->pid = pid;
    if (options.wrapper)
        core->programEnded = options.wrapper->ended;
    core->readers = 2 + (options.stateOut ? 1 : 0);
    auto process = std::shared_ptr<ShellProcess>(new ShellProcess(pid, in.write, core));
    in.write = -1;

    if (options.stdoutToState)
        std::thread(readPipe, out.read, core, [core](const QByteArray& bytes) { core->appendState(bytes); }).detach();
    else
        std::thread(readPipe, out.read, core, [core](const QByteArray& bytes) { core->deliver(QStringLiteral("stdout"), bytes); })
            .detach();
    std::thread(readPipe, err.read, core, [core](const QByteArray& bytes) { core->deliver(QStringLiteral("stderr"), bytes); })
        .detach();
    if (options.stateOut)
        std::thread(readPipe, stateOut.read, core, [core](const QByteArray& bytes) { core->appendState(bytes); })
            .detach();
    if (options.stateText)
        std::thread(writeState, stateIn.write, *options.stateText).detach();
    if (options.commandText)
        std::thread(writeState, commandIn.write, *options.commandText).detach();
    std::thread(reap, core, options.closeGrace).detach();
    return process;
}

void ShellProcess::addListener(OutputHandler handler, const std::function<void(const QList<Chunk>&)>& replay)
{
    std::lock_guard lock(m_core->mutex);
    if (replay)
        replay(m_core->captured);
    m_core->handlers.append(std::move(handler));
}

QByteArray ShellProcess::state() const
{
    std::lock_guard lock(m_core->mutex);
    return m_core->state;
}

std::optional<ShellProcess::Exit> ShellProcess::exit() const
{
    std::lock_guard lock(m_core->mutex);
    return m_core->exit;
}

namespace {

struct ExitAwait {
    std::shared_ptr<ShellProcess::Core> core;
    CancelToken token;
    std::shared_ptr<ExitWaiter> waiter = std::make_shared<ExitWaiter>();
    CancelToken::CallbackId callback = 0;

    ~ExitAwait() { token.removeCallback(callback); }

    bool await_ready()
    {
        std::lock_guard lock(core->mutex);
        if (core->exit) {
            waiter->result = core->exit;
            return true;
        }
        return false;
    }

    bool await_suspend(std::coroutine_handle<> handle)
    {
        waiter->handle = handle;
        waiter->context = currentThreadContext();
        {
            std::lock_guard lock(core->mutex);
            if (core->exit) {
                waiter->result = core->exit;
                return false;
            }
            core->waiters.append(waiter);
        }
        std::weak_ptr<ShellProcess::Core> weakCore = core;
        std::shared_ptr<ExitWaiter> w = waiter;
        callback = token.onCancel([weakCore, w] {
            if (auto c = weakCore.lock()) {
                std::lock_guard lock(c->mutex);
                c->waiters.removeAll(w);
            }
            ExitWaiter::resume(w, std::nullopt);
        });
        return true;
    }

    std::optional<ShellProcess::Exit> await_resume() const { return waiter->result; }
};

} // namespace

QCoro::Task<ShellProcess::Exit> ShellProcess::waitForExit()
{
    auto core = m_core;
    ExitAwait awaiter{core, CancelToken()};
    const std::optional<Exit> exit = co_await awaiter;
    co_return exit.value_or(Exit{std::nullopt, true});
}

QCoro::Task<std::optional<ShellProcess::Exit>> ShellProcess::exitUnlessCancelled(CancelToken token)
{
    auto core = m_core;
    if (token.isCancelled()) {
        std::lock_guard lock(core->mutex);
        co_return core->exit;
    }
    ExitAwait awaiter{core, token};
    co_return co_await awaiter;
}

void ShellProcess::kill()
{
    {
        std::lock_guard lock(m_core->mutex);
        if (m_core->exit)
            return;
    }
    const pid_t pid = pid_t(m_pid);
    if (::kill(-pid, SIGTERM) != 0)
        ::kill(pid, SIGTERM);
    std::weak_ptr<Core> weak = m_core;
    std::thread([weak, pid] {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        auto core = weak.lock();
        if (!core)
            return;
        std::lock_guard lock(core->mutex);
        if (!core->exit)
            ::kill(-pid, SIGKILL);
    }).detach();
}

} // namespace pelmar
