// Creating agents and group chats, with the views' failure wording and in
// plain forms; kick-starting and deleting agents; saving the account name.

#include "core/agents/PlainWords.h"
#include "core/backend/AgentBackend.h"
#include "core/common/L10n.h"
#include "core/gateway/GatewayError.h"
#include "core/onboarding/OnboardingStep.h"
#include "core/store/AppStorePrivate.h"
#include "core/store/NewChatNames.h"
#include "core/wire/JSONRead.h"

#include <QUuid>

namespace pelmar {

namespace {

// A new nonce per creation, so the service can tell a retry from a new
// agent. The "mac-" prefix is what the service expects of desktop clients.
QString creationNonce()
{
    // Without braces a UUID is 36 characters long, which makes the nonce 40 with its prefix.
    return QStringLiteral("mac-") + QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
}

// "agent"."id", a non-empty string.
std::optional<QString> agentIdOf(const JSON& answer)
{
    if (const JSON* agent = JSONRead::object(answer, u"agent"))
        return JSONRead::text(*agent, u"id");
    return std::nullopt;
}

// "agent"."id", else the answer's own "id".
std::optional<QString> newIdOf(const JSON& answer)
{
    // An answer of {"agent":{"id":"a1"}} gives a1 here and in agentIdOf, while {"id":"g7"} gives
    // g7 only here.
    if (auto id = agentIdOf(answer))
        return id;
    return JSONRead::text(answer, u"id");
}

// Rethrows the stored exception to find its type, so `error` must not be null. Handlers are tried
// from top to bottom, which puts a gateway error's own message first. Something that is not a
// known exception type gives an empty string.
QString errorText(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const GatewayError& e) {
        return e.message();
    } catch (const Error& e) {
        return e.description();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
    }
    return {};
}

} // namespace

// --- The views' creation ----------------------------------------------------------------

AgentEditing::CreateFailure AgentEditing::createFailure(const std::exception_ptr& error)
{
    // A CreateFailure that is already worded passes through unchanged, so calling this on its own
    // result does no harm.
    try {
        std::rethrow_exception(error);
    } catch (const CreateFailure& failure) {
        return failure;
    } catch (...) {
    }
    const QString text = errorText(error);
    // The limit is recognised by a marker inside the error text, so this test has to see the raw
    // text before PlainWords turns it into wording for the user.
    if (text.contains(QStringView(NewChat::limitMarker)))
        return CreateFailure::limit();
    return CreateFailure::other(
        PlainWords::orFallback(text, L10n::string("Couldn’t create the agent. Try again in a little while.")));
}

namespace {

// Sends one creation call and gives the new id once the roster has been read
// again, so the caller finds the new agent or group there. Any failure comes
// out as the views' `CreateFailure`.
QCoro::Task<QString> createThenReadRoster(QPointer<AppStore> store, std::shared_ptr<AgentBackend> backend,
                                          QString method, JSON params,
                                          std::optional<QString> (*idOf)(const JSON&), QString missing)
{
    // Holds the exception so that it can be converted once the handler has ended.
    std::exception_ptr failure;
    try {
        auto call = backend->rpc(method, params);
        const JSON answer = co_await std::move(call);
        const std::optional<QString> id = idOf(answer);
        // Thrown inside the try on purpose: the handler below catches it, and createFailure hands
        // it back with the text of `missing`.
        if (!id)
            throw AppStore::CreateFailure::other(missing);
        // The agent or group exists by now, so a store that has gone away only skips the roster
        // read; the id is still returned.
        if (store) {
            auto roster = store->refreshRoster();
            co_await std::move(roster);
        }
        co_return *id;
    } catch (...) {
        failure = std::current_exception();
    }
    throw AppStore::createFailure(failure);
}

} // namespace

// Accepts only an id inside "agent", because it passes agentIdOf. Failures, including the missing
// connection, are thrown as CreateFailure and reach the caller when it awaits the task.
QCoro::Task<QString> AppStore::createAgent(QString name, bool isKickstartRequested, bool isIntroductionSuppressed)
{
    // The local copy keeps the backend alive across the awaits, even if a reset drops the store's
    // own pointer meanwhile.
    const std::shared_ptr<AgentBackend> backend = d->backend;
    if (!backend)
        throw CreateFailure::other(L10n::string("Not connected"));
    // The nonce is made here, once per call, so calling createAgent twice asks for two agents even
    // with the same name.
    JSON params = JSON::object({
        {QStringLiteral("name"), NewChat::cleanName(name)},
        {QStringLiteral("description"), QString()},
        {QStringLiteral("origin"), QStringLiteral("user")},
        {QStringLiteral("isKickstartRequested"), isKickstartRequested},
        {QStringLiteral("isIntroductionSuppressed"), isIntroductionSuppressed},
        {QStringLiteral("clientNonce"), creationNonce()},
    });
    auto create = createThenReadRoster(QPointer<AppStore>(this), backend, QStringLiteral("createAgent"),
                                       std::move(params), agentIdOf, QStringLiteral("No agent in the answer"));
    co_return co_await std::move(create);
}

// Unlike createAgent it sends no nonce, and it takes the id from "agent" or from the top level of
// the answer.
QCoro::Task<QString> AppStore::createGroup(QString name, QStringList memberIds)
{
    const std::shared_ptr<AgentBackend> backend = d->backend;
    if (!backend)
        throw CreateFailure::other(L10n::string("Not connected"));
    JSON params = JSON::object({
        {QStringLiteral("name"), NewChat::cleanName(name)},
        {QStringLiteral("description"), QString()},
        {QStringLiteral("memberAgentIds"), JSON::fromStrings(memberIds)},
    });
    auto create = createThenReadRoster(QPointer<AppStore>(this), backend, QStringLiteral("createGroup"),
                                       std::move(params), newIdOf, QStringLiteral("No group in the answer"));
    co_return co_await std::move(create);
}

