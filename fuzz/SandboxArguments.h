#pragma once

// What the agents' sandbox must make of any layout: bubblewrap's argument
// list, read back the way bubblewrap reads it (NUL-separated, each option
// with its operands), holds no option but those the sandbox writes, binds
// nothing writable but the chosen folders, the private /tmp and the
// sandbox's own folders in its home (kept in that /tmp), starts in
// the folder asked for and sets only the environment given; or the layout
// is refused, and then only because it can't be written safely. Shared by
// the fuzz target and the corpus test.
//
// (The folders bound are opened by ShellSandbox::binds; the oracle checks
// that every writable one it names is one of them, in the chosen folder.)
//
// An input is fields separated by 0xFF bytes: flags (bit 0 of the first
// byte: a network of its own), the start folder (a leading "~" stands for
// the chosen folder), then pairs of environment name and value, and after
// a field "session" pairs of the application's own environment (its bus
// address, agent sockets, runtime folder).
#include "core/localexec/LocalHandsError.h"
#include "desktop/ShellSandbox.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QList>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdlib>

namespace pelmar::fuzz {

// A home with a few sensitive places and a chosen folder in it, made once.
struct SandboxHome {
    QTemporaryDir dir;
    QString home;
    QString work;
    SandboxHome()
    {
        home = QDir(dir.path()).canonicalPath();
        work = home + QStringLiteral("/work");
        for (const char* folder : {"work/terminals", ".ssh", ".config/gh", ".aws", "tmp"})
            QDir(home).mkpath(QString::fromLatin1(folder));
        for (const char* file : {".ssh/id_rsa", ".aws/credentials", ".netrc", ".zshrc"}) {
            QFile made(home + u'/' + QString::fromLatin1(file));
            if (made.open(QIODevice::WriteOnly))
                made.write("x");
        }
    }
    static SandboxHome& shared()
    {
        static SandboxHome made;
        return made;
    }
};

inline bool hasControl(const QString& text)
{
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.category() == QChar::Other_Control; });
}

inline bool within(const QString& path, const QString& folder)
{
    return path == folder || path.startsWith(folder + u'/');
}

