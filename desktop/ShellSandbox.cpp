// The agents' sandbox as a whole: whether it can start here, what the person
// is told when it can't, and the start of one around a shell.
#include "desktop/ShellSandbox.h"

#include "core/common/L10n.h"
#include "core/localexec/LocalHandsError.h"
#include "desktop/LocalExecLog.h"
#include "desktop/ShellSandboxParts.h"
#include "desktop/SyscallFilter.h"
#include "desktop/SystemPrograms.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QStringBuilder>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace pelmar::ShellSandbox {

namespace {

using namespace Parts;

// The program given, or the system's own `name` (empty when it has none
// that can be trusted, and `why` then says why).
QString programOr(const QString& program, const char* name, QString* why = nullptr)
{
    if (!program.isEmpty())
        return program;
    return systemProgram(QString::fromLatin1(name), why).value_or(QString());
}

template <typename Key>
struct Probes {
    std::mutex mutex;
    QHash<Key, std::optional<QString>> results;

    std::optional<QString> once(const Key& key, const std::function<std::optional<QString>()>& probe,
                                const std::function<QString(const QString&)>& line)
    {
        std::lock_guard lock(mutex);
        if (const auto found = results.constFind(key); found != results.cend())
            return *found;
        const std::optional<QString> reason = probe();
        results.insert(key, reason);
        if (reason)
            logLocalExec(line(*reason));
        return reason;
    }

    // The outcome when `key` was tried already.
    std::optional<std::optional<QString>> known(const Key& key)
    {
        std::lock_guard lock(mutex);
        if (const auto found = results.constFind(key); found != results.cend())
            return *found;
        return std::nullopt;
    }
};

std::optional<QString> tryBubblewrap(const QString& program, const QString& why)
{
    if (program.isEmpty())
        return why;
    Descriptors said;
    if (!said.openPipe())
        return QString::fromLocal8Bit(std::strerror(errno));
    const pid_t pid = startHelper(program, probeArguments() << QStringLiteral("--") << QStringLiteral("true"),
                                  {{said.write, 2}});
    Descriptors::close(said.write);
    if (pid < 0) {
        said.close();
        return program % u" could not be started";
    }
    const QByteArray text = readUntil(said.read, 10000);
    said.close();
    const int status = waitFor(pid);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        return std::nullopt;
    const QString trimmed = QString::fromLocal8Bit(text).trimmed();
    return trimmed.isEmpty() ? program % u" failed with status " % QString::number(WEXITSTATUS(status)) : trimmed;
}

Probes<QString>& bubblewrapProbes()
{
    static Probes<QString> probes;
    return probes;
}

Probes<std::pair<QString, QString>>& networkProbes()
{
    static Probes<std::pair<QString, QString>> probes;
    return probes;
}

} // namespace


std::optional<QString> systemFolderRefusal(const QString& chosen, const QString& home)
{
    if (chosen.isEmpty())
        return std::nullopt;
    const QString resolved = realPath(chosen);
    const QString real = resolved.isEmpty() ? QDir::cleanPath(chosen) : resolved;
    const QString realHome = realPath(home).isEmpty() ? QDir::cleanPath(home) : realPath(home);
    if (real != u"/" && !home.isEmpty() && real == realHome)
        return std::nullopt;
    // The system's own trees, whole, and the folders that hold everyone's
    // homes, drives, services and temporary files (not what is in them).
    static const QStringList trees{"/bin",     "/boot",    "/dev",       "/etc",       "/lib",        "/lib32",
                                   "/lib64",   "/libx32",  "/proc",      "/run",       "/sbin",       "/snap",
                                   "/sys",     "/usr",     "/var/lib",   "/var/log",   "/var/cache",  "/var/spool",
                                   "/var/mail", "/var/backups", "/var/run", "/var/lock"};
    static const QStringList tops{"/",    "/home", "/media", "/mnt",     "/opt",       "/root",
                                  "/srv", "/tmp",  "/var",   "/var/tmp", "/var/local", "/var/opt"};
    const bool system = tops.contains(real) || std::any_of(trees.cbegin(), trees.cend(), [&](const QString& tree) {
                            return isWithin(real, tree);
                        });
    if (!system)
        return std::nullopt;
    const QString named = real == QDir::cleanPath(chosen) ? real : chosen % u" (" % real % u")";
    return u"The command was not run: the folder chosen for the agents' commands, " % named %
           u", is one of the system's own folders, which the sandbox does not give to commands. Choose a folder of "
           u"your own, such as a project's folder or your home, in PELMAR_LOCAL_EXEC_ROOT.";
}

