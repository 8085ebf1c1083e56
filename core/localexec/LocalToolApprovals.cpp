/*
 * Keeps one-time approvals and the ids retired from them in two JSON files, and reports as active
 * those approvals whose id is not retired. Each public operation that touches the files takes the
 * lock, reads what it needs, changes it in memory and writes the result back. The private helpers
 * rely on the caller holding that lock.
 */
#include "core/localexec/LocalToolApprovals.h"

#include "core/localexec/PrivateFiles.h"
#include "core/wire/JSON.h"
#include "core/wire/JSONRead.h"

#include <QDir>
#include <QFile>

#include <algorithm>

namespace pelmar {

namespace {

// A file that cannot be opened and one that does not parse give the same empty result, so callers
// need no error path.
std::optional<JSON> readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return JSON::tryParse(file.readAll());
}

void writeFile(const QString& path, const JSON& value)
{
    // When the value cannot be encoded, nothing is written and the file on disk stays as it was.
    if (const auto bytes = value.tryEncodedData())
        PrivateFiles::writeAtomically(path, *bytes);
}

} // namespace

LocalToolApprovals::LocalToolApprovals(QString folder)
    : m_approvalsPath(QDir(folder).filePath(QStringLiteral("local-tool-approvals.json"))),
      m_retirementsPath(QDir(folder).filePath(QStringLiteral("local-tool-retirements.json")))
{
}

const QStringList& LocalToolApprovals::knownActions()
{
    // Loading skips entries whose action is not in this list, so a new action has to be added here
    // before its approvals count.
    static const QStringList actions{"run-command", "send-input", "read-file", "list-directory", "write-file"};
    return actions;
}

QHash<QString, LocalToolApproval> LocalToolApprovals::load() const
{
    using namespace JSONRead;
    QHash<QString, LocalToolApproval> approvals;
    const std::optional<JSON> value = readFile(m_approvalsPath);
    if (!value)
        return approvals;
    const JSON::Array* list = array(*value, u"approvals");
    if (!list)
        return approvals;
    for (const JSON& element : *list) {
        const auto id = text(element, u"id");
        const QString* action = string(element, u"action");
        const QString* target = string(element, u"target");
        if (!id || !action || !knownActions().contains(*action) || !target)
            continue;
        // When an id occurs twice in the file, the later entry wins. Skipped entries disappear
        // from the file at the next save, which writes only what was loaded.
        approvals.insert(*id, LocalToolApproval{*id, *action, *target, optString(element, u"resourcePath")});
    }
    return approvals;
}

QStringList LocalToolApprovals::loadRetired() const
{
    QStringList ids;
    const std::optional<JSON> value = readFile(m_retirementsPath);
    if (!value)
        return ids;
    if (const JSON::Array* list = JSONRead::array(*value, u"retiredIds"))
        for (const JSON& element : *list)
            if (const QString* id = element.stringPtr())
                ids.append(*id);
    return ids;
}

void LocalToolApprovals::save(const QHash<QString, LocalToolApproval>& approvals) const
{
    if (approvals.isEmpty()) {
        QFile::remove(m_approvalsPath);
        return;
    }
    QList<LocalToolApproval> sorted = approvals.values();
    // The order of a QHash is not fixed, so sorting by id makes the same approvals give the same
    // file.
    std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
    JSON::Array list;
    for (const LocalToolApproval& approval : sorted) {
        JSON::Object object{{QStringLiteral("action"), approval.action},
                            {QStringLiteral("id"), approval.id},
                            {QStringLiteral("target"), approval.target}};
        if (approval.resourcePath)
            object.insert(QStringLiteral("resourcePath"), *approval.resourcePath);
        list.append(JSON(std::move(object)));
    }
    writeFile(m_approvalsPath, JSON::object({{QStringLiteral("approvals"), JSON(list)}}));
}

QHash<QString, LocalToolApproval> LocalToolApprovals::active()
{
    std::lock_guard lock(m_mutex);
    QHash<QString, LocalToolApproval> approvals = load();
    for (const QString& id : loadRetired())
        approvals.remove(id);
    return approvals;
}

// Leaves the retirements alone: an approval recorded under an id still listed as retired stays
// hidden.
void LocalToolApprovals::record(const LocalToolApproval& approval)
{
    std::lock_guard lock(m_mutex);
    QHash<QString, LocalToolApproval> approvals = load();
    approvals.insert(approval.id, approval);
    save(approvals);
}

void LocalToolApprovals::retire(const QString& id)
{
    std::lock_guard lock(m_mutex);
    // Takes the unfiltered approvals. Calling active() here would lock the mutex a second time,
    // and would hide the retired ids that the pruning below must still find.
    const QHash<QString, LocalToolApproval> approvals = load();
    QStringList retired = loadRetired();
    if (retired.contains(id))
        return;
    retired.append(id);
    QStringList kept;
    // Keeps only retirements that still have an approval to hide, so the list cannot grow without
    // end. With A and B retired and approvals B and C stored, retiring C leaves B and C.
    for (const QString& each : retired)
        if (approvals.contains(each))
            kept.append(each);
    if (kept.isEmpty()) {
        QFile::remove(m_retirementsPath);
        return;
    }
    writeFile(m_retirementsPath, JSON::object({{QStringLiteral("retiredIds"), JSON::fromStrings(kept)}}));
}

void LocalToolApprovals::clear()
{
    // Without the lock, the removal could fall between the load and the save of a concurrent
    // record, which would then write the old approvals back.
    std::lock_guard lock(m_mutex);
    QFile::remove(m_approvalsPath);
}

} // namespace pelmar