// "" when the sandbox made of `input` is sound, else what is wrong.
inline const char* sandboxArgumentsFault(const QByteArray& input)
{
    const SandboxHome& fixture = SandboxHome::shared();
    const QList<QByteArray> fields = input.split('\xff');
    ShellSandbox::Layout layout;
    layout.home = fixture.home;
    layout.chosen = fixture.work;
    layout.temporary = fixture.home + QStringLiteral("/tmp");
    const bool network = !fields.value(0).isEmpty() && (fields.value(0).at(0) & 1);
    layout.folder = QString::fromUtf8(fields.value(1));
    if (layout.folder.startsWith(u'~'))
        layout.folder = fixture.work + layout.folder.mid(1);
    bool session = false;
    for (qsizetype i = 2; i + 1 < fields.size(); i += 2) {
        if (fields.at(i) == "session") {
            session = true;
            --i;
            continue;
        }
        const QString name = QString::fromUtf8(fields.at(i));
        const QString value = QString::fromUtf8(fields.at(i + 1));
        (session ? layout.session : layout.environment)[name] = value;
    }

    const ShellSandbox::Binds binds = ShellSandbox::binds(layout);
    QStringList list;
    try {
        list = ShellSandbox::arguments(layout, network, binds.list);
    } catch (const LocalHandsError&) {
        bool nul = false;
        for (const auto& [name, value] : layout.environment)
            nul = nul || name.contains(QChar(0)) || value.contains(QChar(0));
        for (const auto& [name, value] : layout.session)
            nul = nul || value.contains(QChar(0));
        return hasControl(layout.folder) || nul ? "" : "a sound layout was refused";
    }

    // Read back as bubblewrap reads its --args descriptor.
    QByteArray bytes;
    for (const QString& argument : list)
        bytes += QFile::encodeName(argument) + '\0';
    QStringList read;
    for (const QByteArray& piece : bytes.split('\0'))
        read << QFile::decodeName(piece);
    read.removeLast();
    if (read != list)
        return "an argument holds a NUL";

    static const QHash<QString, int> operands{
        {QStringLiteral("--ro-bind"), 2},     {QStringLiteral("--bind"), 2},           {QStringLiteral("--bind-fd"), 2},
        {QStringLiteral("--ro-bind-fd"), 2},           {QStringLiteral("--dev"), 1},
        {QStringLiteral("--proc"), 1},        {QStringLiteral("--tmpfs"), 1},          {QStringLiteral("--remount-ro"), 1},
        {QStringLiteral("--ro-bind-data"), 2}, {QStringLiteral("--block-fd"), 1},      {QStringLiteral("--sync-fd"), 1},
        {QStringLiteral("--info-fd"), 1},     {QStringLiteral("--seccomp"), 1},        {QStringLiteral("--setenv"), 2},
        {QStringLiteral("--chdir"), 1},       {QStringLiteral("--unshare-pid"), 0},    {QStringLiteral("--unshare-user"), 0},
        {QStringLiteral("--disable-userns"), 0}, {QStringLiteral("--unshare-ipc"), 0}, {QStringLiteral("--unshare-uts"), 0},
        {QStringLiteral("--unshare-cgroup-try"), 0}, {QStringLiteral("--unshare-net"), 0},
        {QStringLiteral("--die-with-parent"), 0}, {QStringLiteral("--new-session"), 0}, {QStringLiteral("--clearenv"), 0},
    };
    const QString chosen = QDir(layout.chosen).canonicalPath();
    int chdirs = 0;
    bool seccomp = false;
    for (qsizetype i = 0; i < read.size();) {
        const auto found = operands.constFind(read.at(i));
        if (found == operands.cend())
            return "an argument stands where an option belongs";
        if (i + *found >= read.size())
            return "an option lacks its operands";
        const QString& option = read.at(i);
        const QStringList taken = read.mid(i + 1, *found);
        i += 1 + *found;
        if (option == u"--bind") {
            return "a writable bind by name, which a link could turn elsewhere";
        } else if (option == u"--bind-fd") {
            const auto bound = std::find_if(binds.list.cbegin(), binds.list.cend(), [&](const ShellSandbox::Bind& bind) {
                return QString::number(bind.descriptor) == taken.at(0);
            });
            if (bound == binds.list.cend() || !bound->writable)
                return "a writable bind of a descriptor it was not given";
            const bool chosenFolder = bound->shownAt.isEmpty() && taken.at(1) == bound->path && within(bound->path, chosen);
            const bool temporary = bound->shownAt == u"/tmp" && taken.at(1) == u"/tmp" && bound->path == layout.temporary;
            // The sandbox's own folders in its home, kept in its /tmp.
            const bool own = std::any_of(ShellSandbox::ownFolders().cbegin(), ShellSandbox::ownFolders().cend(),
                                         [&](const QString& name) {
                                             return bound->path == layout.temporary + u"/.home/" + name &&
                                                    taken.at(1) == fixture.home + u'/' + name && bound->shownAt == taken.at(1);
                                         });
            if (!chosenFolder && !temporary && !own)
                return "a writable bind of another folder";
        } else if (option == u"--chdir") {
            ++chdirs;
            if (taken.at(0) != layout.folder)
                return "it starts in another folder";
        } else if (option == u"--setenv") {
            const auto given = layout.environment.find(taken.at(0));
            const bool asGiven = given != layout.environment.end() && given->second == taken.at(1);
            if (!asGiven && !(taken.at(0) == u"TMPDIR" && taken.at(1) == u"/tmp"))
                return "a variable it was not given";
        } else if (option == u"--seccomp") {
            seccomp = true;
        }
    }
    if (chdirs != (layout.folder.isEmpty() ? 0 : 1))
        return "it starts in more than one folder";
    if (!seccomp)
        return "no system call filter";
    return "";
}

} // namespace pelmar::fuzz