std::optional<QString> unavailableReason(const QString& program)
{
    QString why;
    const QString path = programOr(program, "bwrap", &why);
    return bubblewrapProbes().once(path, [&] { return tryBubblewrap(path, why); }, unavailableLine);
}

std::optional<QString> networkUnavailableReason(const Programs& programs)
{
    const QString bubblewrap = programOr(programs.bubblewrap, "bwrap");
    QString why;
    const QString slirp = programOr(programs.slirp4netns, "slirp4netns", &why);
    return networkProbes().once({bubblewrap, slirp}, [&] { return trySlirp(bubblewrap, slirp, why); }, noNetworkLine);
}

Notice notice(const Programs& programs)
{
    QString bubblewrapWhy, slirpWhy;
    const QString bubblewrap = programOr(programs.bubblewrap, "bwrap", &bubblewrapWhy);
    const QString slirp = programOr(programs.slirp4netns, "slirp4netns", &slirpWhy);
    const auto unconfined = [](const QString& reason) {
        return L10n::string("Commands run without a sandbox: %1 (package bubblewrap).").arg(reason);
    };
    const auto offline = [](const QString& reason) {
        return L10n::string("Commands run without a network: %1 (package slirp4netns).").arg(reason);
    };
    // A copy that is there but not the system's own is named with why.
    const auto missing = [](const QString& why, const char* absent) {
        return why.contains(u" is not used: ") ? why : L10n::string(absent);
    };
    if (bubblewrap.isEmpty())
        return {true, unconfined(missing(bubblewrapWhy, "bubblewrap is not installed"))};
    const auto sandbox = bubblewrapProbes().known(bubblewrap);
    if (sandbox && *sandbox)
        return {true, unconfined(**sandbox)};
    if (slirp.isEmpty())
        return {true, offline(missing(slirpWhy, "slirp4netns is not installed"))};
    const auto network = networkProbes().known({bubblewrap, slirp});
    if (!sandbox || !network)
        return {};
    return {true, *network ? std::optional<QString>(offline(**network)) : std::nullopt};
}

void probe(const Programs& programs)
{
    const QString bubblewrap = programOr(programs.bubblewrap, "bwrap");
    if (!unavailableReason(bubblewrap))
        networkUnavailableReason({bubblewrap, programs.slirp4netns});
}

QString unavailableLine(const QString& reason)
{
    return u"[shell-exec] The sandbox could not start (" % reason %
           u"); commands run unconfined, with this session's files, bus, agents and display within reach.";
}

QString refusedLayoutText()
{
    return QStringLiteral("The command was not run: its folder or environment holds a control character that "
                          "would change the sandbox it runs in.");
}

QString noUnixSocketsLine()
{
    return QStringLiteral("[shell-exec] This kernel's Landlock can't refuse a Unix socket by its path, so commands make "
                          "no Unix socket (only connected pairs): a socket they could make could reach any socket this "
                          "computer's programs listen on where the sandbox can see, made before or after the command "
                          "started.");
}

void unixSocketsRefused(const QString& bubblewrap)
{
    static std::mutex mutex;
    static QSet<QString> said;
    std::lock_guard lock(mutex);
    if (!said.contains(bubblewrap)) {
        said.insert(bubblewrap);
        logLocalExec(noUnixSocketsLine());
    }
}

QString noNetworkLine(const QString& reason)
{
    return u"[shell-exec] The sandbox's own network could not start (" % reason %
           u"); commands run without a network.";
}

