#include "desktop/SystemPrograms.h"

#include <QFile>
#include <QHash>
#include <QStringBuilder>

#include <climits>
#include <cstdlib>
#include <mutex>

#include <sys/stat.h>
#include <unistd.h>

namespace pelmar {

// Named, not anonymous: the folder's files share a translation unit.
namespace SystemProgramsLookup {

QString joined(const QString& root, const QString& place)
{
    return root == u"/" ? place : root % place;
}

// Why this user, or anyone but root, could change what stands at `path`
// (not followed when a link), or none.
std::optional<QString> changeable(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat info {};
    if (::lstat(name.constData(), &info) != 0)
        return path % u" cannot be examined";
    if (info.st_uid != 0)
        return path % u" is not owned by root";
    // A link's own mode means nothing; who may replace it is decided by
    // the folder holding it, which is checked too.
    if (S_ISLNK(info.st_mode))
        return std::nullopt;
    if (info.st_mode & (S_IWGRP | S_IWOTH))
        return path % u" can be written by users other than root";
    // An access list can let this user write what its mode does not.
    if (::getuid() != 0 && ::access(name.constData(), W_OK) == 0)
        return path % u" can be written by this user";
    return std::nullopt;
}

// Why `path` or any folder from `root` down to it could be changed, or none.
std::optional<QString> changeableOnTheWay(const QString& root, const QString& path)
{
    if (const auto why = changeable(root))
        return why;
    QString at = root == u"/" ? QString() : root;
    for (const QString& part : path.mid(root == u"/" ? 0 : root.size()).split(u'/', Qt::SkipEmptyParts)) {
        at += u'/' % part;
        if (const auto why = changeable(at))
            return why;
    }
    return std::nullopt;
}

bool isWithin(const QString& path, const QString& folder)
{
    return folder == u"/" || path == folder || path.startsWith(folder % u'/');
}

struct Found {
    std::optional<QString> path;
    QString why;
};

Found lookUp(const QString& root, const QString& name)
{
    if (name.isEmpty() || name.contains(u'/') || name == u"." || name == u"..")
        return {std::nullopt, u'"' % name % u"\" is no program name"};
    const QStringList places = systemProgramPlaces(name);
    for (const QString& place : places) {
        const QString candidate = joined(root, place);
        struct stat info {};
        if (::lstat(QFile::encodeName(candidate).constData(), &info) != 0)
            continue;
        // The first copy there decides: one that is refused is a sign that
        // something has been changed, and no other is tried in its stead.
        const auto refused = [&](const QString& why) { return Found{std::nullopt, candidate % u" is not used: " % why}; };
        if (const auto why = changeableOnTheWay(root, candidate))
            return refused(*why);
        char buffer[PATH_MAX];
        if (!::realpath(QFile::encodeName(candidate).constData(), buffer))
            return refused(QStringLiteral("it leads nowhere"));
        const QString real = QFile::decodeName(buffer);
        if (!isWithin(real, root))
            return refused(u"it leads to " % real % u", outside the system's folders");
        if (const auto why = changeableOnTheWay(root, real))
            return refused(*why);
        if (::stat(buffer, &info) != 0 || !S_ISREG(info.st_mode) || ::access(buffer, X_OK) != 0)
            return refused(QStringLiteral("it is no program this user can run"));
        return {real, {}};
    }
    QStringList folders;
    for (const QString& place : places)
        folders << place.left(place.lastIndexOf(u'/'));
    return {std::nullopt, name % u" is not installed (looked for in " % folders.join(QStringLiteral(" and ")) % u')'};
}

} // namespace SystemProgramsLookup

QStringList systemProgramPlaces(const QString& name)
{
    // Debian's libreoffice-core puts the office in its own folder, with a
    // link to it in /usr/bin.
    if (name == u"soffice")
        return {QStringLiteral("/usr/bin/soffice"), QStringLiteral("/usr/lib/libreoffice/program/soffice")};
    return {u"/usr/bin/" % name, u"/bin/" % name};
}

std::optional<QString> systemProgramBelow(const QString& root, const QString& name, QString* why)
{
    QString folder = root;
    while (folder.size() > 1 && folder.endsWith(u'/'))
        folder.chop(1);
    const SystemProgramsLookup::Found found = SystemProgramsLookup::lookUp(folder.isEmpty() ? QStringLiteral("/") : folder, name);
    if (why)
        *why = found.why;
    return found.path;
}

std::optional<QString> systemProgram(const QString& name, QString* why)
{
    static std::mutex mutex;
    static QHash<QString, SystemProgramsLookup::Found> known;
    std::lock_guard lock(mutex);
    auto at = known.constFind(name);
    if (at == known.cend())
        at = known.insert(name, SystemProgramsLookup::lookUp(QStringLiteral("/"), name));
    if (why)
        *why = at->why;
    return at->path;
}

} // namespace pelmar
