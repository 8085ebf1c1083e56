#include "desktop/LegacyWorkbookReader.h"

#include "desktop/SyscallFilter.h"
#include "desktop/SystemPrograms.h"

#include <QFileInfo>
#include <QFutureWatcher>
#include <QLoggingCategory>
#include <QProcess>
#include <QPromise>
#include <QThreadPool>
#include <QTimer>

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

// The reader program's bytes, built apart and compiled in: they reach the
// sandbox on a descriptor, so nothing installed (or in a build folder
// another user can't read) is needed.
extern const unsigned char pelmar_xls_read_program[];
extern const std::size_t pelmar_xls_read_program_size;

namespace pelmar {

namespace {

Q_LOGGING_CATEGORY(legacyReadLog, "pelmar.xls")

// An in-memory file holding these bytes, read from its start; -1 when it
// could not be made.
int legacyReadDescriptor(const char* name, const char* bytes, std::size_t size)
{
    const int fd = ::memfd_create(name, MFD_CLOEXEC);
    if (fd < 0)
        return -1;
    for (std::size_t written = 0; written < size;) {
        const ssize_t count = ::write(fd, bytes + written, size - written);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0) {
            ::close(fd);
            return -1;
        }
        written += std::size_t(count);
    }
    if (::lseek(fd, 0, SEEK_SET) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

LegacyWorkbookRead::LegacyWorkbookRead(Done done) : m_done(std::move(done)) { }

LegacyWorkbookRead::~LegacyWorkbookRead()
{
    m_finished = true;
    if (m_process) {
        m_process->disconnect(this);
        if (m_process->state() != QProcess::NotRunning) {
            // Bubblewrap is the sandbox's parent: the reader goes with it.
            m_process->kill();
            m_process->waitForFinished(2000);
        }
        delete m_process;
    }
}

bool LegacyWorkbookRead::running() const
{
    return m_process && m_process->state() != QProcess::NotRunning;
}

qint64 LegacyWorkbookRead::processId() const
{
    return running() ? m_process->processId() : 0;
}

std::unique_ptr<LegacyWorkbookRead> LegacyWorkbookRead::start(const QByteArray& bytes, Done done, Limits limits)
{
    std::unique_ptr<LegacyWorkbookRead> read(new LegacyWorkbookRead(std::move(done)));
    read->launch(bytes, limits);
    return read;
}

void LegacyWorkbookRead::launch(const QByteArray& bytes, const Limits& limits)
{
    const auto fail = [this] { QTimer::singleShot(0, this, [this] { finish(std::nullopt); }); };
    QString why;
    const QString bubblewrap = limits.bubblewrap.isEmpty() ? systemProgram(QStringLiteral("bwrap"), &why).value_or(QString())
                                                           : limits.bubblewrap;
    if (bubblewrap.isEmpty() || !QFileInfo(bubblewrap).isExecutable()) {
        qCInfo(legacyReadLog) << "old workbooks can't be read:" << why;
        return fail();
    }
    if (bytes.isEmpty())
        return fail();
    // The filter, the reader and the file, each on a descriptor of its own
    // that only this start hands on; closed here once bubblewrap has its
    // copies.
    const QByteArray filter = SyscallFilter::program();
    struct Handed {
        std::array<int, 3> fds{-1, -1, -1};
        ~Handed()
        {
            for (const int fd : fds)
                if (fd >= 0)
                    ::close(fd);
        }
    } handed;
    if (!filter.isEmpty()) {
        handed.fds = {legacyReadDescriptor("pelmar-xls-filter", filter.constData(), std::size_t(filter.size())),
                      legacyReadDescriptor("pelmar-xls-read", reinterpret_cast<const char*>(pelmar_xls_read_program),
                                           pelmar_xls_read_program_size),
                      legacyReadDescriptor("pelmar-xls-file", bytes.constData(), std::size_t(bytes.size()))};
    }
    for (const int fd : handed.fds) {
        if (fd < 0) {
            qCWarning(legacyReadLog) << "an old workbook's sandbox could not be set up";
            return fail();
        }
    }
    const QString number = QStringLiteral("%1");
    const QStringList arguments{
        // Nothing of the user's session: no network, no other process to
        // see, a session of its own, gone with us, and no user namespace of
        // its own making.
        QStringLiteral("--unshare-all"),
        QStringLiteral("--unshare-user"),
        QStringLiteral("--disable-userns"),
        QStringLiteral("--die-with-parent"),
        QStringLiteral("--new-session"),
        // The system's libraries read-only (FreeXL, and the C library's
        // character set converters it uses), nothing of /etc but the
        // loader's cache.
        QStringLiteral("--ro-bind"), QStringLiteral("/usr"), QStringLiteral("/usr"),
        QStringLiteral("--symlink"), QStringLiteral("usr/lib"), QStringLiteral("/lib"),
        QStringLiteral("--symlink"), QStringLiteral("usr/lib64"), QStringLiteral("/lib64"),
        QStringLiteral("--symlink"), QStringLiteral("usr/bin"), QStringLiteral("/bin"),
        QStringLiteral("--ro-bind-try"), QStringLiteral("/etc/ld.so.cache"), QStringLiteral("/etc/ld.so.cache"),
        QStringLiteral("--proc"), QStringLiteral("/proc"),
        QStringLiteral("--dev"), QStringLiteral("/dev"),
        // A private /tmp with the reader and the file in it.
        QStringLiteral("--tmpfs"), QStringLiteral("/tmp"),
        QStringLiteral("--perms"), QStringLiteral("0500"),
        QStringLiteral("--file"), number.arg(handed.fds[1]), QStringLiteral("/tmp/xls-read"),
        QStringLiteral("--perms"), QStringLiteral("0400"),
        QStringLiteral("--file"), number.arg(handed.fds[2]), QStringLiteral("/tmp/in.xls"),
        QStringLiteral("--remount-ro"), QStringLiteral("/tmp"),
        QStringLiteral("--seccomp"), number.arg(handed.fds[0]),
        QStringLiteral("--chdir"), QStringLiteral("/tmp"),
        QStringLiteral("--clearenv"),
        QStringLiteral("--setenv"), QStringLiteral("LANG"), QStringLiteral("C.UTF-8"),
        QStringLiteral("--"), QStringLiteral("/tmp/xls-read"), QStringLiteral("/tmp/in.xls"),
        QString::number(Workbook::maxSheets), QString::number(FilePreview::maxRows),
        QString::number(FilePreview::maxColumns), QString::number(Workbook::maxLegacyCells),
        QString::number(Workbook::maxSheetRows),
    };
    m_process = new QProcess;
    m_process->setProgram(bubblewrap);
    m_process->setArguments(arguments);
    m_process->setStandardInputFile(QProcess::nullDevice());
    m_process->setStandardErrorFile(QProcess::nullDevice());
    const rlim_t memory = rlim_t(limits.memory);
    const rlim_t seconds = rlim_t(std::chrono::ceil<std::chrono::seconds>(limits.time).count() + 1);
    // In the child, before bubblewrap starts: the limits it and the reader
    // keep, and no descriptor of ours past the standard three (the
    // window's sockets among them) but the three handed to bubblewrap.
    m_process->setChildProcessModifier([memory, seconds, kept = handed.fds] {
        const rlimit space{memory, memory};
        setrlimit(RLIMIT_AS, &space);
        const rlimit cpu{seconds, seconds};
        setrlimit(RLIMIT_CPU, &cpu);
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
    const qint64 most = limits.output;
    connect(m_process, &QProcess::readyReadStandardOutput, this, [this, most] {
        const QByteArray more = m_process->read(most + 1 - m_listing.size());
        m_listing += more;
        // Past the limit: what is written is no workbook this shows.
        if (m_listing.size() > most) {
            m_process->disconnect(this);
            m_process->kill();
            m_process->waitForFinished(2000);
            finish(std::nullopt);
        }
    });
    connect(m_process, &QProcess::finished, this, [this, most](int code, QProcess::ExitStatus status) {
        if (status != QProcess::NormalExit || code != 0)
            return finish(std::nullopt);
        m_listing += m_process->read(most + 1 - m_listing.size());
        if (m_listing.size() > most)
            return finish(std::nullopt);
        take();
    });
    connect(m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            finish(std::nullopt);
    });
    m_limit = new QTimer(this);
    m_limit->setSingleShot(true);
    connect(m_limit, &QTimer::timeout, this, [this] {
        m_process->disconnect(this);
        m_process->kill();
        m_process->waitForFinished(2000);
        finish(std::nullopt);
    });
    m_limit->start(limits.time);
    m_process->start();
}

// The listing is checked off the window's thread: whatever the reader
// wrote, the window keeps answering meanwhile.
void LegacyWorkbookRead::take()
{
    auto promise = std::make_shared<QPromise<std::optional<Workbook>>>();
    auto* reading = new QFutureWatcher<std::optional<Workbook>>(this);
    connect(reading, &QFutureWatcherBase::finished, this, [this, reading] {
        finish(reading->future().resultCount() > 0 ? reading->result() : std::nullopt);
    });
    reading->setFuture(promise->future());
    promise->start();
    QThreadPool::globalInstance()->start([promise, listing = std::exchange(m_listing, QByteArray())] {
        promise->addResult(Workbook::readLegacyListing(listing));
        promise->finish();
    });
}

void LegacyWorkbookRead::finish(std::optional<Workbook> book)
{
    if (m_finished)
        return;
    m_finished = true;
    if (m_limit)
        m_limit->stop();
    m_listing.clear();
    // The callback may drop this read: nothing is touched after it.
    const auto done = std::move(m_done);
    if (done)
        done(std::move(book));
}

} // namespace pelmar
