// The sandbox's helpers and network: bubblewrap's probes and slirp4netns,
// which gives each sandbox a network of its own.
#include "desktop/ShellSandboxParts.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringBuilder>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstring>
#include <thread>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <linux/nsfs.h>
#include <poll.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace pelmar::ShellSandbox::Parts {


// The namespaces and mounts a probe needs: the smallest sandbox.
QStringList probeArguments()
{
    return {QStringLiteral("--ro-bind"), QStringLiteral("/"),         QStringLiteral("/"),
            QStringLiteral("--dev"),     QStringLiteral("/dev"),      QStringLiteral("--unshare-pid"),
            QStringLiteral("--proc"),    QStringLiteral("/proc"),     QStringLiteral("--die-with-parent")};
}

// Starts `program` in a session of its own with only `descriptors` (and
// /dev/null on 0 to 2 unless given); -1 when it cannot start.
pid_t startHelper(const QString& program, const QStringList& arguments, const QList<std::pair<int, int>>& descriptors)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    int last = 2;
    for (int fd = 0; fd <= 2; ++fd)
        if (std::none_of(descriptors.cbegin(), descriptors.cend(), [fd](const auto& pair) { return pair.second == fd; }))
            posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
    for (const auto& [from, to] : descriptors) {
        posix_spawn_file_actions_adddup2(&actions, from, to);
        last = std::max(last, to);
    }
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
    QList<QByteArray> storage{QFile::encodeName(program)};
    for (const QString& argument : arguments)
        storage << QFile::encodeName(argument);
    std::vector<char*> argv;
    for (QByteArray& argument : storage)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    char* noEnvironment[] = {nullptr};
    pid_t pid = -1;
    const int result = ::posix_spawn(&pid, storage.first().constData(), &actions, &attributes, argv.data(), noEnvironment);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    return result == 0 ? pid : -1;
}

int waitFor(pid_t pid)
{
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR)
            return -1;
    return status;
}

