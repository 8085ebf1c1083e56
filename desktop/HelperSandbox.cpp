#include "desktop/HelperSandbox.h"

#include <QProcess>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pelmar {

QStringList keysHiddenArguments()
{
    QStringList arguments;
    for (const char* keys : {"/proc/keys", "/proc/key-users"}) {
        struct stat info {};
        if (::lstat(keys, &info) == 0)
            arguments << QStringLiteral("--ro-bind") << QStringLiteral("/dev/null") << QString::fromLatin1(keys);
    }
    return arguments;
}

int memoryFile(const char* name, QByteArrayView bytes)
{
    const int fd = ::memfd_create(name, MFD_CLOEXEC);
    if (fd < 0)
        return -1;
    for (qsizetype written = 0; written < bytes.size();) {
        const ssize_t count = ::write(fd, bytes.data() + written, size_t(bytes.size() - written));
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0) {
            ::close(fd);
            return -1;
        }
        written += count;
    }
    if (::lseek(fd, 0, SEEK_SET) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

HandedFiles::~HandedFiles()
{
    for (const int fd : m_fds)
        ::close(fd);
}

int HandedFiles::add(const char* name, QByteArrayView bytes)
{
    const int fd = memoryFile(name, bytes);
    if (fd < 0)
        m_complete = false;
    else
        m_fds.push_back(fd);
    return fd;
}

HelperSandbox::HelperSandbox(QObject* parent) : QObject(parent), m_process(new QProcess(this)), m_limit(new QTimer(this))
{
    m_limit->setSingleShot(true);
    connect(m_limit, &QTimer::timeout, this, [this] {
        stop();
        Q_EMIT timedOut();
    });
    connect(m_process, &QProcess::finished, this, [this](int code, QProcess::ExitStatus status) {
        m_limit->stop();
        Q_EMIT ended(status == QProcess::NormalExit && code == 0);
    });
    connect(m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        m_limit->stop();
        Q_EMIT ended(false);
    });
}

HelperSandbox::~HelperSandbox()
{
    stop();
}

void HelperSandbox::start(const QString& bubblewrap, const QStringList& arguments, const HandedFiles& handed, Limits limits)
{
    m_process->setProgram(bubblewrap);
    m_process->setArguments(arguments);
    const rlim_t memory = rlim_t(limits.memory);
    const rlim_t seconds = rlim_t(std::chrono::ceil<std::chrono::seconds>(limits.time).count() + 1);
    const pid_t application = ::getpid();
    // In the child, before bubblewrap starts. Bubblewrap ties its sandbox
    // to itself, but nothing ties bubblewrap to us: without the death
    // signal, a crash of the application would leave a running sandbox
    // behind, parented to init. The application may already have gone
    // between the fork and here, and then no signal would come.
    m_process->setChildProcessModifier([memory, seconds, application, kept = handed.descriptors()] {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != application)
            ::_exit(127);
        // A process group of its own, which a stop kills whole.
        ::setpgid(0, 0);
        const rlimit space{memory, memory};
        setrlimit(RLIMIT_AS, &space);
        const rlimit cpu{seconds, seconds};
        setrlimit(RLIMIT_CPU, &cpu);
        // No descriptor of ours past the standard three (the window's
        // sockets to the display and the session bus among them) but those
        // handed on.
        bool marked = false;
#ifdef CLOSE_RANGE_CLOEXEC
        marked = close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) == 0;
#endif
        if (!marked) {
            rlimit files{};
            const long last = getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur != RLIM_INFINITY
                ? long(std::min<rlim_t>(files.rlim_cur, 65536))
                : 65536;
            for (long fd = 3; fd < last; ++fd)
                fcntl(int(fd), F_SETFD, FD_CLOEXEC);
        }
        for (const int fd : kept)
            fcntl(fd, F_SETFD, 0);
    });
    m_limit->start(limits.time);
    m_process->start();
}

void HelperSandbox::stop()
{
    m_limit->stop();
    // Nothing of the process reaches anyone any more: its owner may be
    // going too.
    m_process->disconnect();
    if (m_process->state() == QProcess::NotRunning)
        return;
    // The whole group: bubblewrap ties the sandbox's first process to
    // itself only once that process runs, so one killed just after its
    // start could otherwise be left behind.
    ::kill(-pid_t(m_process->processId()), SIGKILL);
    m_process->kill();
    // A killed process ends at once; this waits only for the kernel to
    // tell so, however busy the machine.
    m_process->waitForFinished(-1);
}

bool HelperSandbox::running() const
{
    return m_process->state() != QProcess::NotRunning;
}

qint64 HelperSandbox::processId() const
{
    return running() ? m_process->processId() : 0;
}

} // namespace pelmar
