#include "desktop/DocumentConverter.h"

#include "desktop/HelperSandbox.h"
#include "desktop/SyscallFilter.h"
#include "desktop/SystemPrograms.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QLoggingCategory>
#include <QProcess>
#include <QPromise>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pelmar {

namespace {

Q_LOGGING_CATEGORY(converterLog, "pelmar.converter")

// Whether an argument can be handed to a program as it is: no NUL and no
// other control character that could end it early or be read as a
// separator on the way.
bool converterSafe(const QString& argument)
{
    for (const QChar c : argument) {
        const char16_t u = c.unicode();
        if (u < 0x20 || u == 0x7f || (u >= 0x80 && u < 0xa0) || u == 0x2028 || u == 0x2029)
            return false;
    }
    return !argument.isEmpty();
}

// What a program given, or else the system's own, resolves to; empty when
// it is not an executable file. Never one found on the PATH: a command of
// an agent may have put a program of the same name in a folder there.
QString converterProgram(const QString& given, const QString& name)
{
    QString why;
    const QString found = given.isEmpty() ? systemProgram(name, &why).value_or(QString()) : given;
    if (found.isEmpty()) {
        qCInfo(converterLog) << "documents show as text only:" << why;
        return {};
    }
    const QFileInfo info(found);
    return info.isFile() && info.isExecutable() ? info.absoluteFilePath() : QString();
}

// Where LibreOffice looks for its profile with HOME at /tmp/home.
constexpr char settingsPath[] = "/tmp/home/.config/libreoffice/4/user/registrymodifications.xcu";

// The PDF the office left at `path`, when it is a regular file of at most
// `maxPDFBytes`: empty for anything else. The office may have put a link
// to a file of the user's there, a FIFO that would block any read, or a
// file too large to hold, so the name is opened without following a link
// or waiting for a writer, and what it opened is checked on the
// descriptor itself.
QByteArray readPDF(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return {};
    QByteArray bytes;
    struct stat status {};
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0 &&
        status.st_size <= DocumentConverter::maxPDFBytes) {
        // Read to its end, which must not lie past the limit either.
        bytes.resize(qsizetype(status.st_size) + 1);
        qsizetype filled = 0;
        for (;;) {
            const ssize_t count = ::read(fd, bytes.data() + filled, size_t(bytes.size() - filled));
            if (count < 0 && errno == EINTR)
                continue;
            if (count <= 0)
                break;
            filled += count;
            if (filled == bytes.size()) {
                if (filled > DocumentConverter::maxPDFBytes) {
                    filled = 0;
                    break;
                }
                bytes.resize(std::min<qsizetype>(bytes.size() * 2, DocumentConverter::maxPDFBytes + 1));
            }
        }
        bytes.resize(filled);
    }
    ::close(fd);
    return bytes;
}

} // namespace

QByteArray DocumentConverter::officeSettings()
{
    return QByteArrayLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<oor:items xmlns:oor=\"http://openoffice.org/2001/registry\" xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
        "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n"
        "<item oor:path=\"/org.openoffice.Office.Common/Security/Scripting\"><prop oor:name=\"DisableMacrosExecution\" "
        "oor:op=\"fuse\"><value>true</value></prop></item>\n"
        "<item oor:path=\"/org.openoffice.Office.Common/Security/Scripting\"><prop oor:name=\"MacroSecurityLevel\" "
        "oor:op=\"fuse\"><value>3</value></prop></item>\n"
        "</oor:items>\n");
}

bool DocumentConverter::converts(const QString& extension)
{
    return extension == u"docx" || extension == u"xlsx" || extension == u"xls";
}

