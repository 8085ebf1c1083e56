// bubblewrap's arguments for one sandbox, in one place.
#include "desktop/ShellSandboxParts.h"

#include "core/localexec/LocalHandsError.h"

#include <QFileInfo>
#include <QStringBuilder>

#include <algorithm>

namespace pelmar::ShellSandbox {

using namespace Parts;

QStringList arguments(const Layout& layout, bool network, const QList<Bind>& binds)
{
    const QString home = realPath(layout.home).isEmpty() ? layout.home : realPath(layout.home);
    QStringList writable, shown;
    for (const Bind& bind : binds) {
        if (bind.shownAt == u"/tmp")
            continue;
        shown << bind.shown();
        if (bind.writable)
            writable << bind.path;
    }
    QStringList a;
    // The system as it is, but nothing in it can be changed.
    a << QStringLiteral("--ro-bind") << QStringLiteral("/") << QStringLiteral("/");
    // A /dev of the basics (null, zero, random, tty, a pts of its own): no
    // sound, camera, input or graphics device.
    a << QStringLiteral("--dev") << QStringLiteral("/dev");
    // Processes of its own, and a /proc showing only them: no other
    // process's command line, environment or /proc/<pid>/root, which
    // would lead back past every mask below.
    a << QStringLiteral("--unshare-pid") << QStringLiteral("--proc") << QStringLiteral("/proc");
    // Nor the names of the keys in this user's kernel keyrings.
    for (const char* keys : {"/proc/keys", "/proc/key-users"})
        if (existsHere(QString::fromLatin1(keys)))
            a << QStringLiteral("--ro-bind") << QStringLiteral("/dev/null") << QString::fromLatin1(keys);
    // A user namespace of its own (one is made anyway unless started as
    // root) in which no further one can be made: nested namespaces would
    // give it mounts and capabilities to undo the masks.
    a << QStringLiteral("--unshare-user") << QStringLiteral("--disable-userns");
    // No SysV shared memory, semaphores or message queues of this session's
    // programs; a host name and cgroup view of its own.
    a << QStringLiteral("--unshare-ipc") << QStringLiteral("--unshare-uts") << QStringLiteral("--unshare-cgroup-try");
    // A /tmp of this host's shells alone: not the host's, with its X11
    // sockets (/tmp/.X11-unix), ssh-agent sockets and other users' files.
    const auto temporary = std::find_if(binds.cbegin(), binds.cend(), [](const Bind& bind) { return bind.shownAt == u"/tmp"; });
    if (temporary == binds.cend())
        a << QStringLiteral("--tmpfs") << QStringLiteral("/tmp");
    else
        a << QStringLiteral("--bind-fd") << QString::number(temporary->descriptor) << QStringLiteral("/tmp");
    const auto bind = [&](const Bind& each) {
        a << (each.writable ? QStringLiteral("--bind-fd") : QStringLiteral("--ro-bind-fd")) << QString::number(each.descriptor)
          << each.shown();
    };
    // A chosen folder outside the home (or holding it) first; then a home of
    // its own, empty, in which only the chosen folder (or the home's
    // visible folders) and the allow-list are put back, each bound as the
    // folder opened, not by its name, parents before what they hold.
    QList<Bind> inHome;
    for (const Bind& each : binds) {
        if (each.shownAt == u"/tmp" || each.data)
            continue;
        if (isWithin(each.shown(), home) && each.shown() != home)
            inHome << each;
        else
            bind(each);
    }
    const bool homeOfItsOwn = !home.isEmpty() && home != u"/";
    if (homeOfItsOwn)
        a << QStringLiteral("--tmpfs") << home;
    std::sort(inHome.begin(), inHome.end(), [](const Bind& x, const Bind& y) { return x.shown() < y.shown(); });
    for (const Bind& each : std::as_const(inHome))
        bind(each);
    // Everything below goes over what the binds above put back.
    //
    // The session's runtime folders empty and unwritable: its bus, keyring,
    // agents (ssh, gpg), Wayland and sound sockets out of reach.
    const QStringList runtime = runtimeFolders(layout.session);
    for (const QString& folder : runtime)
        a << QStringLiteral("--tmpfs") << folder << QStringLiteral("--remount-ro") << folder;
    // The sensitive places it shows, existing or not: keys and sign-ins
    // (and other shells' startup files) hidden behind an empty read-only
    // folder or /dev/null; what the sandbox runs itself (zsh's startup
    // files, ~/.local/bin) read-only where it could otherwise be written.
    const QList<Mask> masks = guardedMasks(home, writable, shown);
    for (const Mask& mask : masks) {
        if (mask.guard == SensitiveFiles::Guard::ReadOnly)
            a << QStringLiteral("--ro-bind") << mask.path << mask.path;
        else if (mask.folder)
            a << QStringLiteral("--tmpfs") << mask.path << QStringLiteral("--remount-ro") << mask.path;
        else
            a << QStringLiteral("--ro-bind") << QStringLiteral("/dev/null") << mask.path;
    }
    // Files made for the sandbox (npm's settings without their tokens) over
    // the masks of what they stand for.
    for (const Bind& each : binds)
        if (each.data)
            a << QStringLiteral("--ro-bind-data") << QString::number(each.descriptor) << each.shown();
    // The session's sockets and the display's cookie wherever the
    // environment says they are: a read-only mount does not stop connect().
    // (Those in the host's /tmp are out of sight already.)
    const auto visible = [&](const QString& place) {
        const auto within = [&](const QString& folder) { return isWithin(place, folder); };
        // (A chosen folder that holds the home shows none of it.)
        const bool bound = std::any_of(shown.cbegin(), shown.cend(), [&](const QString& folder) {
            return within(folder) && (!within(home) || isWithin(folder, home));
        });
        if (!bound && (within(home) || within(QStringLiteral("/tmp"))))
            return false;
        return std::none_of(runtime.cbegin(), runtime.cend(), within) &&
               std::none_of(masks.cbegin(), masks.cend(), [&](const Mask& mask) {
                   return mask.folder && mask.guard == SensitiveFiles::Guard::Hidden && within(mask.path);
               });
    };
    for (const QString& place : sessionPlaces(layout.session, home)) {
        if (!visible(place))
            continue;
        if (QFileInfo(place).isDir())
            a << QStringLiteral("--tmpfs") << place << QStringLiteral("--remount-ro") << place;
        else
            a << QStringLiteral("--ro-bind") << QStringLiteral("/dev/null") << place;
    }
    // A network of its own, always: no abstract socket of the display or
    // the session bus, no service listening on this computer's loopback.
    // slirp4netns connects it to the outside (not to this computer's
    // loopback); without slirp4netns it has no network at all, never this
    // computer's.
    a << QStringLiteral("--unshare-net");
    if (network) {
        // Names resolved through slirp4netns, since a resolver on this
        // computer's loopback is out of reach.
        if (const QString resolver = realPath(QStringLiteral("/etc/resolv.conf")); !resolver.isEmpty())
            a << QStringLiteral("--ro-bind-data") << QString::number(resolverDescriptor) << resolver;
    }
    // The empty home takes nothing new, now that everything has been put in
    // it.
    if (homeOfItsOwn)
        a << QStringLiteral("--remount-ro") << home;
    if (network) {
        // Holds the shell back until the network is there; keeps
        // slirp4netns's lifeline open exactly as long as the sandbox lives.
        a << QStringLiteral("--block-fd") << QString::number(blockDescriptor) << QStringLiteral("--sync-fd")
          << QString::number(networkDescriptor);
    }
    // Reports its first process, through which slirp4netns joins it and
    // which is killed (and the whole sandbox with it) once bubblewrap has
    // ended: no command outlives it, however early it is stopped.
    a << QStringLiteral("--info-fd") << QString::number(infoDescriptor);
    // Dies with the thread that started it; a session of its own, so no
    // terminal of Pelmar's can be typed into (TIOCSTI).
    a << QStringLiteral("--die-with-parent") << QStringLiteral("--new-session");
    // The system call filter (SyscallFilter): no kernel keyring, no
    // tracing, no new namespaces or mounts, no typing into a terminal.
    a << QStringLiteral("--seccomp") << QString::number(filterDescriptor);
    // Only the environment given: no bus address, agent socket, display,
    // token or key of the application's own.
    a << QStringLiteral("--clearenv");
    for (const auto& [name, value] : layout.environment)
        if (name != u"TMPDIR")
            a << QStringLiteral("--setenv") << name << value;
    // Temporary files in the private /tmp.
    a << QStringLiteral("--setenv") << QStringLiteral("TMPDIR") << QStringLiteral("/tmp");
    // Starts where the shell is asked to: after a "cd /tmp/x" that folder
    // exists in the sandbox's /tmp, not on the host.
    if (!layout.folder.isEmpty())
        a << QStringLiteral("--chdir") << layout.folder;
    // The list reaches bubblewrap NUL-separated: an argument holding a NUL
    // would end there and its rest be read as options (a "--bind / /" after
    // every mask). No command runs then; nor from a start folder holding any
    // other control character, which no folder a shell reports holds.
    const bool hasNul = std::any_of(a.cbegin(), a.cend(), [](const QString& each) { return each.contains(QChar(0)); });
    if (hasNul || std::any_of(layout.folder.cbegin(), layout.folder.cend(),
                              [](QChar c) { return c.category() == QChar::Other_Control; }))
        throw LocalHandsError(refusedLayoutText());
    return a;
}

} // namespace pelmar::ShellSandbox