// --- The plain forms --------------------------------------------------------------------

QCoro::Task<QString> AppStore::createAgentDirect(QString name, QString description,
                                                 std::optional<bool> isKickstartRequested,
                                                 bool isIntroductionSuppressed)
{
    // Needed after the awaits, where `this` may no longer exist.
    QPointer<AppStore> self(this);
    const std::shared_ptr<AgentBackend> backend = d->backend;
    // The plain forms report a GatewayError instead of a CreateFailure, and an error from the call
    // itself reaches the caller unconverted.
    if (!backend)
        throw GatewayError(L10n::string("Can't reach your computer right now. Check your connection and try again."),
                           false);
    // The name goes out exactly as given; the views' form passes it through NewChat::cleanName
    // first.
    JSON::Object params{{QStringLiteral("name"), name},
                        {QStringLiteral("description"), description},
                        {QStringLiteral("origin"), QStringLiteral("user")}};
    // Three cases: unset leaves the key out, while true and false are both sent. The introduction
    // flag below has two, since false is sent as no key at all.
    if (isKickstartRequested)
        params.insert(QStringLiteral("isKickstartRequested"), *isKickstartRequested);
    if (isIntroductionSuppressed)
        params.insert(QStringLiteral("isIntroductionSuppressed"), true);
    auto call = backend->rpc(QStringLiteral("createAgent"), JSON(std::move(params)));
    const JSON answer = co_await std::move(call);
    const std::optional<QString> id = newIdOf(answer);
    if (!id)
        throw GatewayError(QStringLiteral("gateway createAgent failed: no agent in the answer"), true, std::nullopt,
                           QStringLiteral("createAgent"));
    // refreshRoster is a member call, so it runs only while the store lives. The id is returned in
    // either case.
    if (self) {
        auto roster = refreshRoster();
        co_await std::move(roster);
    }
    co_return *id;
}

// The same steps as createAgentDirect with fixed parameters: the description is empty and the
// members go as a list of ids.
QCoro::Task<QString> AppStore::createGroupDirect(QString name, QStringList memberIds)
{
    QPointer<AppStore> self(this);
    const std::shared_ptr<AgentBackend> backend = d->backend;
    if (!backend)
        throw GatewayError(L10n::string("Can't reach your computer right now. Check your connection and try again."),
                           false);
    const JSON params = JSON::object({{QStringLiteral("name"), name},
                                      {QStringLiteral("description"), QString()},
                                      {QStringLiteral("memberAgentIds"), JSON::fromStrings(memberIds)}});
    auto call = backend->rpc(QStringLiteral("createGroup"), params);
    const JSON answer = co_await std::move(call);
    const std::optional<QString> id = newIdOf(answer);
    // A call that succeeds but carries no id counts as a failure, so a caller never receives an
    // empty id from here.
    if (!id)
        throw GatewayError(QStringLiteral("gateway createGroup failed: no group in the answer"), true, std::nullopt,
                           QStringLiteral("createGroup"));
    if (self) {
        auto roster = refreshRoster();
        co_await std::move(roster);
    }
    co_return *id;
}

// Best effort: without a backend nothing is sent, and an error from the call is swallowed. The
// task ends normally in every case, so a caller cannot learn from it whether the kick-start
// worked.
QCoro::Task<> AppStore::kickstartAgent(QString agentId)
{
    const std::shared_ptr<AgentBackend> backend = d->backend;
    if (!backend)
        co_return;
    try {
        auto call = backend->rpc(QStringLiteral("kickstartAgent"), JSON::object({{QStringLiteral("id"), agentId}}));
        co_await std::move(call);
    } catch (...) {
    }
}

QCoro::Task<> AppStore::deleteAgentsDirect(QStringList ids)
{
    QPointer<AppStore> self(this);
    const std::shared_ptr<AgentBackend> backend = d->backend;
    if (!backend)
        co_return;
    // An error thrown by this call leaves the coroutine at the await, so the agents stay in the
    // store unless the service accepted the deletion.
    auto call = backend->rpc(QStringLiteral("deleteAgents"), JSON::object({{QStringLiteral("ids"), JSON::fromStrings(ids)}}));
    co_await std::move(call);
    if (self)
        forgetAgents(ids);
}

// Gives false for a name that is empty after cleaning, for a missing backend and for a failed
// call. True means the service took the name, even if the store was gone by then.
QCoro::Task<bool> AppStore::trySaveUserName(QString name)
{
    QPointer<AppStore> self(this);
    const QString cleaned = Onboarding::cleanName(name);
    const std::shared_ptr<AgentBackend> backend = d->backend;
    if (cleaned.isEmpty() || !backend)
        co_return false;
    try {
        auto call = backend->callAPI(QStringLiteral("user/name"), QStringLiteral("POST"),
                                     JSON::object({{QStringLiteral("name"), cleaned}}));
        co_await std::move(call);
    } catch (...) {
        co_return false;
    }
    // The account is read after the await because it may have changed or been cleared during the
    // call. A copy is renamed and handed to setAccount, so the change passes through the one
    // setter.
    if (self && d->account) {
        Account renamed = *d->account;
        renamed.name = cleaned;
        setAccount(renamed);
    }
    co_return true;
}

} // namespace pelmar
