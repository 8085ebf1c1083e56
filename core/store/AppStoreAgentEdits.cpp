// Changes to one agent or group: profile, voice, picture and members, each
// shown at once and put back (or read again) when the service refuses; and
// the picture drawn from a description.

#include "core/backend/AgentBackend.h"
#include "core/common/L10n.h"
#include "core/gateway/GatewayError.h"
#include "core/store/AppStorePrivate.h"
#include "core/wire/JSONRead.h"

namespace pelmar {

namespace {

// Edits one agent or group and asks the service to do the same. Profile, voice and member changes
// are written to the roster first and then sent. A refused profile is corrected by reading the
// roster again, whereas a refused voice or member list is put back from a saved copy and the error
// goes on to the caller. A new picture takes the other order: it is sent first and shows up with
// the roster read that follows. Generating a picture only returns its bytes and changes no agent.
GatewayError noPicture()
{
    return GatewayError(L10n::string("Image generation returned no picture."), false);
}

} // namespace

QCoro::Task<> AppStore::updateAgentProfile(QString agentId, QString name, QString description,
                                           std::optional<QString> title)
{
    QPointer<AppStore> self(this);
    const qsizetype index = agentIndex(agentId);
    // An unknown agent ends the edit before anything is sent.
    if (index < 0)
        co_return;
    JSON::Object profile{{QStringLiteral("name"), name}, {QStringLiteral("description"), description}};
    if (title)
        profile.insert(QStringLiteral("title"), *title);
    setAgentProfileAt(index, name, description, title);
    const std::shared_ptr<AgentBackend> backend = d->backend;
    // A missing backend counts as a refusal, so the change just shown does not skip the correcting
    // roster read.
    bool failed = !backend;
    if (backend) {
        try {
            auto call = backend->rpc(QStringLiteral("updateAgent"),
                                     JSON::object({{QStringLiteral("id"), agentId}, {QStringLiteral("profile"), profile}}));
            co_await std::move(call);
        } catch (...) {
            // Only a flag is set here, because C++ does not allow co_await inside a catch handler
            // and the roster read has to wait.
            failed = true;
        }
    }
    // The service's own values come back.
    if (failed && self) {
        auto roster = refreshRoster();
        co_await std::move(roster);
    }
}

// Passes the current description along, since updateAgentProfile overwrites name and description
// together and an empty one would erase it. The title is left out and so stays unchanged.
QCoro::Task<> AppStore::renameAgent(QString agentId, QString name)
{
    const Agent* found = agent(agentId);
    if (!found)
        co_return;
    auto update = updateAgentProfile(agentId, name, found->description, std::nullopt);
    co_await std::move(update);
}

// Shows the voice at once and throws the service's error to the caller if it is refused. The row
// is looked up anew after the wait, because the roster may have changed order or lost the agent by
// then.
QCoro::Task<> AppStore::setAgentVoice(QString agentId, QString voiceId)
{
    QPointer<AppStore> self(this);
    const qsizetype index = agentIndex(agentId);
    const std::shared_ptr<AgentBackend> backend = d->backend;
    if (index < 0 || !backend)
        co_return;
    // This has to be a copy: the next line changes the row, and both the request and the way back
    // need the earlier values.
    const Agent before = std::as_const(d->agents)[index];
    setAgentVoiceAt(index, voiceId);
    JSON::Object profile{{QStringLiteral("name"), before.name},
                         {QStringLiteral("description"), before.description},
                         {QStringLiteral("voiceId"), voiceId}};
    // A group is sent without a title.
    if (!before.isGroup)
        profile.insert(QStringLiteral("title"), before.title);
    std::exception_ptr failure;
    try {
        auto call = backend->rpc(QStringLiteral("updateAgent"),
                                 JSON::object({{QStringLiteral("id"), agentId}, {QStringLiteral("profile"), profile}}));
        co_await std::move(call);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure)
        co_return;
    // Only the voice goes back, to what it was (none included).
    if (self)
        setAgentVoiceAt(agentIndex(agentId), before.voiceId);
    // Thrown even when the store is gone, as the caller still has to learn of the failure; nothing
    // here touches a member.
    std::rethrow_exception(failure);
}

QCoro::Task<> AppStore::setAgentAvatarBytes(QString agentId, std::optional<QByteArray> png)
{
    QPointer<AppStore> self(this);
    const std::shared_ptr<AgentBackend> backend = d->backend;
    if (!backend)
        co_return;
    // Dropped before the call, so the entry is gone even if the upload then fails.
    d->pendingFaces.remove(agentId);
    // No bytes clears the agent's own picture.
    const JSON bytes = png ? JSON(QString::fromLatin1(png->toBase64())) : JSON();
    // Not caught here: a failure leaves through the caller's co_await, and the roster read below
    // is skipped.
    auto call = backend->rpc(QStringLiteral("setAgentAvatarBytes"),
                             JSON::object({{QStringLiteral("id"), agentId}, {QStringLiteral("pngBase64"), bytes}}));
    co_await std::move(call);
    if (!self)
        co_return;
    auto roster = refreshRoster();
    co_await std::move(roster);
}

// Returns the decoded bytes and leaves storing them to the caller, for instance through
// setAgentAvatarBytes. No member is used after the wait, so no guard pointer is needed.
QCoro::Task<QByteArray> AppStore::generateAvatarPicture(QString description)
{
    const QString prompt = description.trimmed();
    // A description of spaces alone is empty after trimming and is refused before the backend is
    // looked at.
    if (prompt.isEmpty())
        throw GatewayError(L10n::string("Describe the avatar to generate first."), true);
    const std::shared_ptr<AgentBackend> backend = d->backend;
    if (!backend)
        throw noPicture();
    auto call = backend->callAPI(QStringLiteral("proxy/v1/images/generations"), QStringLiteral("POST"),
                                 JSON::object({{QStringLiteral("prompt"), prompt},
                                               {QStringLiteral("size"), QStringLiteral("auto")},
                                               {QStringLiteral("quality"), QStringLiteral("low")}}));
    const JSON answer = co_await std::move(call);
    const JSON::Array* data = JSONRead::array(answer, u"data");
    // Only the first entry of the list is used; further pictures are ignored.
    if (!data || data->isEmpty())
        throw noPicture();
    const QString* encoded = JSONRead::textPtr(data->first(), u"b64_json");
    if (!encoded)
        throw noPicture();
    // Characters outside Latin-1 cannot be Base64 either.
    const QByteArray latin = encoded->toLatin1();
    // Strict decoding stops at a foreign character instead of skipping it: "iVBO" gives three
    // bytes, "iVB!" an error. An empty result is refused too, and the comparison with the original
    // text catches characters that were lost on the way to Latin-1.
    const auto decoded = QByteArray::fromBase64Encoding(latin, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.isEmpty() || QString::fromLatin1(latin) != *encoded)
        throw noPicture();
    co_return decoded.decoded;
}

QCoro::Task<> AppStore::setGroupMembers(QString groupId, QStringList memberIds)
{
    QPointer<AppStore> self(this);
    const std::shared_ptr<AgentBackend> backend = d->backend;
    if (!backend)
        co_return;
    // Stays empty when the group is not in the roster. The call is still made then, but there is
    // nothing to put back if it fails.
    std::optional<QStringList> kept;
    if (const qsizetype index = agentIndex(groupId); index >= 0) {
        kept = std::as_const(d->agents)[index].memberIds;
        setAgentMembersAt(index, memberIds);
    }
    std::exception_ptr failure;
    try {
        auto call = backend->rpc(QStringLiteral("setGroupMembers"),
                                 JSON::object({{QStringLiteral("id"), groupId},
                                               {QStringLiteral("memberAgentIds"), JSON::fromStrings(memberIds)}}));
        co_await std::move(call);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure)
        co_return;
    // The index is looked up again, since the one from before the wait may now point to another
    // row.
    if (self && kept)
        setAgentMembersAt(agentIndex(groupId), *kept);
    std::rethrow_exception(failure);
}

} // namespace pelmar
