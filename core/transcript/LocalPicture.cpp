#include "core/transcript/LocalPicture.h"

#include <QFile>
#include <QFutureInterface>
#include <QThreadPool>
#include <QUrl>

#include <QCoroFuture>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pelmar::LocalPicture {

std::optional<QString> localPath(const QString& url)
{
    if (url.startsWith(u"file://")) {
        const QUrl address(url);
        // A file on another host is not a local picture.
        if (!address.isValid() || !address.isLocalFile() || (!address.host().isEmpty() && address.host() != u"localhost"))
            return std::nullopt;
        const QString path = address.toLocalFile();
        return path.startsWith(u'/') ? std::optional(path) : std::nullopt;
    }
    if (url.startsWith(u'/'))
        return url;
    return std::nullopt;
}

std::optional<QByteArray> read(const QString& path, qint64 cap)
{
    const QByteArray native = QFile::encodeName(path);
    if (native.isEmpty() || native.contains('\0'))
        return std::nullopt;
    // Opened without blocking, so a pipe without a writer cannot hold us;
    // what was opened is then checked, not the name, so a swap between a
    // check and the open changes nothing.
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return std::nullopt;
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > cap)
        return std::nullopt;
    QByteArray bytes;
    bytes.resize(qsizetype(info.st_size));
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t got = ::read(fd, bytes.data() + done, size_t(bytes.size() - done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += got;
    }
    bytes.truncate(done);
    // A file that grew past what was read is not trusted to stop.
    char extra = 0;
    if (done == info.st_size && ::read(fd, &extra, 1) > 0)
        return std::nullopt;
    return bytes;
}

QCoro::Task<std::optional<QByteArray>> load(QString url, qint64 cap)
{
    const auto path = localPath(url);
    if (!path)
        co_return std::nullopt;
    QFutureInterface<std::optional<QByteArray>> promise;
    promise.reportStarted();
    QFuture<std::optional<QByteArray>> future = promise.future();
    QThreadPool::globalInstance()->start([promise, path = *path, cap]() mutable {
        promise.reportAndMoveResult(read(path, cap));
        promise.reportFinished();
    });
    auto result = co_await future;
    co_return result;
}

} // namespace pelmar::LocalPicture