std::optional<QStringList> DocumentConverter::arguments(const Layout& layout)
{
    if (!converts(layout.extension) || !layout.folder.startsWith(u'/') || !layout.office.startsWith(u'/') ||
        layout.filterDescriptor < 3 || layout.settingsDescriptor < 3)
        return std::nullopt;
    const QString input = QStringLiteral("/tmp/work/in.") + layout.extension;
    QStringList list{
        // Nothing of the user's session: no network (and so no abstract
        // sockets), no other process to see, a session of its own so it
        // can't reach the terminal, and it dies with us. A user namespace
        // of its own, in which it can make none: its own would give it
        // mounts and the capabilities to undo the sandbox.
        QStringLiteral("--unshare-all"),
        QStringLiteral("--unshare-user"),
        QStringLiteral("--disable-userns"),
        QStringLiteral("--die-with-parent"),
        QStringLiteral("--new-session"),
        // The system read-only, and only the parts of /etc a headless
        // office needs: its own settings, fonts and the loader's cache.
        QStringLiteral("--ro-bind"), QStringLiteral("/usr"), QStringLiteral("/usr"),
        QStringLiteral("--symlink"), QStringLiteral("usr/lib"), QStringLiteral("/lib"),
        QStringLiteral("--symlink"), QStringLiteral("usr/lib64"), QStringLiteral("/lib64"),
        QStringLiteral("--symlink"), QStringLiteral("usr/bin"), QStringLiteral("/bin"),
        QStringLiteral("--symlink"), QStringLiteral("usr/sbin"), QStringLiteral("/sbin"),
        QStringLiteral("--ro-bind-try"), QStringLiteral("/etc/libreoffice"), QStringLiteral("/etc/libreoffice"),
        QStringLiteral("--ro-bind-try"), QStringLiteral("/etc/fonts"), QStringLiteral("/etc/fonts"),
        QStringLiteral("--ro-bind-try"), QStringLiteral("/etc/ld.so.cache"), QStringLiteral("/etc/ld.so.cache"),
        // One account, the sandbox's own, instead of the computer's list.
        QStringLiteral("--ro-bind"), layout.folder + QStringLiteral("/passwd"), QStringLiteral("/etc/passwd"),
        QStringLiteral("--proc"), QStringLiteral("/proc"),
    };
    // Nor the names of the keys in this user's kernel keyrings.
    list << keysHiddenArguments();
    list << QStringList{
        QStringLiteral("--dev"), QStringLiteral("/dev"),
        // A private /tmp with a private home in it; the file to read and
        // the folder the PDF goes to are all it shares with us.
        QStringLiteral("--tmpfs"), QStringLiteral("/tmp"),
        QStringLiteral("--dir"), QStringLiteral("/tmp/home"),
        // The profile it starts with: macros off.
        QStringLiteral("--file"), QString::number(layout.settingsDescriptor), QString::fromLatin1(settingsPath),
        QStringLiteral("--bind"), layout.folder + QStringLiteral("/work"), QStringLiteral("/tmp/work"),
        QStringLiteral("--bind"), layout.folder + QStringLiteral("/out"), QStringLiteral("/tmp/out"),
    };
    // An office installed outside /usr is seen where it lies, read-only.
    const QString home = QFileInfo(layout.office).absolutePath();
    if (!home.startsWith(QStringLiteral("/usr/")))
        list << QStringLiteral("--ro-bind") << home << home;
    // The agents' system call filter: no kernel keyring, tracing, new
    // namespaces or mounts, other execution domains, or sockets but local
    // and internet ones.
    list << QStringLiteral("--seccomp") << QString::number(layout.filterDescriptor);
    list << QStringLiteral("--chdir") << QStringLiteral("/tmp/work") << QStringLiteral("--clearenv")
         << QStringLiteral("--setenv") << QStringLiteral("HOME") << QStringLiteral("/tmp/home")
         << QStringLiteral("--setenv") << QStringLiteral("TMPDIR") << QStringLiteral("/tmp")
         << QStringLiteral("--setenv") << QStringLiteral("PATH") << QStringLiteral("/usr/bin:/bin")
         << QStringLiteral("--setenv") << QStringLiteral("LANG") << QStringLiteral("C.UTF-8")
         << QStringLiteral("--") << layout.office << QStringLiteral("--headless") << QStringLiteral("--norestore")
         << QStringLiteral("--nolockcheck") << QStringLiteral("--nodefault") << QStringLiteral("--nologo")
         << QStringLiteral("--convert-to") << QStringLiteral("pdf") << QStringLiteral("--outdir")
         << QStringLiteral("/tmp/out") << input;
    for (const QString& argument : std::as_const(list)) {
        if (!converterSafe(argument))
            return std::nullopt;
    }
    if (!converterSafe(layout.bubblewrap))
        return std::nullopt;
    return list;
}

DocumentConverter::DocumentConverter(Settings settings, QObject* parent) : QObject(parent)
{
    setSettings(std::move(settings));
}

void DocumentConverter::setSettings(Settings settings)
{
    m_settings = std::move(settings);
    m_office = converterProgram(m_settings.office, QStringLiteral("soffice"));
    m_bubblewrap = converterProgram(m_settings.bubblewrap, QStringLiteral("bwrap"));
}

DocumentConverter::DocumentConverter(QObject* parent) : DocumentConverter(Settings(), parent) { }

DocumentConverter::~DocumentConverter() = default;

bool DocumentConverter::available() const
{
    return !m_office.isEmpty() && !m_bubblewrap.isEmpty();
}

QByteArray DocumentConverter::key(const QByteArray& bytes, const QString& extension)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256) + extension.toUtf8();
}

std::optional<QByteArray> DocumentConverter::cached(const QByteArray& bytes, const QString& extension) const
{
    const auto found = m_cache.constFind(key(bytes, extension));
    if (found == m_cache.cend())
        return std::nullopt;
    return *found;
}

void DocumentConverter::keep(const QByteArray& key, const QByteArray& pdf)
{
    if (pdf.size() > m_settings.cacheBytes || m_cache.contains(key))
        return;
    while (!m_order.isEmpty() && m_cached + pdf.size() > m_settings.cacheBytes) {
        m_cached -= m_cache.take(m_order.takeFirst()).size();
    }
    m_cache.insert(key, pdf);
    m_order.append(key);
    m_cached += pdf.size();
}

