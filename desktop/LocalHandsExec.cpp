#include "core/localexec/LocalExec.h"
#include "core/localexec/LocalExecWire.h"
#include "core/localexec/LocalHandsError.h"
#include "core/localexec/LocalRead.h"
#include "core/localexec/SensitiveFiles.h"
#include "core/localexec/SensitivePaths.h"
#include "core/wire/JSONRead.h"
#include "desktop/BackgroundShells.h"
#include "desktop/LocalExecLog.h"
#include "desktop/LocalHandsProvider.h"
#include "desktop/LocalImageShrink.h"
#include "desktop/ShellProcess.h"
#include "desktop/ShellStreamRun.h"
#include "desktop/ZshHost.h"

#include <QFileInfo>
#include <QStringBuilder>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pelmar {

namespace {

using namespace std::chrono_literals;
using namespace JSONRead;

QString describeExecFailure(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const LocalHandsError& e) {
        return e.message();
    } catch (const Error& e) {
        return e.description();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
    }
    return QStringLiteral("unknown error");
}

QString execErrorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Closes a descriptor when it goes out of scope.
struct ClosingDescriptor {
    int fd = -1;
    ~ClosingDescriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

} // namespace

QCoro::Task<> LocalHandsProvider::exec(QString requestId, JSON raw)
{
    auto self = shared_from_this();
    const JSON* message = object(raw, u"serverMessage");
    if (!message) {
        enqueue(LocalExecWire::control(
            requestId, LocalExecWire::throwMessage(QStringLiteral("local-exec exec request carried no server message"),
                                                   0, std::nullopt)));
        co_return;
    }
    const auto [kind, args] = LocalExecWire::messageKind(*message);
    const QString current = m_shell->folder();
    const auto request = LocalToolRequest::fromServerMessage(kind, args, m_terminalsFolder);
    const QStringList paths = LocalExec::workingDirectoryCandidates(
        kind, stringOr(args, u"workingDirectory"), m_root, current, &LocalHandsProvider::resolvePath);
    if (const auto refusal = permit(request, optString(raw, u"approvalId"), paths)) {
        enqueue(LocalExecWire::control(requestId, LocalExecWire::throwMessage(*refusal, 0, std::nullopt)));
        co_return;
    }
    const qint64 execId = ++m_execIds;
    const QDateTime started = m_clock.now();
    const CancelToken beating;
    heartbeat(requestId, execId, beating);
    try {
        if (kind == u"shellStreamArgs") {
            ShellStreamRun run;
            run.args = args;
            run.root = m_root;
            run.carried = current;
            run.shell = m_shell;
            run.background = m_background;
            run.requestId = requestId;
            std::weak_ptr<LocalHandsProvider> weak = self;
            run.isCancelled = [weak, requestId] {
                auto provider = weak.lock();
                return provider && provider->isCancelled(requestId);
            };
            run.started = started;
            run.clock = &m_clock;
            run.sleeper = &m_sleeper;
            run.send = [weak, requestId, execId, started](const JSON& event) {
                if (auto provider = weak.lock())
                    provider->sendResult(requestId, execId, started, QStringLiteral("shellStream"), event);
            };
            run.resolvePath = &LocalHandsProvider::resolvePath;
            auto running = run.run();
            co_await std::move(running);
            enqueue(LocalExecWire::control(requestId, LocalExecWire::streamClose(execId)));
        } else if (kind == u"backgroundShellSpawnArgs") {
            auto spawning = spawnBackground(args, current);
            const JSON result = co_await std::move(spawning);
            sendResult(requestId, execId, started, QStringLiteral("backgroundShellSpawnResult"), result);
            enqueue(LocalExecWire::control(requestId, LocalExecWire::streamClose(execId)));
        } else if (kind == u"readArgs") {
            sendResult(requestId, execId, started, QStringLiteral("readResult"), read(args));
            enqueue(LocalExecWire::control(requestId, LocalExecWire::streamClose(execId)));
        } else if (kind == u"lsArgs") {
            list(args);
            enqueue(LocalExecWire::control(requestId, LocalExecWire::streamClose(execId)));
        } else {
            const QString text = LocalExec::noHandlerText(kind);
            logLocalExec(text);
            enqueue(LocalExecWire::control(requestId, LocalExecWire::throwMessage(text, execId, std::nullopt)));
            enqueue(LocalExecWire::control(requestId, LocalExecWire::streamClose(execId)));
        }
    } catch (...) {
        sendThrow(requestId, execId, std::current_exception());
    }
    beating.cancel();
}

