/*
 * Turns the cached values into JSON bytes and back, with one encoder and one decoder for each kind
 * of file. The decoders all start with versionedObject, then check the members they can't do
 * without; roster and layout also need an owner. Within a list, an element that can't be read is
 * dropped and the rest is kept. The encoders end in tryEncodedData and pass its none on to the
 * caller. Member names are repeated in encoder and decoder, so change them in both.
 */
#include "core/cache/SavedChatsFormat.h"

#include "core/sidebar/SidebarSections.h"
#include "core/base/Bytes.h"
#include "core/wire/JSONRead.h"

namespace pelmar::SavedChatsFormat {

namespace {

// The file's value when the bytes parse as an object that carries version 1.
std::optional<JSON> versionedObject(const std::optional<QByteArray>& data)
{
    std::optional<JSON> value = data ? JSON::tryParse(*data) : std::nullopt;
    // Comparing optionals lets a version that can't be read as a number fail the same test as a
    // wrong one.
    if (!value || JSONRead::number(*value, u"version") != std::optional<double>(fileVersion))
        return std::nullopt;
    return value;
}

// The email member is required, the account id is not. Going through make gives the saved owner
// the same normal form as the current one, which matches relies on.
std::optional<SavedChatsOwner> readOwner(const JSON& object)
{
    const QString* email = JSONRead::string(object, u"email");
    if (!email)
        return std::nullopt;
    return SavedChatsOwner::make(JSONRead::text(object, u"accountId"), *email);
}

// The email is written even when empty, because readOwner rejects a file without that member.
void writeOwner(JSON::Object& object, const SavedChatsOwner& owner)
{
    object.insert(QStringLiteral("email"), owner.email);
    if (owner.id)
        object.insert(QStringLiteral("accountId"), *owner.id);
}

// A missing value leaves its key out instead of writing null.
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

// decodeRoster hands this object to Agent::fromJSON, so the keys and value types here must stay
// the ones it reads.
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
    // Written only when true; for other agents the key is absent.
    if (agent.isRemoteRoom)
        object.insert(QStringLiteral("remoteRoom"), true);
    if (agent.isSharedRoom)
        object.insert(QStringLiteral("isSharedRoom"), true);
    // The object's presence carries the state: an agent that waits without a known reason still
    // gets an empty object, so the waiting isn't lost.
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

// One value that can't be encoded, in whichever agent, makes the whole roster none, and SavedChats
// then skips the write.
std::optional<QByteArray> encodeRoster(const SavedChatsOwner& owner, const QList<Agent>& agents)
{
    JSON::Array list;
    list.reserve(agents.size());
    for (const Agent& agent : agents)
        list.append(agentJSON(agent));
    JSON::Object object{{"version", fileVersion}, {"agents", JSON(std::move(list))}};
    writeOwner(object, owner);
    return JSON(std::move(object)).tryEncodedData();
}

std::optional<SavedChatsRoster> decodeRoster(const std::optional<QByteArray>& data)
{
    const auto object = versionedObject(data);
    if (!object)
        return std::nullopt;
    auto owner = readOwner(*object);
    // This points into object, which therefore has to live until the loop below is done.
    const JSON::Array* agents = JSONRead::array(*object, u"agents");
    if (!owner || !agents)
        return std::nullopt;
    SavedChatsRoster roster{std::move(*owner), {}};
    roster.agents.reserve(agents->size());
    // Of three elements with one unreadable, two agents come back. An empty list is still a valid
    // roster, unlike the lines of a chat.
    for (const JSON& element : *agents) {
        if (auto agent = Agent::fromJSON(element))
            roster.agents.append(std::move(*agent));
    }
    return roster;
}

std::optional<QByteArray> encodeLayout(const SavedChatsLayout& layout)
{
    JSON::Object object{{"version", fileVersion}, {"pinnedAgentIds", JSON::fromStrings(layout.pinnedIds)}};
    writeOwner(object, layout.owner);
    // No sections and an empty list of sections are different values: the first leaves the member
    // out, the second writes it.
    if (layout.sections)
        object.insert(QStringLiteral("sidebarSections"), SidebarSections::encode(*layout.sections));
    return JSON(std::move(object)).tryEncodedData();
}

std::optional<SavedChatsLayout> decodeLayout(const std::optional<QByteArray>& data)
{
    const auto object = versionedObject(data);
    if (!object)
        return std::nullopt;
    auto owner = readOwner(*object);
    if (!owner)
        return std::nullopt;
    // From here on nothing is required. A file with an owner but no sections gives a layout whose
    // sections stay none.
    SavedChatsLayout layout{std::move(*owner), {}, std::nullopt};
    layout.pinnedIds = JSONRead::texts(*object, u"pinnedAgentIds");
    if (const JSON* sections = JSONRead::member(*object, u"sidebarSections"))
        layout.sections = SidebarSections::decode(*sections);
    return layout;
}

// Writes each entry's raw JSON, the form Entry::fromJSON takes when the file is read back. The
// chat's id goes in as well, for decodeLines to check.
std::optional<QByteArray> encodeLines(const QString& chatId, const SavedChatsLines& lines)
{
    JSON::Array entries;
    entries.reserve(lines.entries.size());
    for (const Entry& entry : lines.entries)
        entries.append(entry.raw);
    return JSON::object({{"version", fileVersion},
                                {"agentId", chatId},
                                {"hasOlder", lines.hasOlder},
                                {"entries", JSON(std::move(entries))}})
        .tryEncodedData();
}

std::optional<SavedChatsLines> decodeLines(const std::optional<QByteArray>& data, const QString& chatId)
{
    const auto object = versionedObject(data);
    if (!object)
        return std::nullopt;
    const QString* agentId = JSONRead::string(*object, u"agentId");
    const JSON::Array* entries = JSONRead::array(*object, u"entries");
    // The file name holds just part of a hash of the id, so the id stored inside is what proves
    // the file belongs to this chat.
    if (!agentId || *agentId != chatId || !entries)
        return std::nullopt;
    SavedChatsLines lines;
    lines.entries.reserve(entries->size());
    for (const JSON& element : *entries) {
        if (auto entry = Entry::fromJSON(element))
            lines.entries.append(std::move(*entry));
    }
    // No readable entry counts as nothing saved, in line with trimLines, which gives none for an
    // empty list.
    if (lines.entries.isEmpty())
        return std::nullopt;
    lines.hasOlder = JSONRead::flag(*object, u"hasOlder");
    return lines;
}

// The catalogue is stored as it came, next to the language it was saved for.
std::optional<QByteArray> encodeCatalog(const JSON& catalog, const QString& language)
{
    return JSON::object({{"version", fileVersion}, {"language", language}, {"catalog", catalog}}).tryEncodedData();
}

std::optional<JSON> decodeCatalog(const std::optional<QByteArray>& data, const QString& language)
{
    const auto object = versionedObject(data);
    if (!object)
        return std::nullopt;
    const QString* saved = JSONRead::string(*object, u"language");
    // The comparison is exact: a catalogue saved for "en" is not used for "en-GB".
    if (!saved || *saved != language)
        return std::nullopt;
    return object->value(u"catalog");
}

QString chatFileName(const QString& chatId)
{
    // The same id must give the same name in every run. If this formula changes, saved chats are
    // no longer found, and keepChats deletes their files as unknown.
    return QString::fromLatin1(sha256Digest(chatId.toUtf8()).first(16).toHex()) + QStringLiteral(".json");
}

} // namespace pelmar::SavedChatsFormat
