#include "XSession.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace pelmar::journey {

namespace {

void setEnv(const char* name, const QString& value)
{
    qputenv(name, value.toLocal8Bit());
}

// Ends a child: politely first, then for good.
void endChild(pid_t pid)
{
    if (pid <= 0)
        return;
    ::kill(pid, SIGTERM);
    QDeadlineTimer deadline(2000);
    while (!deadline.hasExpired()) {
        if (::waitpid(pid, nullptr, WNOHANG) == pid)
            return;
        QThread::msleep(5);
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

// Homes left by journeys that crashed (and so never removed their own):
// each names the process it was made for.
void removeLeftHomes()
{
    const QDir temp(QDir::tempPath());
    for (const QString& name : temp.entryList({QStringLiteral("pelmar-journey-*")}, QDir::Dirs)) {
        const QString root = temp.filePath(name);
        QFile owner(root + QStringLiteral("/journey.pid"));
        if (!owner.open(QIODevice::ReadOnly)) {
            // Without its note, a home made again by the exit of the process
            // that removed it; a new one gets its note at once.
            if (QFileInfo(root).lastModified().secsTo(QDateTime::currentDateTime()) > 60)
                QDir(root).removeRecursively();
            continue;
        }
        const pid_t pid = pid_t(owner.readAll().trimmed().toLongLong());
        if (pid > 0 && ::kill(pid, 0) != 0 && errno == ESRCH)
            QDir(root).removeRecursively();
    }
}

// A folder only this user can have made or written in: owned by the uid,
// not a link, open to no one else. Its descriptor, or -1.
int ownFolder(const QByteArray& path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || info.st_uid != ::getuid() || (info.st_mode & 077) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// The file screen reader journeys take turns on. Orca refuses to start only
// beside an Orca of the same user, so the turn is the user's own: in the
// user's runtime folder when the machine gave one, else in a 0700 folder of
// the uid's in the temporary folder. Neither can be made or planted by
// another user (one that is not the user's own is refused, not used), and
// the file is opened without following a link.
int openScreenReaderTurn(QString* failure)
{
    const QByteArray uid = QByteArray::number(qulonglong(::getuid()));
    int folder = ownFolder("/run/user/" + uid);
    if (folder < 0) {
        const QByteArray own = QDir::tempPath().toLocal8Bit() + "/pelmar-orca-journeys-" + uid;
        if (::mkdir(own.constData(), 0700) != 0 && errno != EEXIST) {
            *failure = QStringLiteral("can't make %1").arg(QString::fromLocal8Bit(own));
            return -1;
        }
        folder = ownFolder(own);
        if (folder < 0) {
            *failure = QStringLiteral("%1 is not a folder of this user's alone").arg(QString::fromLocal8Bit(own));
            return -1;
        }
    }
    const int turn = ::openat(folder, "pelmar-orca-journeys.lock", O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    ::close(folder);
    if (turn < 0)
        *failure = QStringLiteral("can't open the screen reader journeys' turn: %1").arg(QString::fromLocal8Bit(::strerror(errno)));
    return turn;
}

} // namespace

XSession::~XSession()
{
    // The window manager and the bus before the server they live on.
    for (auto child = m_children.rbegin(); child != m_children.rend(); ++child)
        endChild(child->pid);
    if (!m_root.isEmpty())
        QDir(m_root).removeRecursively();
}

QString XSession::start()
{
    removeLeftHomes();
    // The fresh home, outside the build tree so the sockets made beside it
    // have short paths.
    QString pattern = QDir::tempPath() + QStringLiteral("/pelmar-journey-XXXXXX");
    QByteArray path = pattern.toLocal8Bit();
    if (!::mkdtemp(path.data()))
        return QStringLiteral("can't make a home folder under %1").arg(QDir::tempPath());
    m_root = QString::fromLocal8Bit(path);
    const QDir root(m_root);
    QFile owner(root.filePath(QStringLiteral("journey.pid")));
    if (owner.open(QIODevice::WriteOnly))
        owner.write(QByteArray::number(qint64(::getpid())));
    owner.close();
    // A home as a new account has it, and the session's runtime folder
    // beside it.
    m_home = root.filePath(QStringLiteral("home"));
    const QDir home(m_home);
    for (const char* folder : {".config", ".cache", ".local/share", ".local/state"})
        home.mkpath(QString::fromLatin1(folder));
    const QString runtime = root.filePath(QStringLiteral("runtime"));
    root.mkpath(runtime);
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    setEnv("HOME", m_home);
    setEnv("XDG_CONFIG_HOME", home.filePath(QStringLiteral(".config")));
    setEnv("XDG_CACHE_HOME", home.filePath(QStringLiteral(".cache")));
    setEnv("XDG_DATA_HOME", home.filePath(QStringLiteral(".local/share")));
    setEnv("XDG_STATE_HOME", home.filePath(QStringLiteral(".local/state")));
    setEnv("XDG_RUNTIME_DIR", runtime);
    // Nothing of the desktop this was started from leaks in.
    for (const char* name : {"WAYLAND_DISPLAY", "XAUTHORITY", "SESSION_MANAGER", "XDG_CURRENT_DESKTOP",
                             "XDG_SESSION_TYPE", "DESKTOP_SESSION", "QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS",
                             "QT_AUTO_SCREEN_SCALE_FACTOR", "QT_QPA_PLATFORMTHEME", "QT_STYLE_OVERRIDE"})
        qunsetenv(name);

    QString display;
    if (QString failed = spawn(QStringLiteral("Xvfb"),
                               {QStringLiteral("-displayfd"), QStringLiteral("3"), QStringLiteral("-screen"),
                                QStringLiteral("0"), QStringLiteral("1280x900x24"), QStringLiteral("-nolisten"),
                                QStringLiteral("tcp"), QStringLiteral("-noreset")},
                               3, &display);
        !failed.isEmpty())
        return failed;
    m_display = u':' + display;
    setEnv("DISPLAY", m_display);

    QString bus;
    if (QString failed = spawn(QStringLiteral("dbus-daemon"),
                               {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                QStringLiteral("--nopidfile"), QStringLiteral("--print-address=3")},
                               3, &bus);
        !failed.isEmpty())
        return failed;
    setEnv("DBUS_SESSION_BUS_ADDRESS", bus);
    // The machine's system services (its fingerprint reader among them)
    // stay out too: the session's own bus, with none of them on it, stands
    // for the system bus.
    setEnv("DBUS_SYSTEM_BUS_ADDRESS", bus);

    if (QString failed = spawn(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")}, -1, nullptr);
        !failed.isEmpty())
        return failed;
    if (QString failed = waitForWindowManager(); !failed.isEmpty())
        return failed;

    setEnv("QT_QPA_PLATFORM", QStringLiteral("xcb"));
    return {};
}

QString XSession::startAccessibility()
{
    // Debian keeps the launcher out of PATH.
    QString launcher = QStandardPaths::findExecutable(QStringLiteral("at-spi-bus-launcher"),
                                                      {QStringLiteral("/usr/libexec"), QStringLiteral("/usr/lib/at-spi2-core")});
    if (launcher.isEmpty()) {
        m_missing = QStringLiteral("at-spi-bus-launcher (at-spi2-core)");
        return QStringLiteral("at-spi-bus-launcher is not installed (scripts/bootstrap installs at-spi2-core)");
    }
    if (QString failed = spawn(launcher, {QStringLiteral("--launch-immediately")}, -1, nullptr); !failed.isEmpty())
        return failed;
    // Up once it owns its name on the session bus.
    QDeadlineTimer deadline(20000);
    while (!deadline.hasExpired()) {
        QProcess ask;
        ask.start(QStringLiteral("dbus-send"),
                  {QStringLiteral("--session"), QStringLiteral("--print-reply"),
                   QStringLiteral("--dest=org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                   QStringLiteral("org.freedesktop.DBus.NameHasOwner"), QStringLiteral("string:org.a11y.Bus")});
        if (!ask.waitForFinished(2000)) {
            ask.kill();
            ask.waitForFinished();
        }
        if (ask.readAllStandardOutput().contains("boolean true")) {
            setEnv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", QStringLiteral("1"));
            setEnv("QT_ACCESSIBILITY", QStringLiteral("1"));
            return {};
        }
        QThread::msleep(20);
    }
    return QStringLiteral("the accessibility bus did not come up in time");
}

QString XSession::startScreenReader()
{
    for (const char* program : {"speech-dispatcher", "orca"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(program)).isEmpty()) {
            m_missing = QString::fromLatin1(program);
            return QStringLiteral("%1 is not installed (scripts/bootstrap installs it)").arg(m_missing);
        }
    }
    // The dispatcher reads the home's own configuration (an autospawn by a
    // client would read the same), with the writing module as its only
    // one: no sound device is needed, and nothing of the machine's
    // configuration comes in.
    const QDir root(m_root);
    m_spoken = root.filePath(QStringLiteral("spoken.txt"));
    const QString moduleConfig = root.filePath(QStringLiteral("speech-module.conf"));
    const QString configFolder = QDir(m_home).filePath(QStringLiteral(".config/speech-dispatcher"));
    QDir().mkpath(configFolder);
    auto write = [](const QString& path, const QString& text) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text.toUtf8()) == text.toUtf8().size();
    };
    if (!write(moduleConfig, QStringLiteral("Output \"%1\"\n").arg(m_spoken))
        || !write(configFolder + QStringLiteral("/speechd.conf"),
                  QStringLiteral("LogDir \"%1\"\n"
                                 "AddModule \"file\" \"%2\" \"%3\"\n"
                                 "DefaultModule file\n"
                                 "DefaultLanguage \"en\"\n")
                      .arg(root.absolutePath(), QStringLiteral(PELMAR_SPEECH_MODULE), moduleConfig)))
        return QStringLiteral("can't write speech-dispatcher's configuration under %1").arg(m_root);

    if (QString failed = spawn(QStringLiteral("speech-dispatcher"),
                               {QStringLiteral("--run-single"), QStringLiteral("--timeout"), QStringLiteral("0")}, -1,
                               nullptr);
        !failed.isEmpty())
        return failed;
    // Up once its socket is there: Orca started before would spawn one of
    // its own.
    const QString socket = qEnvironmentVariable("XDG_RUNTIME_DIR") + QStringLiteral("/speech-dispatcher/speechd.sock");
    QDeadlineTimer deadline(60000);
    while (!QFileInfo::exists(socket) && !deadline.hasExpired())
        QThread::msleep(20);
    if (!QFileInfo::exists(socket))
        return QStringLiteral("speech-dispatcher did not open %1 in time").arg(socket);

    // Orca will not start while another Orca of the same user runs
    // anywhere on the machine (it looks for one by name, whatever its
    // display): this user's journeys with a screen reader take turns, the
    // turn held until this process ends.
    QString failure;
    m_screenReaderTurn = openScreenReaderTurn(&failure);
    if (m_screenReaderTurn < 0)
        return failure;
    QDeadlineTimer turn(200000);
    while (::flock(m_screenReaderTurn, LOCK_EX | LOCK_NB) != 0) {
        if (turn.hasExpired())
            return QStringLiteral("another screen reader journey held Orca for over three minutes");
        QThread::msleep(100);
    }
    // And an Orca of a run that doesn't take turns, or left over from a
    // journey that was killed, still counts: its journey ends within the
    // turn's time.
    while (!turn.hasExpired()) {
        QProcess find;
        find.start(QStringLiteral("pgrep"), {QStringLiteral("-u"), QString::number(::getuid()), QStringLiteral("-x"),
                                             QStringLiteral("orca")});
        find.waitForFinished(5000);
        if (find.readAllStandardOutput().trimmed().isEmpty())
            break;
        QThread::msleep(100);
    }

    // PELMAR_ORCA_DEBUG names a file for Orca's own account of what it
    // hears and says, for a journey that fails.
    QStringList orcaArguments;
    if (const QString debug = qEnvironmentVariable("PELMAR_ORCA_DEBUG"); !debug.isEmpty())
        orcaArguments << QStringLiteral("--debug") << QStringLiteral("--debug-file=%1").arg(debug);
    if (QString failed = spawn(QStringLiteral("orca"), orcaArguments, -1, nullptr); !failed.isEmpty())
        return failed;
    // Orca says so once it listens to the desktop; on a machine busy with
    // other suites it takes a while to come up.
    deadline = QDeadlineTimer(150000);
    while (!deadline.hasExpired()) {
        QFile heard(m_spoken);
        if (heard.open(QIODevice::ReadOnly) && heard.readAll().contains("Screen reader on"))
            return {};
        QThread::msleep(50);
    }
    return QStringLiteral("Orca did not say it was on within two and a half minutes");
}

QString XSession::spawn(const QString& program, const QStringList& arguments, int reportFd, QString* report)
{
    const QString found = QStandardPaths::findExecutable(program);
    if (found.isEmpty()) {
        m_missing = program;
        return QStringLiteral("%1 is not installed (scripts/bootstrap installs it)").arg(program);
    }
    QList<QByteArray> words{found.toLocal8Bit()};
    for (const QString& argument : arguments)
        words.append(argument.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    int pipeFds[2] = {-1, -1};
    if (reportFd >= 0 && ::pipe2(pipeFds, O_CLOEXEC) != 0)
        return QStringLiteral("can't make a pipe for %1").arg(program);
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0)
        return QStringLiteral("can't start %1").arg(program);
    if (pid == 0) {
        // The child ends with the journey, even when the journey crashes.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent)
            ::_exit(127);
        if (reportFd >= 0)
            ::dup2(pipeFds[1], reportFd);
        const int quiet = ::open("/dev/null", O_RDWR);
        ::dup2(quiet, STDIN_FILENO);
        // The helpers' chatter (font paths, keymaps) stays out of the log.
        ::dup2(quiet, STDOUT_FILENO);
        ::dup2(quiet, STDERR_FILENO);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    m_children.push_back(Child{program, pid});
    if (reportFd < 0)
        return {};

    ::close(pipeFds[1]);
    QByteArray line;
    QDeadlineTimer deadline(20000);
    while (!line.contains('\n')) {
        pollfd ready{pipeFds[0], POLLIN, 0};
        const int left = int(deadline.remainingTime());
        if (left <= 0 || ::poll(&ready, 1, left) <= 0)
            break;
        char buffer[256];
        const ssize_t got = ::read(pipeFds[0], buffer, sizeof buffer);
        if (got <= 0)
            break;
        line.append(buffer, got);
    }
    ::close(pipeFds[0]);
    if (!line.contains('\n'))
        return QStringLiteral("%1 did not report in time").arg(program);
    *report = QString::fromLocal8Bit(line.left(line.indexOf('\n'))).trimmed();
    return {};
}

pid_t XSession::windowManager() const
{
    for (const Child& child : m_children) {
        if (child.name == u"openbox")
            return child.pid;
    }
    return -1;
}

QString XSession::waitForWindowManager()
{
    Display* x = XOpenDisplay(m_display.toLocal8Bit().constData());
    if (!x)
        return QStringLiteral("can't open the display %1").arg(m_display);
    // A window manager that follows the desktop conventions names its
    // check window on the root once it manages the screen, and lists its
    // clients there once it has taken those already mapped (none here):
    // only then does it answer a new window's map.
    const Atom check = XInternAtom(x, "_NET_SUPPORTING_WM_CHECK", False);
    const Atom clients = XInternAtom(x, "_NET_CLIENT_LIST", False);
    auto present = [x](Atom property, bool needsValue) {
        Atom type = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        const bool read = XGetWindowProperty(x, DefaultRootWindow(x), property, 0, 1, False, XA_WINDOW, &type,
                                             &format, &count, &after, &data)
                          == Success;
        if (data)
            XFree(data);
        return read && type != None && (!needsValue || count == 1);
    };
    bool up = false;
    QDeadlineTimer deadline(20000);
    while (!up && !deadline.hasExpired()) {
        up = present(check, true) && present(clients, false);
        if (!up)
            QThread::msleep(10);
    }
    XCloseDisplay(x);
    return up ? QString() : QStringLiteral("openbox did not take the screen in time");
}

} // namespace pelmar::journey