void LocalHandsProvider::sendThrow(const QString& requestId, qint64 execId, const std::exception_ptr& error)
{
    const QString text = describeExecFailure(error);
    enqueue(LocalExecWire::control(requestId, LocalExecWire::throwMessage(text, execId, u"Error: " % text)));
}

QCoro::Task<> LocalHandsProvider::heartbeat(QString requestId, qint64 execId, CancelToken token)
{
    auto self = shared_from_this();
    try {
        while (!token.isCancelled()) {
            co_await m_sleeper.sleep(LocalExec::heartbeatInterval, token);
            if (!token.isCancelled())
                enqueue(LocalExecWire::control(requestId, LocalExecWire::heartbeat(execId)));
        }
    } catch (const CancelledError&) {
    }
}

void LocalHandsProvider::sendResult(const QString& requestId, qint64 execId, const QDateTime& started,
                                    const QString& key, const JSON& value)
{
    enqueue(LocalExecWire::client(requestId,
                                  LocalExecWire::result(key, value, execId, started.msecsTo(m_clock.now()))));
}

QCoro::Task<JSON> LocalHandsProvider::spawnBackground(JSON args, QString current)
{
    auto self = shared_from_this();
    const QString command = stringOr(args, u"command");
    const QString requested = stringOr(args, u"workingDirectory");
    QString folder = LocalExec::workingDirectory(requested, m_root, [](const QString& path) {
                         return QFileInfo(resolvePath(path)).isDir();
                     }).folder;
    if (folder.isEmpty())
        folder = current;
    std::shared_ptr<ShellProcess> process;
    try {
        auto starting = m_shell->start(command, folder, false);
        process = co_await std::move(starting);
    } catch (...) {
        co_return LocalExecWire::spawnError(command, folder, describeExecFailure(std::current_exception()));
    }
    const qint64 id = m_background->adopt(process, command, folder, optString(args, u"description"), m_shell,
                                          m_clock.now(), std::nullopt);
    co_return LocalExecWire::spawnSuccess(id, command, folder, process->pid());
}

JSON LocalHandsProvider::read(const JSON& args) const
{
    const QString expanded = LocalRead::expandPath(stringOr(args, u"path"), m_root, m_home);
    if (const auto refusal = SensitivePaths::refusal(QStringLiteral("read-file"), expanded, m_home))
        throw LocalHandsError(*refusal);
    const auto [absolute, resolved] = checkPath(expanded);
    return readFileResult(absolute, whole(args, u"offset"), whole(args, u"limit"), resolved);
}

void LocalHandsProvider::list(const JSON& args) const
{
    const auto [absolute, resolved] = checkPath(stringOr(args, u"path"));
    const QFileInfo info(resolved);
    if (!info.exists())
        throw LocalHandsError(u"Path does not exist: " % absolute);
    if (!info.isDir())
        throw LocalHandsError(u"Path is not a directory: " % absolute);
    // The service has no listing form yet: an existing folder is answered
    // like the service's own tooling answers it, with an empty error.
    throw LocalHandsError(QString());
}

void LocalHandsProvider::checkDescriptor(int fd, const QString& shownPath) const
{
    // Where the open file really is, whatever links or renames happened
    // between the path check and the open.
    char buffer[4096];
    const QByteArray link = "/proc/self/fd/" + QByteArray::number(fd);
    const ssize_t n = ::readlink(link.constData(), buffer, sizeof buffer - 1);
    if (n <= 0)
        throw LocalHandsError(LocalExec::symlinkEscapeText(shownPath));
    const QString real = QFile::decodeName(QByteArray(buffer, n));
    if (!real.startsWith(u'/') || LocalExec::isOutside(resolvePath(m_root), real))
        throw LocalHandsError(LocalExec::symlinkEscapeText(shownPath));
    if (const auto entry = SensitivePaths::pathEntry(real, m_home))
        throw LocalHandsError(*SensitivePaths::refusalText(*entry));
    // A file with more than one name may be a sensitive file under a name
    // of its own (a hard link made inside the root): it is the same file,
    // whatever it is called.
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_nlink > 1) {
        if (const auto entry = SensitiveFiles::entryOfFile(quint64(info.st_dev), quint64(info.st_ino), m_home))
            throw LocalHandsError(*SensitivePaths::refusalText(*entry));
    }
}

