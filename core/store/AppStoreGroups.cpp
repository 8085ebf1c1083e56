// Starting a group, the silent host-settings read, dictation, the quota
// and the controls of the backend's voice call.

#include "core/account/PelmarAPIError.h"
#include "core/backend/AgentBackend.h"
#include "core/base/Graphemes.h"
#include "core/common/L10n.h"
#include "core/store/AppStorePrivate.h"
#include "core/voice/CallEngine.h"

namespace pelmar {

namespace {

// The limit applies to the whole joined string, not to a single name: two names of 30 plain
// letters join with ", " to 62 characters, so the second loses its end.
constexpr qsizetype groupNameLimit = 60;

} // namespace

// Gives nothing without a backend, with fewer than two ids or when creation fails; only the last
// also sets a problem for the user to see.
QCoro::Task<std::optional<QString>> AppStore::startGroup(QStringList memberIds)
{
    QPointer<AppStore> self(this);
    // This copy keeps the backend alive through the wait, even if the store changes to another one
    // meanwhile.
    const std::shared_ptr<AgentBackend> backend = d->backend;
    if (!backend || memberIds.size() < 2)
        co_return std::nullopt;
    QStringList names;
    // An id the roster doesn't know adds no name, yet it still goes to the service in memberIds.
    for (const QString& id : std::as_const(memberIds))
        if (const Agent* member = agent(id))
            names.append(member->name);
    const QString joined = names.join(QStringLiteral(", "));
    const QString name = Graphemes::prefix(joined, groupNameLimit).toString();
    QString groupId;
    try {
        auto call = backend->createGroup(name, memberIds);
        groupId = co_await std::move(call);
    } catch (...) {
        if (self)
            setProblem(L10n::string("Couldn't start the group: %1")
                           .arg(AppStorePrivate::errorText(std::current_exception())));
        co_return std::nullopt;
    }
    // The group exists by now, so its id is returned even when the store is gone; only the roster
    // read is skipped.
    if (!self)
        co_return groupId;
    auto roster = refreshRoster();
    co_await std::move(roster);
    co_return groupId;
}

// No backend and a failed call look the same to the caller: an empty result, with no problem set.
QCoro::Task<std::optional<JSON>> AppStore::readHostSettings()
{
    const std::shared_ptr<AgentBackend> backend = d->backend;
    if (!backend)
        co_return std::nullopt;
    try {
        auto call = backend->rpc(QStringLiteral("getHostSettings"), JSON(JSON::Object()));
        JSON answer = co_await std::move(call);
        co_return answer;
    } catch (...) {
    }
    co_return std::nullopt;
}

// Unlike the silent reads around it, this throws, both without a backend and when the call fails,
// so the caller must catch. Text of nothing but spaces comes back empty.
QCoro::Task<QString> AppStore::transcribe(QByteArray audio, QString mimeType)
{
    const std::shared_ptr<AgentBackend> backend = d->backend;
    if (!backend)
        throw PelmarAPIError(L10n::string("Voice transcription source is unavailable."), 0);
    auto call = backend->transcribeAudio(audio, mimeType);
    const QString text = co_await std::move(call);
    co_return text.trimmed();
}

QCoro::Task<std::optional<JSON>> AppStore::fetchQuota()
{
    const std::shared_ptr<AgentBackend> backend = d->backend;
    if (!backend)
        co_return std::nullopt;
    try {
        auto call = backend->callAPI(QStringLiteral("user/quota"), std::nullopt, std::nullopt);
        JSON answer = co_await std::move(call);
        co_return answer;
    } catch (...) {
    }
    co_return std::nullopt;
}

bool AppStore::canCall() const
{
    return d->backend && d->backend->call();
}

// Does nothing, and reports nothing, when there is no engine; canCall tests the same condition
// beforehand.
void AppStore::startCall(const Agent& agent)
{
    if (const std::shared_ptr<CallEngine> engine = d->backend ? d->backend->call() : nullptr)
        engine->start(agent.id, agent.name, agent.colour.value_or(QString()));
}

// The store keeps no mute state of its own, so a request made without an engine is lost.
void AppStore::setCallMuted(bool muted)
{
    if (const std::shared_ptr<CallEngine> engine = d->backend ? d->backend->call() : nullptr)
        engine->setMuted(muted);
}

void AppStore::hangUp()
{
    if (const std::shared_ptr<CallEngine> engine = d->backend ? d->backend->call() : nullptr)
        engine->hangUp();
}

void AppStore::dismissCall()
{
    if (const std::shared_ptr<CallEngine> engine = d->backend ? d->backend->call() : nullptr)
        engine->dismiss();
}

} // namespace pelmar
