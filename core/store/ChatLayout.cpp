#include "core/store/ChatLayout.h"

#include "core/diagnostics/Trace.h"
#include "core/transcript/Rows.h"
#include "core/transcript/Threads.h"
#include "core/wire/JSONRead.h"

namespace pelmar::ChatLayout {

namespace {

// Past this many rows changed in place, a changed stretch is announced as
// removed and inserted whole: the view redoes it at once.
constexpr qsizetype maxReplaced = 8;

} // namespace

Entry stampOffline(const Entry& entry, const QHash<QString, double>& stamps)
{
    const auto stampAt = stamps.constFind(entry.id);
    const std::optional<double> stamp = stampAt == stamps.cend() ? std::nullopt : std::optional(*stampAt);
    const std::optional<double> number = JSONRead::number(entry.raw, u"sentWhileOfflineAtMs");
    if ((!stamp && !number) || stamp == number)
        return entry;
    const JSON::Object* object = entry.raw.objectPtr();
    if (!object)
        return entry;
    JSON::Object changed = *object;
    if (stamp)
        changed.insert(QStringLiteral("sentWhileOfflineAtMs"), *stamp);
    else
        changed.remove(u"sentWhileOfflineAtMs");
    if (auto decoded = Entry::fromJSON(JSON(std::move(changed))))
        return *decoded;
    return entry;
}

void addMarkers(QList<ChatRow>& rows, const QList<Marker>& markers)
{
    for (const Marker& marker : markers) {
        const QString fileStem = marker.messageId + QStringLiteral("-file");
        for (qsizetype i = rows.size() - 1; i >= 0; --i) {
            const QString& id = rows[i].id();
            if (id != marker.messageId && !id.startsWith(fileStem))
                continue;
            if (marker.failed)
                rows.insert(i + 1, ChatRow::FailedSend{QStringLiteral("failed-") + marker.messageId, marker.messageId});
            else
                rows.insert(i + 1, ChatRow::QueuedSend{QStringLiteral("queued-") + marker.messageId, marker.messageId});
            break;
        }
    }
}

QHash<QString, QString> threadRoots(const QList<Entry>& entries)
{
    QHash<QString, QString> roots;
    const bool anyBranched =
        std::any_of(entries.begin(), entries.end(), [](const Entry& e) { return e.isBranched(); });
    if (!anyBranched)
        return roots;
    const Chat::EntryIndex index = Chat::entryIndex(entries);
    for (const Entry& entry : entries) {
        if (!entry.isBranched())
            continue;
        if (auto root = Chat::threadRoot(entry, index))
            roots.insert(entry.id, *root);
    }
    return roots;
}

Output build(const Input& input)
{
    Output output;
    output.generation = input.generation;

    QList<Entry> entries = input.entries;
    for (Entry& entry : entries) {
        if (input.offlineStamps.isEmpty() && !entry.raw.find(u"sentWhileOfflineAtMs"))
            continue;
        entry = stampOffline(entry, input.offlineStamps);
    }

    const QString label = QStringLiteral("laying out ") + input.chatId + QStringLiteral(", ")
        + QString::number(entries.size()) + QStringLiteral(" lines");
    Trace::mark(label);
    output.rows = Trace::measure([&] { return label; },
                                 [&] { return Chat::rows(entries, input.isGroup, input.unreadAfter, input.dropStrays); });
    addMarkers(output.rows, input.markers);

    const Chat::MainLine line = Chat::mainLine(entries, input.dropStrays);
    QSet<QString> roots;
    for (auto it = line.replyCounts.cbegin(); it != line.replyCounts.cend(); ++it)
        roots.insert(it.key());
    output.runFlags = Chat::runFlags(line.entries, input.unreadAfter, roots);
    output.threadRoots = threadRoots(entries);

    if (input.openThread) {
        QList<ChatRow> thread = Chat::threadRows(*input.openThread, entries, input.isGroup);
        addMarkers(thread, input.markers);
        output.threadRows = std::move(thread);
    }
    return output;
}

QList<RowsChange> diff(const QList<ChatRow>& shown, const QList<ChatRow>& now)
{
    if (shown.isEmpty())
        return now.isEmpty() ? QList<RowsChange>{} : QList<RowsChange>{RowsChange::reset()};
    const qsizetype shorter = std::min(shown.size(), now.size());
    qsizetype head = 0;
    while (head < shorter && shown[head] == now[head])
        ++head;
    qsizetype tail = 0;
    while (tail < shorter - head && shown[shown.size() - 1 - tail] == now[now.size() - 1 - tail])
        ++tail;
    const qsizetype gone = shown.size() - head - tail;
    const qsizetype come = now.size() - head - tail;
    if (gone == 0 && come == 0)
        return {};
    if (gone == 0)
        return {RowsChange::inserted(head, come)};
    if (come == 0)
        return {RowsChange::removed(head, gone)};

    const qsizetype overlap = std::min(gone, come);
    QList<RowsChange> changes;
    for (qsizetype i = 0; i < overlap; ++i) {
        if (shown[head + i] == now[head + i])
            continue;
        if (changes.size() == maxReplaced)
            return {RowsChange::removed(head, gone), RowsChange::inserted(head, come)};
        changes.append(RowsChange::replaced(head + i));
    }
    if (come > gone)
        changes.append(RowsChange::inserted(head + overlap, come - gone));
    else if (gone > come)
        changes.append(RowsChange::removed(head + overlap, gone - come));
    return changes;
}

} // namespace pelmar::ChatLayout
