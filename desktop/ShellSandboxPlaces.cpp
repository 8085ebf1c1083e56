// What the sandbox puts over the places it shows: the guarded places and the
// session's sockets; and the small file helpers the sandbox's files share.
#include "desktop/ShellSandboxParts.h"

#include "desktop/HelperSandbox.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QStringBuilder>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

// The sandbox's first program (desktop/enter), built into the library.
extern const unsigned char pelmar_sandbox_enter_program[];
extern const std::size_t pelmar_sandbox_enter_program_size;

namespace pelmar::ShellSandbox::Parts {

#ifndef MFD_EXEC
#define MFD_EXEC 0x0010U
#endif

bool Descriptors::openPipe()
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return false;
    read = ShellProcess::raised(fds[0]);
    write = ShellProcess::raised(fds[1]);
    return read >= 0 && write >= 0;
}

void Descriptors::close(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

void Descriptors::close()
{
    close(read);
    close(write);
}

bool isWithin(const QString& path, const QString& folder)
{
    return path == folder || path.startsWith(folder == u"/" ? folder : QString(folder + u'/'));
}

bool existsHere(const QString& path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

QString realPath(const QString& path)
{
    char buffer[PATH_MAX];
    if (!::realpath(QFile::encodeName(path).constData(), buffer))
        return {};
    return QFile::decodeName(buffer);
}

// Where an open descriptor is.
QString descriptorPath(int fd)
{
    char buffer[PATH_MAX];
    const QByteArray link = "/proc/self/fd/" + QByteArray::number(fd);
    const ssize_t n = ::readlink(link.constData(), buffer, sizeof buffer);
    return n > 0 ? QFile::decodeName(QByteArray(buffer, int(n))) : QString();
}

// A descriptor holding `bytes` from its start, whatever their size.
int dataDescriptor(const QByteArray& bytes)
{
    return ShellProcess::raised(memoryFile("pelmar-sandbox", bytes));
}

QByteArray nulSeparated(const QStringList& arguments)
{
    QByteArray bytes;
    for (const QString& argument : arguments)
        bytes += QFile::encodeName(argument) + '\0';
    return bytes;
}

// The sandbox's first program as a sealed descriptor of this process, made
// once; -1 when it cannot be.
int enterProgram()
{
    static const int program = [] {
        int fd = ::memfd_create("pelmar-sandbox-enter", MFD_CLOEXEC | MFD_ALLOW_SEALING | MFD_EXEC);
        // Before the kernel knew the flag.
        if (fd < 0 && errno == EINVAL)
            fd = ::memfd_create("pelmar-sandbox-enter", MFD_CLOEXEC | MFD_ALLOW_SEALING);
        if (fd < 0)
            return -1;
        std::size_t done = 0;
        while (done < pelmar_sandbox_enter_program_size) {
            const ssize_t n = ::write(fd, pelmar_sandbox_enter_program + done, pelmar_sandbox_enter_program_size - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                ::close(fd);
                return -1;
            }
            done += std::size_t(n);
        }
        if (::fcntl(fd, F_ADD_SEALS, F_SEAL_WRITE | F_SEAL_GROW | F_SEAL_SHRINK | F_SEAL_SEAL) != 0) {
            ::close(fd);
            return -1;
        }
        return ShellProcess::raised(fd);
    }();
    return program;
}

namespace {

// Where `path` would be once made: its deepest existing folder resolved,
// the rest as written. Empty when no part of it resolves.
QString futureRealPath(const QString& path)
{
    QString existing = path;
    QStringList rest;
    while (!existsHere(existing)) {
        const qsizetype slash = existing.lastIndexOf(u'/');
        if (slash <= 0)
            return {};
        rest.prepend(existing.mid(slash + 1));
        existing.truncate(slash);
    }
    const QString real = realPath(existing);
    if (real.isEmpty())
        return {};
    return rest.isEmpty() ? real : (real == u"/" ? QString() : real) % u'/' % rest.join(u'/');
}

// Makes a missing guarded place as an empty folder or file for the user
// alone, with any missing folders on its way. Never follows a link at the
// place itself.
bool makePlace(const QString& path, bool folder)
{
    const QStringList parts = path.split(u'/', Qt::SkipEmptyParts);
    QString at;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        at += u'/' % parts.at(i);
        const QByteArray name = QFile::encodeName(at);
        const bool last = i == parts.size() - 1;
        if (last && !folder) {
            const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (fd < 0)
                return errno == EEXIST;
            ::close(fd);
            return true;
        }
        if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    return true;
}


} // namespace

QList<Mask> guardedMasks(const QString& home, const QStringList& writable, const QStringList& shown)
{
    QList<Mask> masks;
    const auto covered = [&](const QString& path) {
        return std::any_of(masks.cbegin(), masks.cend(), [&](const Mask& mask) { return isWithin(path, mask.path); });
    };
    // The home is an empty one in the sandbox: of it only what is bound
    // back shows (not what a chosen folder that holds it would).
    const auto holds = [&](const QString& folder, const QString& path) {
        return isWithin(path, folder) && (!isWithin(path, home) || isWithin(folder, home));
    };
    const auto canChange = [&](const QString& path) {
        return std::any_of(writable.cbegin(), writable.cend(), [&](const QString& folder) { return holds(folder, path); });
    };
    const auto showsThere = [&](const QString& path) {
        return !isWithin(path, home) ||
               std::any_of(shown.cbegin(), shown.cend(), [&](const QString& folder) { return holds(folder, path); });
    };
    QHash<QString, SensitiveFiles::Guarded> byEntry;
    QStringList entries;
    for (const SensitiveFiles::Guarded& guarded : SensitiveFiles::guarded()) {
        byEntry.insert(guarded.entry, guarded);
        entries << guarded.entry;
    }
    for (const SensitiveFiles::Place& place : SensitiveFiles::existing(home, entries)) {
        const SensitiveFiles::Guarded& guarded = byEntry[place.entry];
        if (guarded.guard == SensitiveFiles::Guard::ReadOnly && !canChange(place.path))
            continue;
        if (showsThere(place.path) && !covered(place.path))
            masks.append({place.path, place.folder, guarded.guard});
    }
    for (const SensitiveFiles::Guarded& guarded : SensitiveFiles::guarded()) {
        if (!guarded.madeWhenMissing)
            continue;
        const QString path = guarded.entry.startsWith(u'/') ? guarded.entry : home % u'/' % guarded.entry;
        if (existsHere(path))
            continue;
        const QString real = futureRealPath(path);
        if (real.isEmpty() || !canChange(real) || covered(real) || !makePlace(real, guarded.folder))
            continue;
        masks.append({real, guarded.folder, guarded.guard});
    }
    return masks;
}

// The sockets and files of the session the application's environment names
// (its bus, its agents, its display's cookie), wherever they are.
QStringList sessionPlaces(const std::map<QString, QString>& session, const QString& home)
{
    const auto value = [&](const char* name) {
        const auto found = session.find(QString::fromLatin1(name));
        return found == session.end() ? QString() : found->second;
    };
    QStringList places;
    static const QRegularExpression busPath(QStringLiteral("(?:^|[:,;])path=([^,;]+)"));
    for (auto match = busPath.globalMatch(value("DBUS_SESSION_BUS_ADDRESS")); match.hasNext();)
        places << match.next().captured(1);
    places << value("SSH_AUTH_SOCK") << value("GPG_AGENT_INFO").section(u':', 0, 0);
    const QString runtime = value("XDG_RUNTIME_DIR");
    const QString wayland = value("WAYLAND_DISPLAY");
    if (!wayland.isEmpty())
        places << (wayland.startsWith(u'/') || runtime.isEmpty() ? wayland : runtime % u'/' % wayland);
    const QString cookie = value("XAUTHORITY");
    places << (cookie.isEmpty() ? home % u"/.Xauthority" : cookie);
    places.removeIf([](const QString& place) { return !place.startsWith(u'/') || !existsHere(place); });
    return places;
}

// The session's runtime folders: the named one and this user's own.
QStringList runtimeFolders(const std::map<QString, QString>& session)
{
    QStringList folders;
    if (const auto found = session.find(QStringLiteral("XDG_RUNTIME_DIR")); found != session.end())
        folders << found->second;
    folders << u"/run/user/" % QString::number(::getuid());
    QStringList real;
    for (const QString& folder : folders)
        if (const QString path = realPath(folder); !path.isEmpty() && QFileInfo(path).isDir() && !real.contains(path))
            real << path;
    return real;
}

} // namespace pelmar::ShellSandbox::Parts

namespace pelmar::ShellSandbox {

bool kernelShutsSockets()
{
    static const bool can = [] {
        if (Parts::enterProgram() < 0)
            return false;
        // The access right after IOCTL_DEV.
        const std::uint64_t attributes[3] = {std::uint64_t(1) << 16, 0, 0};
        const int fd = int(::syscall(SYS_landlock_create_ruleset, attributes, sizeof attributes, 0));
        if (fd < 0)
            return false;
        ::close(fd);
        return true;
    }();
    return can;
}

} // namespace pelmar::ShellSandbox
