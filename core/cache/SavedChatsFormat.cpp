#include "core/cache/SavedChatsFormat.h"

#include "core/sidebar/SidebarSections.h"
#include "core/base/Bytes.h"

namespace pelmar::SavedChatsFormat {

namespace {

std::optional<QByteArray> encode(const JSON& value)
{
    try {
        return value.encodedData();
    } catch (const JSONError&) {
        return std::nullopt;
    }
}

// The file's object when the bytes parse and carry version 1.
std::optional<JSON::Object> versionedObject(const std::optional<QByteArray>& data)
{
    if (!data)
        return std::nullopt;
    JSON value;
    try {
        value = JSON::parseData(*data);
    } catch (const JSONError&) {
        return std::nullopt;
    }
    const JSON::Object* object = value.objectPtr();
    if (!object)
        return std::nullopt;
    const JSON* version = object->find(u"version");
    if (!version || version->numberValue() != std::optional<double>(fileVersion))
        return std::nullopt;
    return *object;
}

std::optional<SavedChatsOwner> readOwner(const JSON::Object& object)
{
    const JSON* email = object.find(u"email");
    if (!email || !email->stringPtr())
        return std::nullopt;
    std::optional<QString> id;
    if (const JSON* accountId = object.find(u"accountId"))
        id = accountId->nonEmptyString();
    return SavedChatsOwner::make(id, *email->stringPtr());
}

void writeOwner(JSON::Object& object, const SavedChatsOwner& owner)
{
    object.insert(QStringLiteral("email"), owner.email);
    if (owner.id)
        object.insert(QStringLiteral("accountId"), *owner.id);
}

void putOptional(JSON::Object& object, const char* key, const std::optional<QString>& value)
{
    if (value)
        object.insert(QString::fromLatin1(key), *value);
}

void putOptional(JSON::Object& object, const char* key, const std::optional<double>& value)
{
    if (value)
        object.insert(QString::fromLatin1(key), *value);
}

} // namespace

JSON agentJSON(const Agent& agent)
{
    JSON::Object object{
        {"id", agent.id},
        {"name", agent.name},
        {"title", agent.title},
        {"description", agent.description},
        {"isGroup", agent.isGroup},
        {"memberIds", JSON::fromStrings(agent.memberIds)},
        {"hasUnread", agent.hasUnread},
        {"unreadCount", agent.unreadCount},
        // Read back from the cache an agent is shown idle.
        {"isRunningTurn", false},
        {"isRunning", false},
        {"isComposingMessage", false},
        {"isHiddenFromSidebar", agent.isHidden},
        {"notifyOnUpdatesEnabled", agent.notifyOnUpdates},
        {"conversationPartnerIds", JSON::fromStrings(agent.conversationPartnerIds)},
        {"snapshotEpoch", agent.stamp.epoch},
        {"snapshotSeq", agent.stamp.seq},
    };
    putOptional(object, "avatarColor", agent.colour);
    putOptional(object, "avatarDataUrl", agent.avatarDataURL);
    putOptional(object, "avatarVersion", agent.avatarVersion);
    putOptional(object, "avatarShape", agent.avatarShape);
    putOptional(object, "lastMessagePreview", agent.lastMessagePreview);
    putOptional(object, "lastMessageId", agent.lastMessageId);
    putOptional(object, "voiceId", agent.voiceId);
    putOptional(object, "purpose", agent.purpose);
    putOptional(object, "lastActivityAt", agent.lastActivityAt);
    putOptional(object, "createdAt", agent.createdAt);
    putOptional(object, "updatedAt", agent.updatedAt);
    if (agent.isRemoteRoom)
        object.insert(QStringLiteral("remoteRoom"), true);
    if (agent.isSharedRoom)
        object.insert(QStringLiteral("isSharedRoom"), true);
    if (agent.awaitingUserResponse) {
        JSON::Object awaiting;
        if (agent.waitingReason)
            awaiting.insert(QStringLiteral("reason"), *agent.waitingReason);
        object.insert(QStringLiteral("awaitingUserResponse"), JSON(std::move(awaiting)));
    }
    if (agent.lastEntry)
        object.insert(QStringLiteral("lastEntry"), *agent.lastEntry);
    return JSON(std::move(object));
}

std::optional<QByteArray> encodeRoster(const SavedChatsOwner& owner, const QList<Agent>& agents)
{
    JSON::Array list;
    list.reserve(agents.size());
    for (const Agent& agent : agents)
        list.append(agentJSON(agent));
    JSON::Object object{{"version", fileVersion}, {"agents", JSON(std::move(list))}};
    writeOwner(object, owner);
    return encode(JSON(std::move(object)));
}

std::optional<SavedChatsRoster> decodeRoster(const std::optional<QByteArray>& data)
{
    const auto object = versionedObject(data);
    if (!object)
        return std::nullopt;
    auto owner = readOwner(*object);
    const JSON* agents = object->find(u"agents");
    if (!owner || !agents || !agents->arrayPtr())
        return std::nullopt;
    SavedChatsRoster roster{std::move(*owner), {}};
    roster.agents.reserve(agents->arrayPtr()->size());
    for (const JSON& element : *agents->arrayPtr()) {
        if (auto agent = Agent::fromJSON(element))
            roster.agents.append(std::move(*agent));
    }
    return roster;
}

std::optional<QByteArray> encodeLayout(const SavedChatsLayout& layout)
{
    JSON::Object object{{"version", fileVersion}, {"pinnedAgentIds", JSON::fromStrings(layout.pinnedIds)}};
    writeOwner(object, layout.owner);
    if (layout.sections)
        object.insert(QStringLiteral("sidebarSections"), SidebarSections::encode(*layout.sections));
    return encode(JSON(std::move(object)));
}

std::optional<SavedChatsLayout> decodeLayout(const std::optional<QByteArray>& data)
{
    const auto object = versionedObject(data);
    if (!object)
        return std::nullopt;
    auto owner = readOwner(*object);
    if (!owner)
        return std::nullopt;
    SavedChatsLayout layout{std::move(*owner), {}, std::nullopt};
    if (const JSON* pins = object->find(u"pinnedAgentIds"); pins && pins->arrayPtr()) {
        for (const JSON& pin : *pins->arrayPtr()) {
            if (const QString* id = pin.stringPtr(); id && !id->isEmpty())
                layout.pinnedIds.append(*id);
        }
    }
    if (const JSON* sections = object->find(u"sidebarSections"))
        layout.sections = SidebarSections::decode(*sections);
    return layout;
}

std::optional<QByteArray> encodeLines(const QString& chatId, const SavedChatsLines& lines)
{
    JSON::Array entries;
    entries.reserve(lines.entries.size());
    for (const Entry& entry : lines.entries)
        entries.append(entry.raw);
    return encode(JSON::object({{"version", fileVersion},
                                {"agentId", chatId},
                                {"hasOlder", lines.hasOlder},
                                {"entries", JSON(std::move(entries))}}));
}

std::optional<SavedChatsLines> decodeLines(const std::optional<QByteArray>& data, const QString& chatId)
{
    const auto object = versionedObject(data);
    if (!object)
        return std::nullopt;
    const JSON* agentId = object->find(u"agentId");
    if (!agentId || !agentId->stringPtr() || *agentId->stringPtr() != chatId)
        return std::nullopt;
    const JSON* entries = object->find(u"entries");
    if (!entries || !entries->arrayPtr())
        return std::nullopt;
    SavedChatsLines lines;
    lines.entries.reserve(entries->arrayPtr()->size());
    for (const JSON& element : *entries->arrayPtr()) {
        if (auto entry = Entry::fromJSON(element))
            lines.entries.append(std::move(*entry));
    }
    if (lines.entries.isEmpty())
        return std::nullopt;
    if (const JSON* hasOlder = object->find(u"hasOlder"))
        lines.hasOlder = hasOlder->boolValue().value_or(false);
    return lines;
}

std::optional<QByteArray> encodeCatalog(const JSON& catalog, const QString& language)
{
    return encode(JSON::object({{"version", fileVersion}, {"language", language}, {"catalog", catalog}}));
}

std::optional<JSON> decodeCatalog(const std::optional<QByteArray>& data, const QString& language)
{
    const auto object = versionedObject(data);
    if (!object)
        return std::nullopt;
    const JSON* saved = object->find(u"language");
    if (!saved || !saved->stringPtr() || *saved->stringPtr() != language)
        return std::nullopt;
    return object->value(u"catalog");
}

QString chatFileName(const QString& chatId)
{
    return QString::fromLatin1(sha256Digest(chatId.toUtf8()).first(16).toHex()) + QStringLiteral(".json");
}

} // namespace pelmar::SavedChatsFormat