int LocalHandsProvider::openChecked(const QString& shownPath, const QString& resolved, int flags) const
{
    int fd;
    do {
        fd = ::open(QFile::encodeName(resolved).constData(), flags | O_NOFOLLOW | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        // The checked path ends in a link now: it was swapped after the
        // check.
        if (errno == ELOOP)
            throw LocalHandsError(LocalExec::symlinkEscapeText(shownPath));
        return -1;
    }
    try {
        checkDescriptor(fd, shownPath);
    } catch (...) {
        ::close(fd);
        throw;
    }
    return fd;
}

JSON LocalHandsProvider::readFileResult(const QString& absolute, std::optional<qint64> offset,
                                        std::optional<qint64> limit, const QString& resolved) const
{
    using LocalExecWire::readFailure;
    const QString target = resolved.isEmpty() ? absolute : resolved;
    ClosingDescriptor file{openChecked(absolute, target, O_RDONLY | O_NONBLOCK)};
    if (file.fd < 0) {
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR)
            return readFailure(QStringLiteral("fileNotFound"), absolute);
        if (error == EACCES || error == EPERM)
            return readFailure(QStringLiteral("permissionDenied"), absolute);
        return readFailure(QStringLiteral("error"), absolute, QStringLiteral("error"), execErrorText(error));
    }
    struct stat info {};
    if (::fstat(file.fd, &info) != 0)
        return readFailure(QStringLiteral("error"), absolute, QStringLiteral("error"), execErrorText(errno));
    if (S_ISDIR(info.st_mode))
        return readFailure(QStringLiteral("invalidFile"), absolute, QStringLiteral("reason"),
                           QStringLiteral("Path is a directory, not a file"));
    if (!S_ISREG(info.st_mode))
        return readFailure(QStringLiteral("invalidFile"), absolute, QStringLiteral("reason"),
                           QStringLiteral("Path is neither a file nor a directory"));
    if (info.st_size > LocalExec::maxFileBytes)
        return readFailure(QStringLiteral("error"), absolute, QStringLiteral("error"),
                           LocalExec::fileTooLargeText(info.st_size));
    // At most one byte past the cap: a file that grew since is refused
    // without being read whole.
    QByteArray data;
    data.resize(std::min<qint64>(info.st_size, LocalExec::maxFileBytes) + 1);
    qsizetype size = 0;
    for (;;) {
        const ssize_t n = ::read(file.fd, data.data() + size, size_t(data.size() - size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int error = errno;
            if (error == EACCES || error == EPERM)
                return readFailure(QStringLiteral("permissionDenied"), absolute);
            return readFailure(QStringLiteral("error"), absolute, QStringLiteral("error"), execErrorText(error));
        }
        if (n == 0)
            break;
        size += n;
        if (size > LocalExec::maxFileBytes)
            return readFailure(QStringLiteral("error"), absolute, QStringLiteral("error"),
                               LocalExec::fileTooLargeText(size));
        if (size == data.size())
            data.resize(std::min<qint64>(data.size() * 2, LocalExec::maxFileBytes + 1));
    }
    data.truncate(size);
    switch (LocalRead::kind(data.first(std::min<qsizetype>(size, 8192)))) {
    case LocalRead::Kind::Image:
        return LocalExecWire::readBytes(absolute, LocalImageShrink::shrink(data), size);
    case LocalRead::Kind::Binary:
        if (LocalRead::isPDF(absolute) || LocalRead::isVideo(absolute))
            return LocalExecWire::readBytes(absolute, data, size);
        return readFailure(QStringLiteral("invalidFile"), absolute, QStringLiteral("reason"),
                           LocalRead::unsupportedMessage(absolute));
    case LocalRead::Kind::Text:
        break;
    }
    if (LocalRead::isPDF(absolute))
        return LocalExecWire::readBytes(absolute, data, size);
    const QString text = LocalRead::decodeText(data);
    const qint64 lines = LocalRead::lineCount(text);
    const LocalRead::Window window = LocalRead::window(text, lines, offset, limit);
    const LocalRead::Capped capped = LocalRead::capText(window.text);
    return LocalExecWire::readText({absolute, capped.text, lines, size, capped.truncated, window.applied});
}

} // namespace pelmar
