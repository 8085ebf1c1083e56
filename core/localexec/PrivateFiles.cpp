#include "core/localexec/PrivateFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStringBuilder>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pelmar::PrivateFiles {

namespace {

bool writeAll(int fd, const QByteArray& bytes)
{
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, size_t(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        left -= written;
    }
    return true;
}

} // namespace

bool ensureFolder(const QString& path)
{
    if (path.isEmpty())
        return false;
    const QByteArray local = QFile::encodeName(QDir::cleanPath(path));
    struct stat info {};
    if (::lstat(local.constData(), &info) != 0) {
        const QString parent = QFileInfo(QDir::cleanPath(path)).path();
        if (parent != path && !QFileInfo(parent).isDir() && !ensureFolder(parent))
            return false;
        if (::mkdir(local.constData(), 0700) != 0 && errno != EEXIST)
            return false;
        if (::lstat(local.constData(), &info) != 0)
            return false;
    }
    if (!S_ISDIR(info.st_mode))
        return false;
    return (info.st_mode & 0777) == 0700 || ::chmod(local.constData(), 0700) == 0;
}

bool ensureFile(const QString& path)
{
    if (path.isEmpty() || !ensureFolder(QFileInfo(QDir::cleanPath(path)).path()))
        return false;
    const QByteArray local = QFile::encodeName(QDir::cleanPath(path));
    const int fd = ::open(local.constData(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    struct stat info {};
    const bool plain = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    const bool narrowed = plain && ((info.st_mode & 0777) == 0600 || ::fchmod(fd, 0600) == 0);
    ::close(fd);
    return narrowed;
}

bool writeAtomically(const QString& path, const QByteArray& bytes)
{
    const QFileInfo target(path);
    if (!ensureFolder(target.path()))
        return false;
    const QByteArray finalName = QFile::encodeName(path);
    const QByteArray temporary =
        QFile::encodeName(path % u'.' % QString::number(QCoreApplication::applicationPid()) % u".tmp");
    ::unlink(temporary.constData());
    const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const bool written = writeAll(fd, bytes) && ::fsync(fd) == 0;
    ::close(fd);
    if (!written || ::rename(temporary.constData(), finalName.constData()) != 0) {
        ::unlink(temporary.constData());
        return false;
    }
    return true;
}

bool append(const QString& path, const QByteArray& bytes)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC,
                          0600);
    if (fd < 0)
        return false;
    const bool written = writeAll(fd, bytes);
    ::close(fd);
    return written;
}

} // namespace pelmar::PrivateFiles