// Everything read from `fd` until its end (at most 64 KiB), or until
// `complete` says it is whole, waiting at most `ms` in all.
QByteArray readUntil(int fd, int ms, const std::function<bool(const QByteArray&)>& complete)
{
    QByteArray bytes;
    char buffer[4096];
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (bytes.size() < 65536 && !(complete && complete(bytes))) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        pollfd poller{fd, POLLIN, 0};
        const int ready = ::poll(&poller, 1, int(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            break;
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        bytes.append(buffer, n);
    }
    return bytes;
}

namespace {

// Writes one byte where the reader may be gone already: the broken pipe
// then raises no signal (held back on this thread, and dropped).
void writeQuietly(int fd)
{
    sigset_t pipeSignal, previous;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
    const char go = '1';
    while (::write(fd, &go, 1) < 0 && errno == EINTR) {
    }
    sigset_t pending;
    sigpending(&pending);
    if (sigismember(&pending, SIGPIPE)) {
        const timespec now{0, 0};
        sigtimedwait(&pipeSignal, nullptr, &now);
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

// Waits until bubblewrap has given the sandbox's network its loopback
// address: slirp4netns brings the loopback up too, and a loopback already up
// with its address makes bubblewrap's own set-up fail. False when the
// sandbox is gone or takes more than a few seconds.
bool waitForLoopback(pid_t child)
{
    const QString routes = u"/proc/" % QString::number(child) % u"/net/fib_trie";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline) {
        QFile file(routes);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        if (file.readAll().contains("127.0.0.1"))
            return true;
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    return false;
}

// The sandbox's network namespace and the user namespace that owns it, as
// descriptors slirp4netns joins them by. The owner is asked of the network
// namespace itself: the user namespace the sandbox's first process is in
// changes while it starts (bubblewrap moves it into a nested one once its
// mounts are made), and a network namespace can only be joined from the
// user namespace that owns it. Joining by the process's /proc entries
// instead fails for an ordinary user whenever slirp4netns looks after that
// move.
struct Namespaces {
    int network = -1;
    int owner = -1;
    ~Namespaces()
    {
        Descriptors::close(network);
        Descriptors::close(owner);
    }
};

std::optional<QString> openNamespaces(pid_t child, Namespaces& namespaces)
{
    const QByteArray path = "/proc/" + QByteArray::number(child) + "/ns/net";
    namespaces.network = ShellProcess::raised(::open(path.constData(), O_RDONLY | O_CLOEXEC));
    if (namespaces.network < 0)
        return u"the sandbox's network namespace could not be opened: " % QString::fromLocal8Bit(std::strerror(errno));
    namespaces.owner = ShellProcess::raised(::ioctl(namespaces.network, NS_GET_USERNS));
    if (namespaces.owner < 0)
        return u"the owner of the sandbox's network namespace could not be found: " %
               QString::fromLocal8Bit(std::strerror(errno));
    return std::nullopt;
}

} // namespace

// The first process of the sandbox, as bubblewrap reports it on `info`
// once it exists; none when it never does.
std::optional<pid_t> sandboxProcess(int info)
{
    static const QRegularExpression childPid(QStringLiteral(R"re("child-pid"\s*:\s*([0-9]+))re"));
    const QByteArray text = readUntil(info, 10000, [](const QByteArray& bytes) { return bytes.contains('}'); });
    const auto match = childPid.match(QString::fromUtf8(text));
    if (!match.hasMatch())
        return std::nullopt;
    return pid_t(match.captured(1).toInt());
}

// Gives the sandbox whose first process is `child` its network:
// slirp4netns, outbound only, the host's loopback out of reach, ended when
// `lifeline` closes (bubblewrap holds its other end as long as the sandbox
// lives). Then lets the shell start on `block`, network or not: the sandbox
// has a network namespace of its own either way, so a network that cannot
// start leaves it with none, never with this computer's. Returns once
// slirp4netns has ended, or why it could not start.
std::optional<QString> runNetwork(std::optional<pid_t> child, int& block, int& lifeline, const QString& slirp)
{
    std::optional<QString> failure;
    pid_t helper = -1;
    Descriptors ready, said;
    Namespaces namespaces;
    if (!child || !waitForLoopback(*child)) {
        failure = QStringLiteral("the sandbox did not start");
    } else if (const auto missing = openNamespaces(*child, namespaces)) {
        failure = missing;
    } else if (!ready.openPipe() || !said.openPipe()) {
        failure = QString::fromLocal8Bit(std::strerror(errno));
    } else {
        helper = startHelper(slirp,
                             {QStringLiteral("--configure"), QStringLiteral("--mtu=65520"),
                              QStringLiteral("--disable-host-loopback"), QStringLiteral("--ready-fd=3"),
                              QStringLiteral("--exit-fd=4"), QStringLiteral("--netns-type=path"),
                              QStringLiteral("--userns-path=/proc/self/fd/5"), QStringLiteral("/proc/self/fd/6"),
                              QStringLiteral("tap0")},
                             {{said.write, 2}, {ready.write, 3}, {lifeline, 4}, {namespaces.owner, 5},
                              {namespaces.network, 6}});
        Descriptors::close(ready.write);
        Descriptors::close(said.write);
        if (helper < 0)
            failure = slirp % u" could not be started";
        else if (readUntil(ready.read, 10000, [](const QByteArray& bytes) { return !bytes.isEmpty(); }) != "1")
            failure = QString::fromLocal8Bit(readUntil(said.read, 1000)).trimmed();
        if (failure && failure->isEmpty())
            failure = slirp % u" failed";
    }
    Descriptors::close(lifeline);
    // The shell starts now, with a network or without one.
    writeQuietly(block);
    Descriptors::close(block);
    if (helper > 0) {
        if (failure)
            ::kill(helper, SIGKILL);
        // Whatever it still says goes nowhere; it ends with the sandbox.
        while (!readUntil(said.read, INT_MAX).isEmpty()) {
        }
        waitFor(helper);
    }
    ready.close();
    said.close();
    return failure;
}

std::optional<QString> trySlirp(const QString& bubblewrap, const QString& slirp, const QString& why)
{
    if (slirp.isEmpty())
        return why;
    Descriptors info, block, lifeline;
    if (!info.openPipe() || !block.openPipe() || !lifeline.openPipe()) {
        info.close();
        block.close();
        lifeline.close();
        return QString::fromLocal8Bit(std::strerror(errno));
    }
    const QStringList arguments = probeArguments()
                                  << QStringLiteral("--unshare-net") << QStringLiteral("--info-fd")
                                  << QString::number(infoDescriptor) << QStringLiteral("--block-fd")
                                  << QString::number(blockDescriptor) << QStringLiteral("--sync-fd")
                                  << QString::number(networkDescriptor) << QStringLiteral("--") << QStringLiteral("true");
    const pid_t pid = startHelper(bubblewrap, arguments,
                                  {{info.write, infoDescriptor}, {block.read, blockDescriptor},
                                   {lifeline.write, networkDescriptor}});
    Descriptors::close(info.write);
    Descriptors::close(block.read);
    Descriptors::close(lifeline.write);
    if (pid < 0) {
        info.close();
        block.close();
        lifeline.close();
        return bubblewrap % u" could not be started";
    }
    const std::optional<pid_t> child = sandboxProcess(info.read);
    info.close();
    const std::optional<QString> failure = runNetwork(child, block.write, lifeline.read, slirp);
    waitFor(pid);
    return failure;
}

} // namespace pelmar::ShellSandbox::Parts
