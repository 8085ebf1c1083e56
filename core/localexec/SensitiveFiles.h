#pragma once

#include <QList>
#include <QString>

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

// Every sensitive entry that exists for `home` (and the absolute ones), in
// list order. Names are matched without regard to case, as the path rule
// matches them, so ~/.SSH counts as well as ~/.ssh. A place inside one
// already found is left out: covering the outer one covers it.
QList<Place> existing(const QString& home);

// The entry holding a file with this device and inode under any of its
// names, or none. It walks every existing sensitive folder, so callers ask
// only about files with more than one link: a file with a single name has
// no other name to hide behind.
std::optional<QString> entryOfFile(quint64 device, quint64 inode, const QString& home);

} // namespace pelmar::SensitiveFiles