std::unique_ptr<DocumentConversion> DocumentConverter::convert(const QByteArray& bytes, const QString& extension,
                                                               std::function<void(const Result&)> done)
{
    const QByteArray cacheKey = key(bytes, extension);
    std::unique_ptr<DocumentConversion> conversion(new DocumentConversion(*this, cacheKey, std::move(done)));
    if (const auto found = m_cache.constFind(cacheKey); found != m_cache.cend()) {
        const QByteArray pdf = *found;
        QTimer::singleShot(0, conversion.get(), [at = conversion.get(), pdf] {
            at->finish({Outcome::converted, pdf});
        });
        return conversion;
    }
    if (!available() || !converts(extension)) {
        QTimer::singleShot(0, conversion.get(), [at = conversion.get()] { at->finish({Outcome::unavailable, {}}); });
        return conversion;
    }
    conversion->start(bytes, extension);
    return conversion;
}

DocumentConversion::DocumentConversion(DocumentConverter& converter, QByteArray key,
                                       std::function<void(const DocumentConverter::Result&)> done)
    : m_converter(&converter), m_key(std::move(key)), m_done(std::move(done))
{
}

DocumentConversion::~DocumentConversion()
{
    m_finished = true;
}

bool DocumentConversion::running() const
{
    return m_sandbox && m_sandbox->running();
}

qint64 DocumentConversion::processId() const
{
    return m_sandbox ? m_sandbox->processId() : 0;
}

void DocumentConversion::start(const QByteArray& bytes, const QString& extension)
{
    const auto fail = [this] {
        QTimer::singleShot(0, this, [this] { finish({DocumentConverter::Outcome::failed, {}}); });
    };
    m_folder = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/pelmar-convert-XXXXXX"));
    if (!m_folder->isValid())
        return fail();
    const QString folder = m_folder->path();
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QDir root(folder);
    if (!root.mkdir(QStringLiteral("work")) || !root.mkdir(QStringLiteral("out")))
        return fail();
    QFile input(root.filePath(QStringLiteral("work/in.") + extension));
    QFile passwd(root.filePath(QStringLiteral("passwd")));
    const QByteArray account = "office:x:" + QByteArray::number(getuid()) + ':' + QByteArray::number(getgid())
        + "::/tmp/home:/bin/false\n";
    if (!input.open(QIODevice::WriteOnly) || input.write(bytes) != bytes.size() || !passwd.open(QIODevice::WriteOnly)
        || passwd.write(account) != account.size())
        return fail();
    input.close();
    passwd.close();

    // The filter and the office's settings, each on a descriptor of its
    // own that only this start hands on.
    const QByteArray filter = SyscallFilter::program();
    HandedFiles handed;
    const int filterFile = handed.add("pelmar-convert-filter", filter);
    const int settingsFile = handed.add("pelmar-convert-settings", DocumentConverter::officeSettings());
    if (filter.isEmpty() || !handed.complete()) {
        qCWarning(converterLog) << "a conversion's system call filter or settings could not be made";
        return fail();
    }
    const std::optional<QStringList> arguments = DocumentConverter::arguments(
        {m_converter->m_bubblewrap, m_converter->m_office, folder, extension, filterFile, settingsFile});
    if (!arguments) {
        qCWarning(converterLog) << "a conversion's arguments were refused";
        return fail();
    }
    const DocumentConverter::Settings& settings = m_converter->m_settings;
    m_sandbox = std::make_unique<HelperSandbox>();
    QProcess& process = m_sandbox->process();
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    connect(m_sandbox.get(), &HelperSandbox::ended, this, [this](bool succeeded) {
        if (!succeeded)
            return finish({DocumentConverter::Outcome::failed, {}});
        take();
    });
    connect(m_sandbox.get(), &HelperSandbox::timedOut, this, [this] { finish({DocumentConverter::Outcome::timedOut, {}}); });
    m_sandbox->start(m_converter->m_bubblewrap, *arguments, handed, {settings.timeLimit, settings.memoryLimit});
}

// The PDF is read off the window's thread: whatever the office left, the
// window keeps answering meanwhile.
void DocumentConversion::take()
{
    const QString path = m_folder->filePath(QStringLiteral("out/in.pdf"));
    auto promise = std::make_shared<QPromise<QByteArray>>();
    auto* reading = new QFutureWatcher<QByteArray>(this);
    connect(reading, &QFutureWatcherBase::finished, this, [this, reading] {
        const QByteArray pdf = reading->future().resultCount() > 0 ? reading->result() : QByteArray();
        if (pdf.isEmpty())
            return finish({DocumentConverter::Outcome::failed, {}});
        finish({DocumentConverter::Outcome::converted, pdf});
    });
    reading->setFuture(promise->future());
    promise->start();
    QThreadPool::globalInstance()->start([promise, path] {
        promise->addResult(readPDF(path));
        promise->finish();
    });
}

void DocumentConversion::finish(DocumentConverter::Result result)
{
    if (m_finished)
        return;
    m_finished = true;
    m_folder.reset();
    if (result.outcome == DocumentConverter::Outcome::converted && m_converter)
        m_converter->keep(m_key, result.pdf);
    // The callback may drop this conversion: nothing is touched after it.
    const auto done = std::move(m_done);
    if (done)
        done(result);
}

} // namespace pelmar
