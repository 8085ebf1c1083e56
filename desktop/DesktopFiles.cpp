#include "desktop/DesktopFiles.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pelmar::DesktopFiles {

Read read(const QString& path, qint64 cap)
{
    Read out;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        out.state = errno == ENOENT || errno == ENOTDIR ? Read::State::absent : Read::State::refused;
        return out;
    }
    out.state = Read::State::refused;
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size > cap) {
        ::close(fd);
        return out;
    }
    out.mode = status.st_mode & 07777;
    // Read to the end, which may lie past what fstat said (the file may be
    // growing) but never past the cap.
    QByteArray bytes(qsizetype(status.st_size) + 1, Qt::Uninitialized);
    qsizetype filled = 0;
    bool good = true;
    for (;;) {
        if (filled == bytes.size()) {
            if (filled > cap) {
                good = false;
                break;
            }
            bytes.resize(std::min<qsizetype>(bytes.size() * 2, qsizetype(cap) + 1));
        }
        const ssize_t count = ::read(fd, bytes.data() + filled, size_t(bytes.size() - filled));
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            good = false;
        if (count <= 0)
            break;
        filled += count;
    }
    ::close(fd);
    if (!good || filled > cap)
        return out;
    bytes.resize(filled);
    out.bytes = std::move(bytes);
    out.state = Read::State::read;
    return out;
}

std::optional<QString> replace(const QString& path, const QByteArray& bytes, unsigned mode)
{
    const auto failed = [&path](int error) {
        return QStringLiteral("Can't write %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(error)));
    };
    // mkostemp makes the file with O_EXCL, for this user alone, and so
    // never through a link someone left at the name.
    QByteArray temporary = QFile::encodeName(path) + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return failed(errno);
    int error = 0;
    for (qsizetype written = 0; written < bytes.size() && !error;) {
        const ssize_t count = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            error = count < 0 ? errno : EIO;
        else
            written += count;
    }
    if (!error && ::fchmod(fd, mode_t(mode & 0777)) != 0)
        error = errno;
    if (!error && ::fsync(fd) != 0)
        error = errno;
    if (::close(fd) != 0 && !error)
        error = errno;
    // The name itself is replaced: a link standing there goes, and what it
    // pointed to stays as it was.
    if (!error && ::rename(temporary.constData(), QFile::encodeName(path).constData()) != 0)
        error = errno;
    if (error) {
        ::unlink(temporary.constData());
        return failed(error);
    }
    return std::nullopt;
}

} // namespace pelmar::DesktopFiles