std::optional<ShellProcess::Wrapper> wrapper(const Layout& layout, const Programs& programs)
{
    if (const auto refused = systemFolderRefusal(layout.chosen, layout.home))
        throw LocalHandsError(*refused);
    const QString bubblewrap = programOr(programs.bubblewrap, "bwrap");
    if (unavailableReason(bubblewrap))
        return std::nullopt;
    const bool network = !networkUnavailableReason({bubblewrap, programs.slirp4netns});
    // Where the kernel can't refuse a Unix socket by its path, no command
    // makes one at all (connected pairs aside): nothing else would keep it
    // from a socket made, or moved, where it can see after it started.
    const bool kernelShuts = kernelShutsSockets();
    if (!kernelShuts)
        unixSocketsRefused(bubblewrap);
    const QByteArray filter =
        SyscallFilter::program(kernelShuts ? SyscallFilter::UnixSockets::Any : SyscallFilter::UnixSockets::PairsOnly);
    if (filter.isEmpty())
        throw LocalHandsError(QStringLiteral("The command was not run: the sandbox's system call filter could not be made."));
    const QString slirp = programOr(programs.slirp4netns, "slirp4netns");

    // Every descriptor of one start (closed with it unless handed on), and
    // the sandbox's first process once known: killing it ends the whole
    // sandbox, which must never outlive bubblewrap.
    struct Launch {
        std::vector<int> childEnds;
        int info = -1;
        int block = -1;
        int lifeline = -1;
        std::mutex mutex;
        int sandbox = -1;
        bool over = false;
        ~Launch()
        {
            for (int& fd : childEnds)
                Descriptors::close(fd);
            for (int* fd : {&info, &block, &lifeline, &sandbox})
                Descriptors::close(*fd);
        }
        void stop()
        {
            if (sandbox >= 0)
                ::syscall(SYS_pidfd_send_signal, sandbox, SIGKILL, nullptr, 0);
        }
    };
    auto launch = std::make_shared<Launch>();
    ShellProcess::Wrapper result;
    const auto keep = [&](int fd, int number) {
        launch->childEnds.push_back(fd);
        result.descriptors.append({fd, number});
        return fd >= 0;
    };
    result.command = {bubblewrap, QStringLiteral("--args"), QString::number(argumentsDescriptor), QStringLiteral("--")};
    // Where the kernel can refuse it, no Unix socket outside the sandbox's
    // writable folders answers: its first program shuts them, then runs
    // the shell.
    if (kernelShuts) {
        const int program = enterProgram();
        if (program < 0 || !keep(ShellProcess::raised(::fcntl(program, F_DUPFD_CLOEXEC, 0)), enterDescriptor))
            throw LocalHandsError(u"The sandbox could not be set up: " % QString::fromLocal8Bit(std::strerror(errno)));
        result.command << u"/proc/self/fd/" % QString::number(enterDescriptor);
    }
    // The sandbox's /tmp is the private folder on this computer.
    result.hostFolder = layout.folder;
    if (!layout.temporary.isEmpty() && !QFileInfo(layout.folder).isDir() && isWithin(layout.folder, QStringLiteral("/tmp")))
        result.hostFolder = layout.temporary + layout.folder.mid(4);
    Descriptors info, block, lifeline;
    bool ready = info.openPipe();
    launch->info = info.read;
    ready = keep(info.write, infoDescriptor) && ready;
    // Each bound folder's descriptor stays open until bubblewrap has it.
    // A layout that can't be written as arguments throws here, and every
    // descriptor opened so far closes with `launch` and `bound`.
    Binds bound = binds(layout);
    ready = keep(dataDescriptor(nulSeparated(arguments(layout, network, bound.list))), argumentsDescriptor) && ready;
    ready = keep(dataDescriptor(filter), filterDescriptor) && ready;
    for (Bind& bind : bound.list) {
        keep(bind.fd, bind.descriptor);
        bind.fd = -1;
    }
    if (network) {
        ready = block.openPipe() && lifeline.openPipe() && ready;
        launch->block = block.write;
        launch->lifeline = lifeline.read;
        const bool kept[] = {keep(block.read, blockDescriptor), keep(lifeline.write, networkDescriptor),
                             keep(dataDescriptor(resolverText), resolverDescriptor)};
        ready = ready && std::all_of(std::begin(kept), std::end(kept), [](bool each) { return each; });
    }
    // A sandbox that could not be set up runs nothing: never the command
    // unconfined.
    if (!ready)
        throw LocalHandsError(u"The sandbox could not be set up: " % QString::fromLocal8Bit(std::strerror(errno)));
    result.spawned = [launch, network, slirp](qint64 pid) {
        for (int& fd : launch->childEnds)
            Descriptors::close(fd);
        if (pid <= 0)
            return;
        std::thread([launch, network, slirp] {
            const std::optional<pid_t> child = sandboxProcess(launch->info);
            Descriptors::close(launch->info);
            {
                std::lock_guard lock(launch->mutex);
                if (child)
                    launch->sandbox = int(::syscall(SYS_pidfd_open, *child, 0));
                if (launch->over)
                    launch->stop();
            }
            if (!network)
                return;
            if (const auto failure = runNetwork(child, launch->block, launch->lifeline, slirp))
                logLocalExec(u"[shell-exec] The sandbox's network could not start (" % *failure %
                             u"); this command runs without one.");
        }).detach();
    };
    result.ended = [launch] {
        std::lock_guard lock(launch->mutex);
        launch->over = true;
        launch->stop();
    };
    return result;
}

} // namespace pelmar::ShellSandbox
