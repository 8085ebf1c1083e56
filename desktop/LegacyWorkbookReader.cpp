#include "desktop/LegacyWorkbookReader.h"

#include "desktop/HelperSandbox.h"
#include "desktop/SyscallFilter.h"
#include "desktop/SystemPrograms.h"

#include <QFileInfo>
#include <QFutureWatcher>
#include <QLoggingCategory>
#include <QProcess>
#include <QPromise>
#include <QThreadPool>
#include <QTimer>

// The reader program's bytes, built apart and compiled in: they reach the
// sandbox on a descriptor, so nothing installed (or in a build folder
// another user can't read) is needed.
extern const unsigned char pelmar_xls_read_program[];
extern const std::size_t pelmar_xls_read_program_size;

namespace pelmar {

namespace {

Q_LOGGING_CATEGORY(legacyReadLog, "pelmar.xls")

} // namespace

LegacyWorkbookRead::LegacyWorkbookRead(Done done) : m_done(std::move(done)) { }

LegacyWorkbookRead::~LegacyWorkbookRead()
{
    m_finished = true;
}

bool LegacyWorkbookRead::running() const
{
    return m_sandbox && m_sandbox->running();
}

qint64 LegacyWorkbookRead::processId() const
{
    return m_sandbox ? m_sandbox->processId() : 0;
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
    // that only this start hands on.
    const QByteArray filter = SyscallFilter::program();
    const QByteArray alone = SyscallFilter::aloneProgram();
    HandedFiles handed;
    const int filterFile = handed.add("pelmar-xls-filter", filter);
    const int aloneFile = handed.add("pelmar-xls-alone", alone);
    const QByteArrayView reader = limits.program.isEmpty()
                                      ? QByteArrayView(reinterpret_cast<const char*>(pelmar_xls_read_program),
                                                       qsizetype(pelmar_xls_read_program_size))
                                      : QByteArrayView(limits.program);
    const int readerFile = handed.add("pelmar-xls-read", reader);
    const int workbookFile = handed.add("pelmar-xls-file", bytes);
    if (filter.isEmpty() || alone.isEmpty() || !handed.complete()) {
        qCWarning(legacyReadLog) << "an old workbook's sandbox could not be set up";
        return fail();
    }
    const QString number = QStringLiteral("%1");
    QStringList arguments{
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
    };
    // Nor the names of the keys in this user's kernel keyrings.
    arguments << keysHiddenArguments();
    arguments << QStringList{
        QStringLiteral("--dev"), QStringLiteral("/dev"),
        // A private /tmp with the reader and the file in it.
        QStringLiteral("--tmpfs"), QStringLiteral("/tmp"),
        QStringLiteral("--perms"), QStringLiteral("0500"),
        QStringLiteral("--file"), number.arg(readerFile), QStringLiteral("/tmp/xls-read"),
        QStringLiteral("--perms"), QStringLiteral("0400"),
        QStringLiteral("--file"), number.arg(workbookFile), QStringLiteral("/tmp/in.xls"),
        QStringLiteral("--remount-ro"), QStringLiteral("/tmp"),
        // The agents' filter, and no process or thread of its own making.
        QStringLiteral("--add-seccomp-fd"), number.arg(filterFile),
        QStringLiteral("--add-seccomp-fd"), number.arg(aloneFile),
        QStringLiteral("--chdir"), QStringLiteral("/tmp"),
        QStringLiteral("--clearenv"),
        QStringLiteral("--setenv"), QStringLiteral("LANG"), QStringLiteral("C.UTF-8"),
        QStringLiteral("--"), QStringLiteral("/tmp/xls-read"), QStringLiteral("/tmp/in.xls"),
        QString::number(Workbook::maxSheets), QString::number(FilePreview::maxRows),
        QString::number(FilePreview::maxColumns), QString::number(Workbook::maxLegacyCells),
        QString::number(Workbook::maxSheetRows),
    };
    m_sandbox = std::make_unique<HelperSandbox>();
    QProcess& process = m_sandbox->process();
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    const qint64 most = limits.output;
    connect(&process, &QProcess::readyReadStandardOutput, this, [this, &process, most] {
        m_listing += process.read(most + 1 - m_listing.size());
        // Past the limit: what is written is no workbook this shows.
        if (m_listing.size() > most) {
            m_sandbox->stop();
            finish(std::nullopt);
        }
    });
    connect(m_sandbox.get(), &HelperSandbox::ended, this, [this, &process, most](bool succeeded) {
        if (!succeeded)
            return finish(std::nullopt);
        m_listing += process.read(most + 1 - m_listing.size());
        if (m_listing.size() > most)
            return finish(std::nullopt);
        take();
    });
    connect(m_sandbox.get(), &HelperSandbox::timedOut, this, [this] { finish(std::nullopt); });
    m_sandbox->start(bubblewrap, arguments, handed, {limits.time, limits.memory});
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
    m_listing.clear();
    // The callback may drop this read: nothing is touched after it.
    const auto done = std::move(m_done);
    if (done)
        done(std::move(book));
}

} // namespace pelmar
