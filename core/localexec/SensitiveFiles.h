#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace pelmar::SensitiveFiles {

// A sensitive place as it stands on this disk: its entry in the list of
// sensitive paths, and where it really is (links resolved).
struct Place {
    QString entry;
    QString path;
    bool folder = false;
    bool operator==(const Place&) const = default;
};

// How a sandboxed command meets a place it must not change.
enum class Guard {
    // Keys, sign-ins and startup files of other shells: an empty folder or
    // file stands in its stead.
    Hidden,
    // What runs later outside the sandbox but the sandbox itself needs (the
    // agents' own shell's startup files, the person's own programs): there
    // to read and run, never to write.
    ReadOnly,
};

// One place a sandbox guards, whether or not it exists.
struct Guarded {
    // Relative to the home folder unless it begins with "/".
    QString entry;
    bool folder = false;
    Guard guard = Guard::Hidden;
    // Made (empty, for the user alone) when missing inside a folder the
    // sandbox may write, so nothing can be planted there; false for the
    // places only another system reads, whose names mean nothing here.
    bool madeWhenMissing = true;
    bool operator==(const Guarded&) const = default;
};

// Every sensitive entry, then the places whose contents run unconfined at
// the next login or terminal: startup files, autostart entries, user
// services, the person's own programs.
const QList<Guarded>& guarded();

// The guarded place beyond the sensitive entries (a startup file, an
// autostart or service folder, the person's own programs) that holds
// `path`, or none: what is written there runs unconfined later, so the
// agents' file writes leave it alone as their commands must. Matched as
// written, without regard to case.
std::optional<QString> startupEntry(const QString& path, const QString& home);
// The refusal an agent gets for writing into such a place.
QString startupRefusalText(const QString& entry);

// Every sensitive entry that exists for `home` (and the absolute ones), in
// list order. Names are matched without regard to case, as the path rule
// matches them, so ~/.SSH counts as well as ~/.ssh. A place inside one
// already found is left out: covering the outer one covers it.
QList<Place> existing(const QString& home);
// The same for the entries given.
QList<Place> existing(const QString& home, const QStringList& entries);

// The entry holding a file with this device and inode under any of its
// names, or none. It walks every existing sensitive folder, so callers ask
// only about files with more than one link: a file with a single name has
// no other name to hide behind.
std::optional<QString> entryOfFile(quint64 device, quint64 inode, const QString& home);

} // namespace pelmar::SensitiveFiles
