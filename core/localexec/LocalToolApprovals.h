#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <mutex>
#include <optional>

namespace pelmar {

// One action the person allowed once, under the id of the ask it answered.
struct LocalToolApproval {
    QString id;
    QString action;
    QString target;
    std::optional<QString> resourcePath;

    bool operator==(const LocalToolApproval&) const = default;
};

// The one-time approvals on disk, with the ids the service has retired:
// "local-tool-approvals.json" and "local-tool-retirements.json" in one
// folder (the user's ~/.pelmar). Every operation reads the files afresh
// under one lock and replaces a file in one step, so other readers see the
// old content or the new, never half of it. Nothing fails: unreadable or
// malformed files read as empty, failed writes leave the old file.
class LocalToolApprovals {
public:
    explicit LocalToolApprovals(QString folder);

    static const QStringList& knownActions();

    // The stored approvals that are not retired, by id.
    QHash<QString, LocalToolApproval> active();
    // Adds `approval`, replacing one with the same id.
    void record(const LocalToolApproval& approval);
    void retire(const QString& id);
    // Removes every approval; retirements are dropped by the next `retire`.
    void clear();

    QString approvalsPath() const { return m_approvalsPath; }
    QString retirementsPath() const { return m_retirementsPath; }

private:
    QHash<QString, LocalToolApproval> load() const;
    QStringList loadRetired() const;
    void save(const QHash<QString, LocalToolApproval>& approvals) const;

    QString m_approvalsPath;
    QString m_retirementsPath;
    std::mutex m_mutex;
};

} // namespace pelmar
