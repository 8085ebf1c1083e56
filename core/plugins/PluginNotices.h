#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace pelmar::Plugins {

// A single-line notice after a change; the window clears it after
// `duration` seconds.
struct Notice {
    bool isError = false;
    QString text;

    bool operator==(const Notice&) const = default;
    double duration() const { return isError ? 6.0 : 3.5; }
};

Notice addedNotice(const QString& name, qint64 skillCount, const QStringList& failedSkills,
                   const std::optional<QString>& syncError);
Notice skillsAddedNotice(const QString& name, qint64 count);
Notice skillsSyncFailedNotice(const QString& name, const QString& reason);
// The outcome of a server sign-in: `outcome` is the answer's "status" (empty
// when it has none), `detail` its "message". Never an empty text.
Notice authNotice(const QString& outcome, const std::optional<QString>& detail);
Notice removalNotice(const QString& name, bool removed, const std::optional<QString>& reason);
Notice setupSavedNotice(const QString& name);
Notice skillSavedNotice(const QString& name);
Notice skillDeletedNotice(const QString& name);
Notice agentStartFailedNotice(const QString& reason);
const Notice& noAgentNotice();

} // namespace pelmar::Plugins
