// The plugin setup agent: its identity, how an existing one is found, and
// the start that creates it, waits for the roster and sends it its
// instructions.
#include "core/plugins/PluginCalls.h"

#include "core/agents/Agent.h"
#include "core/agents/PlainWords.h"
#include "core/backend/AgentBackend.h"
#include "core/common/L10n.h"
#include "core/gateway/GatewayError.h"
#include "core/plugins/SetupAgentStore.h"
#include "core/wire/JSONRead.h"

#include <QStringList>

namespace pelmar {

namespace {

// A failure in plain words, never empty: a blank description would leave
// the notice ending on a dangling colon.
QString plainReason(const std::exception_ptr& failure)
{
    // Stays empty when neither typed handler matches, which leads to the fallback text below.
    // `failure` must hold an exception, since std::rethrow_exception may not be given a null
    // pointer; startSetupAgent checks that before it calls.
    QString description;
    try {
        std::rethrow_exception(failure);
    } catch (const Error& error) {
        description = error.description();
    } catch (const std::exception& error) {
        description = QString::fromUtf8(error.what());
    } catch (...) {
    }
    const QString plain = PlainWords::orFallback(description, PlainWords::serviceUnavailable());
    return plain.isEmpty() ? PlainWords::serviceUnavailable() : plain;
}

// Takes the backend by value so the coroutine frame keeps it alive while the call is pending.
// Failures are thrown to the awaiting caller; startSetupAgent turns them into plain words.
QCoro::Task<QString> createAgent(std::shared_ptr<AgentBackend> backend)
{
    // The purpose sent here is the mark findSetupAgent later looks for in the roster.
    const JSON params = JSON::object({{QStringLiteral("name"), PluginCalls::setupAgentName()},
                                      {QStringLiteral("description"), PluginCalls::setupAgentDescription()},
                                      {QStringLiteral("purpose"), PluginCalls::setupAgentPurpose()},
                                      {QStringLiteral("isIntroductionSuppressed"), true}});
    auto task = backend->rpc(QStringLiteral("createAgent"), params);
    const JSON answer = co_await std::move(task);
    // Two answer shapes are accepted: an "agent" object with an id, or an id at the top level. An
    // "agent" without a usable id falls through to the second, and an answer with neither is an
    // error.
    if (const JSON* agent = answer.find(u"agent")) {
        if (std::optional<QString> id = JSONRead::text(*agent, u"id"))
            co_return *id;
    }
    if (std::optional<QString> id = JSONRead::text(answer, u"id"))
        co_return *id;
    throw GatewayError(QStringLiteral("gateway createAgent failed: no agent in the answer"), true, std::nullopt,
                       QStringLiteral("createAgent"));
}

// Owns its copies of the backend and the id, so the caller's variables may go away while the send
// is suspended.
QCoro::Task<> sendPrompt(std::shared_ptr<AgentBackend> backend, QString agentId)
{
    auto task = backend->sendPlainPrompt(std::move(agentId), PluginCalls::setupAgentPrompt(), {}, std::nullopt);
    co_await std::move(task);
}

} // namespace

const QString& PluginCalls::setupAgentName()
{
    static const QString name = QStringLiteral("Plugin Setup");
    return name;
}

const QString& PluginCalls::setupAgentDescription()
{
    static const QString description =
        QStringLiteral("Sets up git credentials on Pelmar's computer so installed plugins can be fetched.");
    return description;
}

const QString& PluginCalls::setupAgentPurpose()
{
    // Both the creation and the lookup use this value. Changing it would stop findSetupAgent from
    // recognising agents created with the old one.
    static const QString purpose = QStringLiteral("plugin-auth");
    return purpose;
}

const QString& PluginCalls::setupAgentPrompt()
{
    // The pieces are joined by single spaces into one paragraph, so none should begin or end with
    // a space. The text is built on the first call and kept.
    static const QString prompt = QStringList{
        QStringLiteral("Some of my installed plugins can't be fetched."),
        QString::fromUtf8("Their content lives in a private git repository, and your computer — the machine Shell "
                          "and Read act on, not mine — has no credentials to read it."),
        QStringLiteral("Set that up on your computer: run `gh auth login` there, then `gh auth setup-git` so git "
                       "itself uses the credential."),
        QStringLiteral("When a step needs me (a device code, a password, 2FA, an OAuth approval), hand your "
                       "computer over with request_box_help instead of guessing."),
        QStringLiteral("Then verify with a read-only `git ls-remote` against one of those plugin repositories and "
                       "tell me whether it worked. Don't change my repositories or any other credentials."),
    }.join(u' ');
    return prompt;
}

std::optional<Agent> PluginCalls::findSetupAgent(const QList<Agent>& roster)
{
    // Matches by purpose, not by name, so a renamed agent is still found. With several matches the
    // first in roster order wins.
    for (const Agent& agent : roster) {
        if (agent.purpose == setupAgentPurpose())
            return agent;
    }
    return std::nullopt;
}

QCoro::Task<QString> PluginCalls::createSetupAgent() const
{
    return createAgent(m_backend);
}

QCoro::Task<> PluginCalls::sendSetupPrompt(QString agentId) const
{
    return sendPrompt(m_backend, std::move(agentId));
}

// Runs three steps in order: create, refresh the roster, send the prompt. Failures come back in
// the result: no id with a reason when nothing was created, an id with a reason when only the
// sending failed, an id alone on success. The store is held by reference and must outlive the
// coroutine.
QCoro::Task<PluginCalls::SetupStart> PluginCalls::startSetupAgent(SetupAgentStore& store)
{
    // Taken once and held, so creation and prompt go to the same backend even if the store's
    // changes during a wait.
    const std::shared_ptr<AgentBackend> backend = store.backend();
    if (!backend)
        co_return SetupStart{std::nullopt, L10n::string("Sign in to Pelmar first.")};

    QString agentId;
    std::exception_ptr failure;
    try {
        auto create = createAgent(backend);
        agentId = co_await std::move(create);
    } catch (...) {
        // The pointer keeps the exception alive after the handler ends, so it can be worded below.
        failure = std::current_exception();
    }
    if (failure)
        co_return SetupStart{std::nullopt, plainReason(failure)};

    // The roster holds the new agent before it is sent anything, so its chat
    // is there when the answer comes in.
    try {
        auto refresh = store.refreshRoster();
        co_await std::move(refresh);
    } catch (...) {
        // A failed read is the store's to show; the instructions still go.
    }

    try {
        // Passes a copy of the id, because both results below still need it. `failure` is null at
        // this point, as a failed creation has already returned.
        auto send = sendPrompt(backend, agentId);
        co_await std::move(send);
    } catch (...) {
        failure = std::current_exception();
    }
    // The agent exists although its instructions did not go out, so the id is returned together
    // with the reason.
    if (failure)
        co_return SetupStart{agentId, plainReason(failure)};
    co_return SetupStart{agentId, std::nullopt};
}

} // namespace pelmar
