/*
 * Forks a private PulseAudio process, polls its unix socket until a connection succeeds, then
 * points this process's PULSE_SERVER at that socket. The work runs in the constructor of one heap
 * object reached through a static pointer. Its result, an empty string or a reason, is kept in the
 * object, so later calls repeat it without starting anything. Deleting the object kills and reaps
 * the child before its folder is removed.
 */
#include "support/SoundServer.h"

#include <QByteArrayList>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <mutex>
#include <utility>

namespace pelmar::test {

namespace {

// Whether a client can connect to the server's socket now.
bool soundServerAnswers(const QByteArray& socketPath)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Copies at most one byte less than `sun_path` holds, so the zeroed struct still ends the path
    // with a null; a longer path is cut.
    std::memcpy(address.sun_path, socketPath.constData(),
                std::min<size_t>(size_t(socketPath.size()), sizeof(address.sun_path) - 1));
    // Nothing is sent: a listening socket is proof enough. While the socket file is missing, or
    // nobody listens on it, connect fails at once, so the caller can poll.
    const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    ::close(fd);
    return connected;
}

// `runtime` is a member, so the folder exists before the constructor body calls start(), and is
// removed only after the destructor body has ended the server that writes there.
struct OwnSoundServer {
    QTemporaryDir runtime{QDir::temp().filePath(QStringLiteral("pelmar-sound-XXXXXX"))};
    // Positive only while there is a child to kill and reap.
    pid_t pid = -1;
    QString failure;

    OwnSoundServer() { failure = start(); }

    ~OwnSoundServer()
    {
        // The guard matters: kill(-1, SIGKILL) would hit every process the user may signal.
        // Waiting for the child leaves no zombie, and no server still writing while the folder is
        // deleted.
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }

    // Returns "" on success, else the reason. After a timeout `pid` stays set, so the destructor
    // still ends the child.
    QString start()
    {
        const QString program = QStandardPaths::findExecutable(QStringLiteral("pulseaudio"));
        if (program.isEmpty())
            return QStringLiteral("pulseaudio is not installed");
        if (!runtime.isValid())
            return QStringLiteral("no runtime folder for the sound server: ") + runtime.errorString();
        const QString folder = runtime.path();
        const QString socket = QDir(folder).filePath(QStringLiteral("native"));
        const QString log = QDir(folder).filePath(QStringLiteral("server.log"));

        // Everything the server reads or writes stays in its folder; no
        // display or session bus is reached for (it would start a bus of
        // its own under X otherwise), and nothing real-time is asked for.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"HOME", "XDG_RUNTIME_DIR", "XDG_CONFIG_HOME", "XDG_STATE_HOME", "PULSE_RUNTIME_PATH",
                                 "PULSE_STATE_PATH"})
            environment.insert(QString::fromLatin1(name), folder);
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("disabled:"));
        environment.remove(QStringLiteral("DISPLAY"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        // Changes the child's copy only; this process's own variable is set once the server
        // answers.
        environment.remove(QStringLiteral("PULSE_SERVER"));
        // "-n" skips the default script, so just the modules named here are loaded.
        // "--daemonize=no" keeps the server in the forked process, whose pid is the one waited for
        // and killed. The idle time of -1 stops it from quitting between clients.
        const QByteArrayList arguments{program.toLocal8Bit(),
                                       "-n",
                                       "--daemonize=no",
                                       "--exit-idle-time=-1",
                                       "--use-pid-file=no",
                                       "--realtime=no",
                                       "--high-priority=no",
                                       "--log-target=stderr",
                                       "-L",
                                       "module-null-sink",
                                       "-L",
                                       "module-native-protocol-unix socket=" + socket.toLocal8Bit()
                                           + " auth-anonymous=1"};
        QByteArrayList variables;
        for (const QString& entry : environment.toStringList())
            variables.append(entry.toLocal8Bit());
        // Built before the fork: the child only calls what is safe there.
        std::vector<char*> argv;
        // The pointers borrow from `arguments` and `variables`, which must stay unchanged until
        // the fork. execve does not write through them, hence the const_cast.
        for (const QByteArray& argument : arguments)
            argv.push_back(const_cast<char*>(argument.constData()));
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (const QByteArray& variable : variables)
            envp.push_back(const_cast<char*>(variable.constData()));
        envp.push_back(nullptr);
        // The copies made by dup2 lose O_CLOEXEC, so the server keeps its output and error streams
        // while this descriptor closes at exec.
        const int output = ::open(QFile::encodeName(log).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (output < 0)
            return QStringLiteral("the sound server's log could not be made");
        // Read before the fork, for the child to compare with. Linux sends the death signal when
        // the thread that forked ends, so the first call belongs on a thread that outlives the
        // need for sound.
        const pid_t parent = ::getpid();
        pid = ::fork();
        if (pid == 0) {
            // The server ends with the test process, however that ends.
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            // If the parent died before prctl took effect, no signal would ever come; a changed
            // parent pid reveals that.
            if (::getppid() != parent)
                ::_exit(127);
            const int null = ::open("/dev/null", O_RDONLY);
            ::dup2(null, STDIN_FILENO);
            ::dup2(output, STDOUT_FILENO);
            ::dup2(output, STDERR_FILENO);
            ::execve(argv[0], argv.data(), envp.data());
            ::_exit(127);
        }
        ::close(output);
        if (pid < 0)
            return QStringLiteral("the sound server could not be started: ") + QString::fromLocal8Bit(strerror(errno));

        const QByteArray socketPath = QFile::encodeName(socket);
        // Tries about every 10 ms, so at most some 3000 times. Each round also looks for a dead
        // child, so a failed start is reported without waiting out the 30 s.
        for (QDeadlineTimer deadline(30'000); !deadline.hasExpired(); QThread::msleep(10)) {
            if (soundServerAnswers(socketPath)) {
                qputenv("PULSE_SERVER", "unix:" + socketPath);
                return {};
            }
            int status = 0;
            // WNOHANG gives 0 while the child runs, and its pid once it has ended and been reaped.
            if (::waitpid(pid, &status, WNOHANG) == pid) {
                // A reaped pid may be given to another process, so the destructor must not signal
                // it.
                pid = -1;
                QFile said(log);
                said.open(QIODevice::ReadOnly);
                return QStringLiteral("the sound server ended at its start: ") + QString::fromLocal8Bit(said.readAll());
            }
        }
        return QStringLiteral("the sound server did not answer within 30 s");
    }
};

OwnSoundServer*& ownSoundServer()
{
    static OwnSoundServer* server = nullptr;
    return server;
}

} // namespace

QString useOwnSoundServer()
{
    // One per process, kept until the process ends it.
    OwnSoundServer*& server = ownSoundServer();
    // A failed start is kept too: later calls return the same reason and do not retry until
    // endOwnSoundServer has cleared the pointer.
    if (!server)
        server = new OwnSoundServer;
    return server->failure;
}

void endOwnSoundServer()
{
    // The pointer is cleared first, so a second call deletes null and does nothing, and a later
    // useOwnSoundServer starts afresh.
    delete std::exchange(ownSoundServer(), nullptr);
}

} // namespace pelmar::test
