/*
 * Makes the plugin and skill calls to the backend and decodes their answers. Requests take one of
 * two routes: named actions with positional arguments go through the "desktopMcp" method, and the
 * skill and sync calls are methods of their own with a parameter object. Both end in `callRPC`,
 * and `readAction` and `readMethod` apply a reading function to the answer once it is there. The
 * member functions just build parameters and hand a copy of the backend pointer to these
 * coroutines. Errors of a call reach whoever awaits the task, except in `deletePluginWorkflows`,
 * which swallows them.
 */
#include "core/plugins/PluginCalls.h"

#include "core/backend/AgentBackend.h"
#include "core/common/AppLanguage.h"
#include "core/wire/JSONRead.h"
#include "core/wire/TransportPolicy.h"

#include <QSet>

namespace pelmar {

namespace {

using Backend = std::shared_ptr<AgentBackend>;

// Every element of an array answer that `decode` accepts; any other answer
// gives none.
template <typename T>
std::optional<QList<T>> decodedArray(const JSON& answer)
{
    const JSON::Array* array = answer.arrayPtr();
    // None means that the answer was no list at all. An array whose elements are all refused gives
    // an empty list, and one bad element among three leaves the other two.
    if (!array)
        return std::nullopt;
    QList<T> list;
    list.reserve(array->size());
    for (const JSON& element : *array) {
        if (std::optional<T> decoded = T::decode(element))
            list.append(std::move(*decoded));
    }
    return list;
}

// For callers that need not tell an unusable answer from an empty list: both come out empty.
template <typename T>
QList<T> decodedList(const JSON& answer)
{
    return decodedArray<T>(answer).value_or(QList<T>());
}

// No values give an empty object, so the "values" parameter is present in every request that
// carries it.
JSON valuesObject(const PluginCalls::Values& values)
{
    JSON::Object object;
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        object.insert(it.key(), JSON(it.value()));
    return JSON(std::move(object));
}

// The calls below keep their own reference to the backend in their frames,
// so they outlive the `PluginCalls` that started them.
QCoro::Task<JSON> callRPC(Backend backend, QString method, JSON params)
{
    auto task = backend->rpc(std::move(method), std::move(params));
    JSON answer = co_await std::move(task);
    co_return answer;
}

// The arguments are positional, so their order is part of each action's contract. Removing server
// "s1" sends {"action": "removeServer", "args": ["s1"]}; an action without arguments sends an
// empty array.
QCoro::Task<JSON> callDesktopMcp(Backend backend, QString action, QList<JSON> args)
{
    JSON params = JSON::object({{QStringLiteral("action"), JSON(std::move(action))},
                                {QStringLiteral("args"), JSON(JSON::Array(std::move(args)))}});
    auto task = callRPC(std::move(backend), QStringLiteral("desktopMcp"), std::move(params));
    JSON answer = co_await std::move(task);
    co_return answer;
}

// `Result` has to be named at the call, since it cannot be deduced from `read`. The reading
// function is taken by value and lives in the frame until the answer comes; when the call fails it
// does not run.
template <typename Result, typename Read>
QCoro::Task<Result> readAction(Backend backend, QString action, QList<JSON> args, Read read)
{
    auto task = callDesktopMcp(std::move(backend), std::move(action), std::move(args));
    const JSON answer = co_await std::move(task);
    co_return read(answer);
}

// The counterpart of `readAction` for methods that take a parameter object instead of an action
// and its arguments.
template <typename Result, typename Read>
QCoro::Task<Result> readMethod(Backend backend, QString method, JSON params, Read read)
{
    auto task = callRPC(std::move(backend), std::move(method), std::move(params));
    const JSON answer = co_await std::move(task);
    co_return read(answer);
}

// Drops the answer but not the outcome: an error of the call still reaches the awaiting caller.
QCoro::Task<> dropAnswer(QCoro::Task<JSON> call)
{
    co_await std::move(call);
}

// Deletes one skill at a time, each call finished before the next starts. The caller learns when
// all have been tried, not which of them failed. An empty list finishes without a call.
QCoro::Task<> deleteEach(Backend backend, QList<AgentSkill> skills, QString agentId)
{
    for (const AgentSkill& skill : skills) {
        try {
            auto task = callRPC(backend, QStringLiteral("deleteAgentWorkflow"),
                                JSON::object({{QStringLiteral("id"), agentId},
                                              {QStringLiteral("workflowId"), skill.id}}));
            co_await std::move(task);
        } catch (...) {
            // One failed deletion must not keep the others from being made.
        }
    }
}

} // namespace

bool PluginCalls::Removal::isSettled() const
{
    // A refusal for the reason "team-server" is settled although `removed` is false; with another
    // reason, or none, it is not.
    return removed || reason == u"team-server";
}

PluginCalls::Removal PluginCalls::Removal::decode(const JSON& answer)
{
    Removal removal;
    const JSON* removed = answer.find(u"removed");
    // `boolValue` gives an optional, so a missing, non-boolean or false value all compare unequal
    // to true and count as not removed.
    removal.removed = removed && removed->boolValue() == true;
    removal.reason = JSONRead::optString(answer, u"reason");
    // An answer may bring the server list along under "state"; without it `servers` keeps its
    // initial value.
    if (const JSON* state = answer.find(u"state"))
        removal.servers = decodeServers(*state);
    return removal;
}

// The backend must not be null: `callRPC` uses it without checking.
PluginCalls::PluginCalls(std::shared_ptr<AgentBackend> backend) : m_backend(std::move(backend)) {}

// Hands back the raw answer, for actions whose result the caller reads itself.
QCoro::Task<JSON> PluginCalls::desktopMcp(QString action, QList<JSON> args) const
{
    return callDesktopMcp(m_backend, std::move(action), std::move(args));
}

QCoro::Task<QList<PluginEntry>> PluginCalls::getCatalog() const
{
    // The catalogue is asked for in the app's current language.
    const JSON language = JSON::object({{QStringLiteral("language"), AppLanguage::currentCode()}});
    return readAction<QList<PluginEntry>>(m_backend, QStringLiteral("getCatalog"), {language}, [](const JSON& answer) {
        // The entries come either as a bare array or under "plugins"; any other shape gives an
        // empty catalogue.
        if (answer.arrayPtr())
            return decodedList<PluginEntry>(answer);
        const JSON* plugins = answer.find(u"plugins");
        return plugins ? decodedList<PluginEntry>(*plugins) : QList<PluginEntry>();
    });
}

QCoro::Task<QList<EffectivePlugin>> PluginCalls::listEffectivePlugins() const
{
    // An unusable answer looks the same here as an account without plugins, unlike in
    // `listServers`.
    return readAction<QList<EffectivePlugin>>(m_backend, QStringLiteral("listEffectivePlugins"), {},
                                              &decodedList<EffectivePlugin>);
}

QCoro::Task<std::optional<QList<PluginServer>>> PluginCalls::listServers() const
{
    // The optional is kept so that the caller can tell "no servers" from an answer that held no
    // server list.
    return readAction<std::optional<QList<PluginServer>>>(m_backend, QStringLiteral("listServers"), {},
                                                          &decodeServers);
}

QCoro::Task<QList<PluginTool>> PluginCalls::listServerTools(QString serverId) const
{
    return readAction<QList<PluginTool>>(m_backend, QStringLiteral("listServerTools"), {JSON(std::move(serverId))},
                                         &decodedList<PluginTool>);
}

QCoro::Task<QList<PluginTool>> PluginCalls::toggleMcpToolDisabled(QString toolName, QString serverId) const
{
    // The request carries no wanted state, just the tool and its server. The answer is read as a
    // list of tools.
    const JSON args = JSON::object({{QStringLiteral("serverId"), std::move(serverId)},
                                    {QStringLiteral("toolName"), std::move(toolName)}});
    return readAction<QList<PluginTool>>(m_backend, QStringLiteral("toggleMcpToolDisabled"), {args},
                                         &decodedList<PluginTool>);
}

QCoro::Task<std::optional<QString>> PluginCalls::resolvePluginLogo(QString iconUrl) const
{
    return readAction<std::optional<QString>>(
        m_backend, QStringLiteral("resolvePluginLogo"), {JSON(std::move(iconUrl))},
        [](const JSON& answer) -> std::optional<QString> {
            // The logo comes as a plain string or as the "src" of an object.
            if (const QString* source = answer.stringPtr())
                return *source;
            return JSONRead::optString(answer, u"src");
        });
}

QCoro::Task<std::optional<QList<PluginServer>>> PluginCalls::installEntry(QString entryId, Values values,
                                                                          bool hasTeamConfiguredVariables) const
{
    JSON args = JSON::object({{QStringLiteral("entryId"), std::move(entryId)},
                              {QStringLiteral("values"), valuesObject(values)}});
    // The flag is sent when true and left out otherwise. `setting` returns the changed object, so
    // its result must be assigned back.
    if (hasTeamConfiguredVariables)
        args = args.setting(QStringLiteral("hasTeamConfiguredVariables"), true);
    return readAction<std::optional<QList<PluginServer>>>(m_backend, QStringLiteral("installEntry"), {args},
                                                          &decodeServers);
}

QCoro::Task<std::optional<QString>> PluginCalls::vendorServerIdForPlugin(QString pluginId) const
{
    // An empty string in the answer counts as no server id.
    return readAction<std::optional<QString>>(m_backend, QStringLiteral("vendorServerIdForPlugin"),
                                              {JSON(std::move(pluginId))},
                                              [](const JSON& answer) { return answer.nonEmptyString(); });
}

QCoro::Task<JSON> PluginCalls::authenticateServer(QString serverId, QString accountKey) const
{
    // The server id goes first and the account key second. The answer is returned undecoded.
    return callDesktopMcp(m_backend, QStringLiteral("authenticateServer"),
                          {JSON(std::move(serverId)), JSON(std::move(accountKey))});
}

QCoro::Task<> PluginCalls::updatePluginInstall(QString pluginId, Values values) const
{
    const JSON args = JSON::object({{QStringLiteral("pluginId"), std::move(pluginId)},
                                    {QStringLiteral("values"), valuesObject(values)}});
    // Nothing of the answer is passed on, so a caller that needs the new state has to ask for it.
    return dropAnswer(callDesktopMcp(m_backend, QStringLiteral("updatePluginInstall"), {args}));
}

QCoro::Task<PluginCalls::Removal> PluginCalls::removeServer(QString serverId) const
{
    // A refused removal arrives as a normal result, not as an error: callers have to look at the
    // `Removal`, for instance through `isSettled`.
    return readAction<Removal>(m_backend, QStringLiteral("removeServer"), {JSON(std::move(serverId))},
                               &Removal::decode);
}

QCoro::Task<PluginCalls::Removal> PluginCalls::uninstallPlugin(QString pluginId) const
{
    return readAction<Removal>(m_backend, QStringLiteral("uninstallPlugin"), {JSON(std::move(pluginId))},
                               &Removal::decode);
}

QCoro::Task<QList<AgentSkill>> PluginCalls::getAgentWorkflows(QString agentId) const
{
    // In the skill calls "id" is the agent's id; the skill's own id travels as "workflowId".
    return readMethod<QList<AgentSkill>>(m_backend, QStringLiteral("getAgentWorkflows"),
                                         JSON::object({{QStringLiteral("id"), std::move(agentId)}}),
                                         &decodedList<AgentSkill>);
}

QCoro::Task<QStringList> PluginCalls::getPluginSyncStatus() const
{
    return readMethod<QStringList>(m_backend, QStringLiteral("getPluginSyncStatus"), JSON(JSON::Object()),
                                   [](const JSON& answer) {
                                       QStringList names;
                                       const JSON* blocked = answer.find(u"authBlocked");
                                       const JSON::Array* array = blocked ? blocked->arrayPtr() : nullptr;
                                       if (!array)
                                           return names;
                                       // An entry without a readable "pluginName" still takes its
                                       // place, so the list is as long as the number of blocked
                                       // plugins.
                                       for (const JSON& element : *array)
                                           names.append(JSONRead::stringOr(element, u"pluginName"));
                                       return names;
                                   });
}

QCoro::Task<qint64> PluginCalls::syncPluginSkills(std::optional<QString> pluginId) const
{
    // The request names no plugin: `pluginId` serves to count matching entries in the answer. For
    // "a", an answer with the plugin ids "a", "b", "a" gives 2. Without a plugin id the call is
    // still made and the result is 0, so 0 does not mean that nothing was synced.
    return readMethod<qint64>(m_backend, QStringLiteral("syncPluginSkills"), JSON(JSON::Object()),
                              [pluginId = std::move(pluginId)](const JSON& answer) -> qint64 {
                                  if (!pluginId)
                                      return 0;
                                  const JSON::Array* array = answer.arrayPtr();
                                  if (!array)
                                      return 0;
                                  return std::count_if(array->begin(), array->end(), [&](const JSON& element) {
                                      const JSON::Object* object = element.objectPtr();
                                      const QString* id = JSONRead::string(element, u"pluginId");
                                      return object && !object->isEmpty() && id && *id == *pluginId;
                                  });
                              });
}

QCoro::Task<QList<AgentSkill>> PluginCalls::setAgentWorkflowEnabled(AgentSkill skill, bool isEnabled,
                                                                    QString agentId) const
{
    // An answer that is no array gives an empty list here, whereas `updateAgentWorkflow` and
    // `deleteAgentWorkflow` answer none for it.
    return readMethod<QList<AgentSkill>>(m_backend, QStringLiteral("setAgentWorkflowEnabled"),
                                         JSON::object({{QStringLiteral("id"), std::move(agentId)},
                                                       {QStringLiteral("workflowId"), skill.id},
                                                       {QStringLiteral("isEnabled"), isEnabled}}),
                                         &decodedList<AgentSkill>);
}

QCoro::Task<std::optional<QList<AgentSkill>>> PluginCalls::updateAgentWorkflow(AgentSkill skill, QString name,
                                                                               QString description, QString body,
                                                                               QString agentId) const
{
    // This is no coroutine, so the spec is built from the parameters before the function returns,
    // and the task holds no reference to them.
    return readMethod<std::optional<QList<AgentSkill>>>(
        m_backend, QStringLiteral("updateAgentWorkflow"),
        JSON::object({{QStringLiteral("id"), std::move(agentId)},
                      {QStringLiteral("workflowId"), skill.id},
                      {QStringLiteral("spec"), workflowSpec(skill, name, description, body)}}),
        &decodedArray<AgentSkill>);
}

QCoro::Task<std::optional<QList<AgentSkill>>> PluginCalls::deleteAgentWorkflow(QString workflowId,
                                                                               QString agentId) const
{
    // None means that the answer brought no list, so the caller should not take it as the agent
    // having no skills left.
    return readMethod<std::optional<QList<AgentSkill>>>(
        m_backend, QStringLiteral("deleteAgentWorkflow"),
        JSON::object({{QStringLiteral("id"), std::move(agentId)}, {QStringLiteral("workflowId"), std::move(workflowId)}}),
        &decodedArray<AgentSkill>);
}

QCoro::Task<> PluginCalls::deletePluginWorkflows(PluginEntry entry, QList<AgentSkill> skills,
                                                 std::optional<QString> agentId) const
{
    // Without an agent there is nothing to delete from; the empty list gives a task that ends
    // without a call, so callers can await it either way.
    if (!agentId)
        return deleteEach(m_backend, {}, {});
    return deleteEach(m_backend, pluginWorkflows(entry, skills), *agentId);
}

std::optional<QList<PluginServer>> PluginCalls::decodeServers(const JSON& answer)
{
    // A server list comes bare or under "servers". {"servers": []} gives an empty list, while {}
    // or an object without that key gives none.
    if (answer.arrayPtr())
        return decodedArray<PluginServer>(answer);
    const JSON::Object* object = answer.objectPtr();
    if (!object || object->isEmpty())
        return std::nullopt;
    const JSON* servers = object->find(u"servers");
    return servers ? decodedArray<PluginServer>(*servers) : std::nullopt;
}

JSON PluginCalls::workflowSpec(const AgentSkill& skill, const QString& name, const QString& description,
                               const QString& body)
{
    // The name and description lose their outer blanks, but the body goes out exactly as given.
    JSON::Object spec{{QStringLiteral("name"), name.trimmed()},
                      {QStringLiteral("description"), description.trimmed()},
                      {QStringLiteral("body"), body}};
    // The trigger and source are taken over from the skill, since the edit does not supply them. A
    // trigger that was received as null is sent as null; an absent one is left out.
    // `pluginWorkflows` matches on "sourceRef", so a skill that lost it would no longer be found
    // there.
    if (skill.trigger)
        spec.insert(QStringLiteral("trigger"), *skill.trigger);
    if (skill.sourceRef)
        spec.insert(QStringLiteral("sourceRef"), *skill.sourceRef);
    return JSON(std::move(spec));
}

QList<AgentSkill> PluginCalls::pluginWorkflows(const PluginEntry& entry, const QList<AgentSkill>& skills)
{
    // An agent's skill belongs to the entry when its `sourceRef` equals, character for character,
    // the `sourceUrl` of one of the entry's skills. The skill's `pluginId` plays no part.
    QSet<QString> sources;
    if (entry.skills) {
        for (const PluginEntry::Skill& skill : *entry.skills) {
            if (skill.sourceUrl)
                sources.insert(*skill.sourceUrl);
        }
    }
    QList<AgentSkill> matching;
    // An entry that lists no source addresses matches nothing, so `deletePluginWorkflows` deletes
    // nothing for it.
    if (sources.isEmpty())
        return matching;
    for (const AgentSkill& skill : skills) {
        // Skills without a source are passed over, and the matches keep the order of `skills`.
        if (skill.sourceRef && sources.contains(*skill.sourceRef))
            matching.append(skill);
    }
    return matching;
}

std::optional<QUrl> PluginCalls::authorizationUrl(const JSON& answer)
{
    const std::optional<QString> text = JSONRead::text(answer, u"authorizationUrl");
    if (!text)
        return std::nullopt;
    // Strict mode stops QUrl from repairing malformed text into some other address. The result
    // must then pass the transport policy; a missing address and a refused one both come back as
    // none.
    const QUrl url(*text, QUrl::StrictMode);
    if (!TransportPolicy::mayOpenInBrowser(url))
        return std::nullopt;
    return url;
}

} // namespace pelmar
