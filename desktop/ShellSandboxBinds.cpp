// What the sandbox's empty home is given back: the chosen folder (of a home
// as the chosen folder, its visible folders) and the short allow-list of what
// development tools read.
#include "desktop/ShellSandboxParts.h"

#include "core/localexec/HomeSettings.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QStringBuilder>

#include <algorithm>
#include <functional>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pelmar::ShellSandbox {

namespace {

using namespace Parts;

// One step down from the open folder `folder`: the folder `name` in it,
// never through a link; -1 when it is missing, a link or no folder.
int openFolderBelow(int folder, const QString& name)
{
    if (name.isEmpty() || name == u"." || name == u".." || name.contains(u'/'))
        return -1;
    return ShellProcess::raised(
        ::openat(folder, QFile::encodeName(name).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

// The regular file `name` in the open folder `folder`, never through a
// link, as a path descriptor; -1 when it is anything else.
int plainFileBelow(int folder, const QString& name)
{
    if (folder < 0 || name.isEmpty() || name.contains(u'/'))
        return -1;
    const int fd = ShellProcess::raised(
        ::openat(folder, QFile::encodeName(name).constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    struct stat info {};
    if (fd >= 0 && (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// The bytes of the regular file at `path` (links already resolved), at most
// `limit` of them; none when it is something else or larger. A FIFO put in
// its place can't hold the reading up.
std::optional<QByteArray> smallFile(const QString& path, qint64 limit)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat info {};
    std::optional<QByteArray> bytes;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size <= limit) {
        QByteArray read;
        char buffer[16384];
        ssize_t n = 0;
        while ((n = ::read(fd, buffer, sizeof buffer)) > 0 && read.size() <= limit)
            read.append(buffer, n);
        if (n == 0 && read.size() <= limit)
            bytes = read;
    }
    ::close(fd);
    return bytes;
}

// The person's login and shell startup files, where a folder of the home is
// put on the PATH or run from.
const QStringList& startupFiles()
{
    static const QStringList files{".profile", ".bash_profile", ".bash_login", ".bashrc",
                                   ".zshenv",  ".zprofile",     ".zshrc",      ".zlogin"};
    return files;
}

// The visible folders of `home` that must stay as they are because the
// person's own terminals run what is in them: ~/bin (Debian's ~/.profile
// puts it on the PATH at the next login), those on the PATH, those named in
// a startup file, and those of the allow-list (read-only there too).
QSet<QString> foldersThatRun(const Layout& layout, const QString& home, const QStringList& names)
{
    QSet<QString> kept{QStringLiteral("bin")};
    for (const Allowed& allowed : allowList())
        kept << allowed.entry.section(u'/', 0, 0);
    const auto keepHolder = [&](const QString& path) {
        for (const QString& each : {QDir::cleanPath(path), realPath(path)})
            if (!each.isEmpty() && each != home && isWithin(each, home))
                kept << each.mid(home.size() + 1).section(u'/', 0, 0);
    };
    for (const auto* environment : {&layout.environment, &layout.session})
        if (const auto found = environment->find(QStringLiteral("PATH")); found != environment->end())
            for (const QString& entry : found->second.split(u':', Qt::SkipEmptyParts))
                if (entry.startsWith(u'/'))
                    keepHolder(entry);
    QString text;
    for (const QString& file : startupFiles())
        if (const QString real = realPath(home % u'/' % file); !real.isEmpty())
            text += QString::fromUtf8(smallFile(real, 1 << 20).value_or(QByteArray())) + u'\n';
    if (text.isEmpty())
        return kept;
    for (const QString& name : names) {
        const QString escaped = QRegularExpression::escape(name);
        const QRegularExpression named(u"(?:~|\\$HOME|\\$\\{HOME\\}|\"\\$HOME\"|" % QRegularExpression::escape(home) %
                                       u")/" % escaped % u"(?![A-Za-z0-9._-])");
        if (named.match(text).hasMatch())
            kept << name;
    }
    return kept;
}

// Whether an allowed entry that is a link (or lies through one) may show
// what it leads to: a visible folder of the home or another allowed entry,
// or the system's programs and settings; never a hidden entry of the home,
// ~/snap, the session's runtime folders or another user's files, and never
// a sensitive place.
bool mayLeadTo(const QString& real, const QString& home)
{
    if (isWithin(real, home)) {
        const QString first = real.mid(home.size() + 1).section(u'/', 0, 0);
        const bool allowed = std::any_of(allowList().cbegin(), allowList().cend(), [&](const Allowed& each) {
            return isWithin(real, home % u'/' % each.entry);
        });
        if (!allowed && (first.isEmpty() || first.startsWith(u'.') || first == u"snap"))
            return false;
    } else if (!isWithin(real, QStringLiteral("/usr")) && !isWithin(real, QStringLiteral("/etc")) &&
               !isWithin(real, QStringLiteral("/opt"))) {
        return false;
    }
    const QList<SensitiveFiles::Place> sensitive = SensitiveFiles::existing(home);
    return std::none_of(sensitive.cbegin(), sensitive.cend(),
                        [&](const SensitiveFiles::Place& place) { return isWithin(real, place.path); });
}

} // namespace

const QList<Allowed>& allowList()
{
    using As = Allowed::As;
    static const QList<Allowed> list{
        {QStringLiteral(".gitconfig"), As::GitSettings},
        {QStringLiteral(".config/git/config"), As::GitSettings},
        {QStringLiteral(".config/git/ignore"), As::File},
        {QStringLiteral(".config/git/attributes"), As::File},
        {QStringLiteral(".zshenv"), As::File},
        {QStringLiteral(".zprofile"), As::File},
        {QStringLiteral(".zshrc"), As::File},
        {QStringLiteral(".zlogin"), As::File},
        {QStringLiteral(".cargo/bin"), As::Folder},
        {QStringLiteral(".cargo/env"), As::CargoEnvironment},
        {QStringLiteral(".cargo/config.toml"), As::CargoSettings},
        {QStringLiteral(".cargo/config"), As::CargoSettings},
        {QStringLiteral(".rustup"), As::Folder},
        {QStringLiteral("go"), As::Folder},
        {QStringLiteral(".local/bin"), As::Folder},
        {QStringLiteral(".local/lib"), As::Folder},
        {QStringLiteral(".npmrc"), As::NpmSettings},
    };
    return list;
}

const QStringList& ownFolders()
{
    static const QStringList folders{QStringLiteral(".cache"), QStringLiteral(".cargo"), QStringLiteral(".npm")};
    return folders;
}

Binds::~Binds()
{
    for (Bind& bind : list)
        Descriptors::close(bind.fd);
}

Binds binds(const Layout& layout)
{
    Binds result;
    if (!layout.temporary.isEmpty()) {
        const int fd = ShellProcess::raised(::open(QFile::encodeName(layout.temporary).constData(),
                                                   O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (fd >= 0)
            result.list.append({layout.temporary, true, fd, firstBindDescriptor, QStringLiteral("/tmp")});
    }
    const auto add = [&](Bind bind) {
        if (bind.fd < 0)
            return;
        bind.descriptor = firstBindDescriptor + int(result.list.size());
        if (bind.descriptor > lastBindDescriptor) {
            ::close(bind.fd);
            return;
        }
        result.list.append(bind);
    };
    const QString resolvedHome = realPath(layout.home);
    const QString home = resolvedHome.isEmpty() ? QDir::cleanPath(layout.home) : resolvedHome;
    const QString chosen = layout.chosen.isEmpty() ? QString() : realPath(layout.chosen);
    const int top = chosen.isEmpty() ? -1
                                     : ShellProcess::raised(::open(QFile::encodeName(chosen).constData(),
                                                                   O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    // The chosen folder as it is now: a link swapped in on the way to it
    // since it was resolved binds nothing.
    if (top >= 0 && descriptorPath(top) != chosen) {
        ::close(top);
    } else if (top >= 0 && (home.isEmpty() || !isWithin(home, chosen))) {
        add({chosen, true, top});
    } else if (top >= 0) {
        // The home in the chosen folder, reached from it one name at a time.
        int homeFolder = ShellProcess::raised(::fcntl(top, F_DUPFD_CLOEXEC, 0));
        for (const QString& name : home.mid(chosen.size()).split(u'/', Qt::SkipEmptyParts)) {
            const int next = homeFolder < 0 ? -1 : openFolderBelow(homeFolder, name);
            Descriptors::close(homeFolder);
            homeFolder = next;
        }
        if (home != chosen && homeFolder >= 0)
            add({chosen, true, top});
        else
            ::close(top);
        QStringList names;
        if (DIR* listing = homeFolder < 0 ? nullptr : ::fdopendir(::fcntl(homeFolder, F_DUPFD_CLOEXEC, 0))) {
            while (const dirent* entry = ::readdir(listing))
                names << QFile::decodeName(entry->d_name);
            ::closedir(listing);
        }
        // No hidden entry (every program's settings and sign-ins) and no
        // ~/snap (the snaps' own homes, their browsers' profiles among
        // them).
        names.removeIf([](const QString& name) { return name.startsWith(u'.') || name == u"snap"; });
        names.sort();
        const QSet<QString> readOnly = foldersThatRun(layout, home, names);
        for (const QString& name : std::as_const(names)) {
            const int folder = openFolderBelow(homeFolder, name);
            // The home's own files (notes, a downloaded archive) stay
            // readable, as they were when the home showed through whole,
            // and never writable; what is no plain file, a socket among
            // them, shows nothing.
            add(folder >= 0 ? Bind{home % u'/' % name, !readOnly.contains(name), folder}
                            : Bind{home % u'/' % name, false, plainFileBelow(homeFolder, name)});
        }
        Descriptors::close(homeFolder);
    }
    // The sandbox's own folders, made in its /tmp, never through a link.
    const QList<Bind> chosenBinds = result.list;
    const auto shownAlready = [&](const QString& path) {
        return std::any_of(chosenBinds.cbegin(), chosenBinds.cend(), [&](const Bind& bind) {
            // (A chosen folder that holds the home shows none of it.)
            return bind.shownAt.isEmpty() && isWithin(path, bind.path) && !isWithin(home, bind.path);
        });
    };
    if (!home.isEmpty() && !layout.temporary.isEmpty()) {
        int temporary = ShellProcess::raised(::open(QFile::encodeName(layout.temporary).constData(),
                                                          O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        int own = -1;
        if (temporary >= 0 && (::mkdirat(temporary, ".home", 0700) == 0 || errno == EEXIST))
            own = openFolderBelow(temporary, QStringLiteral(".home"));
        for (const QString& name : ownFolders()) {
            const QString shown = home % u'/' % name;
            if (own < 0 || shownAlready(shown) ||
                (::mkdirat(own, QFile::encodeName(name).constData(), 0700) != 0 && errno != EEXIST))
                continue;
            add({layout.temporary % u"/.home/" % name, true, openFolderBelow(own, name), -1, shown});
        }
        Descriptors::close(own);
        Descriptors::close(temporary);
    }
    // Settings written anew: git's, with each file they include that lies
    // in the home (and outside every sensitive place) written anew at the
    // path the include now names; at most as deep and as many as git
    // itself would follow.
    QSet<QString> rewritten;
    // The sensitive places, looked for only once an include asks.
    std::optional<QList<SensitiveFiles::Place>> sensitive;
    const auto isSensitive = [&](const QString& path) {
        if (!sensitive)
            sensitive = SensitiveFiles::existing(home);
        return std::any_of(sensitive->cbegin(), sensitive->cend(),
                           [&](const SensitiveFiles::Place& place) { return isWithin(path, place.path); });
    };
    std::function<void(const QString&, const QString&, int)> rewriteGit = [&](const QString& shown, const QString& real,
                                                                               int depth) {
        rewritten << shown;
        const std::optional<QByteArray> bytes = smallFile(real, 1 << 20);
        if (!bytes)
            return;
        const QByteArray text = HomeSettings::gitConfig(*bytes, shown, home, [&](const QString& included) {
            if (rewritten.contains(included))
                return true;
            const QString target = realPath(included);
            const bool reachable = depth < 10 && rewritten.size() < 32 && !target.isEmpty() && isWithin(included, home) &&
                                   isWithin(target, home) && !isSensitive(target);
            if (!reachable || !smallFile(target, 1 << 20))
                return false;
            rewriteGit(included, target, depth + 1);
            return true;
        });
        if (!text.isEmpty())
            add({shown, false, dataDescriptor(text), -1, {}, true});
    };
    // The allow-list, read-only, where nothing bound so far shows it.
    for (const Allowed& allowed : allowList()) {
        const QString path = home % u'/' % allowed.entry;
        if (home.isEmpty() || shownAlready(path) || rewritten.contains(path) || !existsHere(path))
            continue;
        const QString real = realPath(path);
        if (real.isEmpty() || (real != path && !mayLeadTo(real, home)))
            continue;
        const QString shownAt = real == path ? QString() : path;
        using As = Allowed::As;
        if (allowed.as == As::GitSettings) {
            rewriteGit(path, real, 0);
            continue;
        }
        if (allowed.as != As::Folder && allowed.as != As::File) {
            const std::optional<QByteArray> bytes = smallFile(real, 1 << 20);
            if (!bytes)
                continue;
            const QByteArray text = allowed.as == As::NpmSettings     ? HomeSettings::npmrc(*bytes)
                                    : allowed.as == As::CargoSettings ? HomeSettings::cargoConfig(*bytes)
                                                                      : HomeSettings::cargoEnvironment();
            if (!text.isEmpty())
                add({path, false, dataDescriptor(text), -1, {}, true});
            continue;
        }
        const bool folder = allowed.as == As::Folder;
        const int fd = ShellProcess::raised(::open(QFile::encodeName(real).constData(),
                                                   (folder ? O_RDONLY | O_DIRECTORY : O_PATH) | O_NOFOLLOW | O_CLOEXEC));
        struct stat info {};
        if (fd >= 0 && (::fstat(fd, &info) != 0 || (folder ? !S_ISDIR(info.st_mode) : !S_ISREG(info.st_mode)) ||
                        descriptorPath(fd) != real)) {
            ::close(fd);
            continue;
        }
        add({real, false, fd, -1, shownAt});
    }
    return result;
}

} // namespace pelmar::ShellSandbox
