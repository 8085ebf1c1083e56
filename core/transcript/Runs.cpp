/*
 * Folds a run of routine events into groups by final action, and decides which entries count as
 * pictures and which pictures belong in one bubble. The extension test in isMediaPath is the gate
 * for both kinds of entry that ChatImage::fromEntry accepts. The functions keep no state between
 * calls, and entries that lack the needed members are skipped or give an empty result.
 */
#include "core/transcript/Runs.h"

#include "core/agents/ChatImage.h"
#include "core/wire/JSONRead.h"
#include "core/transcript/PlainText.h"

#include <QHash>
#include <QUrl>

namespace pelmar {

namespace Chat {

QList<RoutineChange> routineChanges(const QList<Entry>& entries)
{
    struct Record {
        QString key;
        QString name;
        bool created = false;
        QString lastAction;
    };
    // In the order first met. A run names one or two routines as a rule:
    // they are looked for in the list, and an index by key is only built
    // once the list is long.
    QList<Record> records;
    // Up to eight records are searched in place. The first lookup with nine or more builds the
    // index over all of them, and from then on each append must add its key too, or a later event
    // would start a second record for the same routine.
    constexpr qsizetype listed = 8;
    QHash<QString, qsizetype> index;
    auto recordOf = [&](const QString& key) -> Record* {
        if (records.size() <= listed) {
            for (Record& record : records)
                if (record.key == key)
                    return &record;
            return nullptr;
        }
        if (index.isEmpty())
            for (qsizetype i = 0; i < records.size(); ++i)
                index.insert(records[i].key, i);
        const auto it = index.constFind(key);
        return it == index.cend() ? nullptr : &records[*it];
    };
    for (const Entry& entry : entries) {
        const JSON* event = entry.raw.objectPtr() ? JSONRead::object(entry.raw, u"event") : nullptr;
        if (!event)
            continue;
        // The name stands in as key when there is no id, so one routine reported once by id and
        // once by name alone gives two records.
        auto key = JSONRead::text(*event, u"automationId");
        if (!key)
            key = JSONRead::text(*event, u"automationName");
        if (!key)
            continue;
        const QString action = JSONRead::stringOr(*event, u"action", QStringLiteral("updated"));
        const QString name = JSONRead::stringOr(*event, u"automationName");
        if (Record* known = recordOf(*key)) {
            // Creation is remembered through later events, while name and action are those of the
            // latest one.
            known->created = known->created || action == u"created";
            known->name = name;
            known->lastAction = action;
        } else {
            // The size before the append is the position the new record will take.
            if (!index.isEmpty())
                index.insert(*key, records.size());
            records.append({*key, name, action == u"created", action});
        }
    }
    QList<RoutineChange> groups;
    for (const Record& record : records) {
        const QString& key = record.key;
        // Created then updated reports "created", since the routine is still new to the reader.
        // Created then deleted reports "deleted", and updated then paused reports "paused".
        const QString action = record.lastAction == u"deleted" ? QStringLiteral("deleted")
                               : record.created                ? QStringLiteral("created")
                                                               : record.lastAction;
        auto group = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.action == action; });
        if (group == groups.end())
            groups.append({action, {{key, record.name}}});
        else
            group->routines.append({key, record.name});
    }
    return groups;
}

bool isMediaPath(const QString& path)
{
    static const QSet<QString> films = {"m4v", "mov", "mp4", "ogv", "webm"};
    QString tested = path;
    // Only text with a scheme separator can be an address.
    if (path.contains(u':')) {
        const QUrl url(path);
        // Taking only the path drops a query or fragment, so an address ending in cat.png?w=200 is
        // tested as cat.png.
        if (url.isValid() && !url.scheme().isEmpty())
            tested = url.path();
    }
    // Without a slash this is -1 and the whole text is the last part. Cutting there first keeps a
    // dot in a folder name, as in v1.2/readme, from passing as an extension.
    const qsizetype slash = tested.lastIndexOf(u'/');
    const QStringView last = QStringView(tested).sliced(slash + 1);
    const qsizetype dot = last.lastIndexOf(u'.');
    if (dot < 0)
        return false;
    const QString extension = last.sliced(dot + 1).toString().toLower();
    return imageExtensions().contains(extension) || films.contains(extension);
}

QString batchKey(const Entry& entry)
{
    // The prefixes keep a batch id from ever matching an agent id. Attachments without a batch id
    // all share "ua:legacy", so they stay together.
    if (entry.is(EntryKind::UserAttachment))
        return QStringLiteral("ua:") + JSONRead::text(entry.raw, u"batchId").value_or(QStringLiteral("legacy"));
    const auto author = entry.author();
    return QStringLiteral("ai:") + (author ? author->id : QString());
}

} // namespace Chat

std::optional<ChatImage> ChatImage::fromEntry(const Entry& entry)
{
    using namespace JSONRead;
    if (entry.is(EntryKind::UserAttachment)) {
        if (!entry.raw.objectPtr())
            return std::nullopt;
        auto path = text(entry.raw, u"file_path");
        if (!path)
            path = text(entry.raw, u"filePath");
        if (!path)
            return std::nullopt;
        auto name = text(entry.raw, u"file_name");
        if (!name)
            name = text(entry.raw, u"fileName");
        // Either one is enough: a stored path without an extension still counts when the file name
        // is cat.png.
        if (!Chat::isMediaPath(*path) && !Chat::isMediaPath(name.value_or(QString())))
            return std::nullopt;
        return ChatImage{*path, QString(), positive(entry.raw, u"width"), positive(entry.raw, u"height")};
    }
    if (entry.is(EntryKind::SendMessage)) {
        const JSON* message = entry.raw.find(u"message");
        if (!message || !hasText(*message, u"type", u"attachment"))
            return std::nullopt;
        const auto url = text(*message, u"url");
        if (!url || !Chat::isMediaPath(*url))
            return std::nullopt;
        // The same addresses as any picture of a chat value: https or local.
        if (!ChatImage::fromJSON(JSON(*url)))
            return std::nullopt;
        return ChatImage{*url, stringOr(*message, u"alt"), std::nullopt, std::nullopt};
    }
    return std::nullopt;
}

} // namespace pelmar
