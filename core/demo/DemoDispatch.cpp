#include "core/demo/DemoBackend.h"

#include "core/demo/DemoState.h"
#include "core/gateway/GatewayError.h"
#include "core/wire/JSONRead.h"

#include <QCryptographicHash>
#include <QHash>

#include <algorithm>

// The gateway methods the demo understands: the whole vocabulary the store
// uses, answered from the world and changing it as the service would.

namespace pelmar {

namespace {

JSON empty()
{
    return JSON(JSON::Object());
}

// --- Agent changes ---

void unreadChange(Agent& agent, const JSON& args)
{
    const std::optional<bool> unread = JSONRead::boolean(args, u"isUnread");
    agent.hasUnread = unread.value_or(false);
    if (!agent.hasUnread)
        agent.unreadCount = 0;
    else if (agent.unreadCount < 2)
        agent.unreadCount = 1;
}

void profileChange(Agent& agent, const JSON& profile)
{
    if (!profile.objectPtr())
        return;
    if (const QString* name = JSONRead::string(profile, u"name"); name && !name->isEmpty())
        agent.name = *name;
    if (const QString* title = JSONRead::string(profile, u"title"))
        agent.title = *title;
    if (const QString* description = JSONRead::string(profile, u"description"))
        agent.description = *description;
    if (auto colour = JSONRead::text(profile, u"avatarColor"))
        agent.colour = colour;
    if (auto voice = JSONRead::text(profile, u"voiceId"))
        agent.voiceId = voice;
    if (const QString* shape = JSONRead::string(profile, u"avatarShape"))
        agent.avatarShape = shape->isEmpty() ? std::nullopt : std::optional<QString>(*shape);
}

void avatarChange(Agent& agent, const QByteArray& bytes)
{
    if (bytes.isEmpty()) {
        agent.avatarDataURL.reset();
        agent.avatarVersion.reset();
        return;
    }
    const bool webp = bytes.size() >= 12 && bytes.mid(8, 4) == QByteArrayLiteral("WEBP");
    const QByteArray digest = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
    agent.avatarVersion = QString::fromLatin1(digest.left(8).toHex());
    agent.avatarDataURL = QStringLiteral("data:image/") + (webp ? QStringLiteral("webp") : QStringLiteral("png")) +
                          QStringLiteral(";base64,") + QString::fromLatin1(bytes.toBase64());
}

void membersChange(Agent& agent, const JSON& args)
{
    if (JSONRead::array(args, u"memberAgentIds"))
        agent.memberIds = JSONRead::texts(args, u"memberAgentIds");
}

QByteArray avatarBytes(const JSON& args)
{
    const QString text = JSONRead::stringOr(args, u"pngBase64");
    auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    return decoded ? *decoded : QByteArray();
}

// --- Card answers ---

JSON mark(DemoBackend& demo, const QString& agentId, const QString& entryId, const char* key, JSON value)
{
    demo.setEntryField(agentId, entryId, QString::fromLatin1(key), value);
    return empty();
}

JSON reactionToggled(const JSON& raw, const QString& emoji)
{
    JSON::Array reactions;
    if (const JSON::Array* list = JSONRead::array(raw, u"reactions"))
        reactions = *list;
    auto own = std::find_if(reactions.begin(), reactions.end(), [&](const JSON& reaction) {
        const QString* given = JSONRead::string(reaction, u"emoji");
        return given && !given->isEmpty() && *given == emoji && JSONRead::hasText(reaction, u"by", u"user");
    });
    if (own != reactions.end())
        reactions.erase(own);
    else
        reactions.append(JSON::object({{"emoji", emoji}, {"by", "user"}}));
    return raw.setting(QStringLiteral("reactions"), JSON(reactions));
}

JSON approvalResolved(const JSON& raw, const QString& status)
{
    const JSON* found = raw.find(u"message");
    const JSON message = found ? *found : empty();
    const JSON* approval = message.find(u"approval");
    JSON changed = approval ? *approval : empty();
    changed = changed.setting(QStringLiteral("status"), status);
    return raw.setting(QStringLiteral("message"), message.setting(QStringLiteral("approval"), changed));
}

JSON formFilled(const JSON& raw, const JSON& values)
{
    JSON::Object outcomes;
    if (const JSON::Object* submitted = values.objectPtr()) {
        for (const auto& member : *submitted)
            outcomes.insert(member.key, "filled");
    }
    return raw.setting(QStringLiteral("formState"), "filled").setting(QStringLiteral("formOutcomes"), outcomes);
}

// --- Routines and transcripts ---

JSON routineList(const QList<JSON>& routines)
{
    return JSON(JSON::Array(routines));
}

JSON transcriptTail(const QList<Entry>& chat, const JSON& args)
{
    qint64 limit = 30;
    if (const JSON* given = args.find(u"limit")) {
        if (auto number = given->intValue())
            limit = *number;
    }
    // A negative limit asks for nothing rather than for everything.
    const qsizetype count = qsizetype(std::clamp<qint64>(limit, 0, chat.size()));
    JSON::Array entries;
    entries.reserve(count);
    for (qsizetype i = chat.size() - count; i < chat.size(); ++i)
        entries.append(chat[i].raw);
    return JSON::object({{"entries", entries}});
}

} // namespace

struct DemoBackend::Call {
    const JSON& args;
    // "agentId", else "id", else empty.
    QString agentId;
    QString entryId;
    // The "id" argument alone.
    QString id;
};

const QHash<QString, DemoBackend::Row>& DemoBackend::dispatchTable()
{
    static const QHash<QString, Row> rows = {
        {"dismissWidget", [](DemoBackend& demo, const Call& call) { return mark(demo, call.agentId, call.entryId, "widgetDismissed", true); }},
        {"discardDraft", [](DemoBackend& demo, const Call& call) { return mark(demo, call.agentId, call.entryId, "widgetDismissed", true); }},
        {"submitSecret", [](DemoBackend& demo, const Call& call) { return mark(demo, call.agentId, call.entryId, "secretProvided", true); }},
        {"dismissUserForm",
         [](DemoBackend& demo, const Call& call) { return mark(demo, call.agentId, call.entryId, "formState", "dismissed"); }},
        {"dismissOnePasswordConnect",
         [](DemoBackend& demo, const Call& call) { return mark(demo, call.agentId, call.entryId, "connectState", "dismissed"); }},
        {"connectOnePassword",
         [](DemoBackend& demo, const Call& call) {
             if (!call.entryId.isEmpty())
                 mark(demo, call.agentId, call.entryId, "connectState", "connected");
             return JSON::object({{"ok", true}, {"vaultName", "Shared with Pelmar"}});
         }},
        {"reactToMessage",
         [](DemoBackend& demo, const Call& call) {
             const QString emoji = JSONRead::stringOr(call.args, u"emoji");
             demo.changeEntry(call.agentId, call.entryId,
                              [&](const JSON& raw) { return reactionToggled(raw, emoji); });
             return empty();
         }},
        {"resolveAutoReviewApproval",
         [](DemoBackend& demo, const Call& call) {
             const QString status =
                 JSONRead::stringOr(call.args, u"resolution") == u"denied" ? QStringLiteral("denied")
                                                                         : QStringLiteral("approved");
             demo.changeEntry(call.agentId, call.entryId,
                              [&](const JSON& raw) { return approvalResolved(raw, status); });
             return empty();
         }},
        {"submitUserForm",
         [](DemoBackend& demo, const Call& call) {
             const JSON* values = JSONRead::object(call.args, u"values");
             const JSON submitted = values ? *values : empty();
             demo.changeEntry(call.agentId, call.entryId, [&](const JSON& raw) { return formFilled(raw, submitted); });
             return empty();
         }},
        {"answerCredentialRequest",
         [](DemoBackend& demo, const Call& call) {
             const bool allow = JSONRead::flag(call.args, u"allow");
             demo.changeEntry(call.agentId, call.entryId, [&](const JSON& raw) {
                 if (!allow)
                     return raw.setting(QStringLiteral("credentialState"), "declined");
                 return raw.setting(QStringLiteral("credentialState"), "filled")
                     .setting(QStringLiteral("credentialOutcomes"),
                              JSON::object({{"username", "filled"}, {"password", "filled"}}));
             });
             return empty();
         }},
        {"sendDraft",
         [](DemoBackend& demo, const Call& call) {
             demo.sendDraft(call.agentId, call.entryId, call.args);
             return empty();
         }},
        {"startFlightBooking", [](DemoBackend& demo, const Call& call) { return demo.startFlightBooking(call.agentId); }},
        {"submitFlightPassengers",
         [](DemoBackend& demo, const Call& call) {
             return demo.submitFlightPassengers(call.agentId, call.entryId, call.args);
         }},
        {"answerPurchase",
         [](DemoBackend& demo, const Call& call) {
             demo.answerPurchase(call.agentId, call.entryId, call.args);
             return empty();
         }},
        {"buyProduct",
         [](DemoBackend& demo, const Call& call) {
             demo.buyProduct(call.agentId, call.entryId, call.args);
             return empty();
         }},
        {"handBackZezidudBox",
         [](DemoBackend& demo, const Call& call) {
             const bool dismissed = JSONRead::stringOr(call.args, u"trigger") == u"dismissed";
             demo.handBack(call.agentId, dismissed ? QStringLiteral("dismissed") : QStringLiteral("complete"));
             return empty();
         }},
        {"ensureZezidudBox", [](DemoBackend& demo, const Call& call) { return demo.computerStatus(call.agentId); }},
        {"getZezidudBoxStatus", [](DemoBackend& demo, const Call& call) { return demo.computerStatus(call.agentId); }},
        {"desktopMcp",
         [](DemoBackend& demo, const Call& call) {
             const JSON::Array* args = JSONRead::array(call.args, u"args");
             return demo.pluginCall(JSONRead::stringOr(call.args, u"action"), args ? *args : JSON::Array());
         }},
        {"getListenerIntegrations", [](DemoBackend& demo, const Call&) { return demo.listenerIntegrations(); }},
        {"getListenerConnectUrl",
         [](DemoBackend&, const Call&) {
             return JSON::object({{"url", QString(DemoData::Sample::website() + QStringLiteral("/connect"))}});
         }},
        {"getHostSettings", [](DemoBackend& demo, const Call&) { return demo.hostSettings(); }},
        {"setHostSettings", [](DemoBackend& demo, const Call& call) { return demo.mergeHostSettings(call.args); }},
        {"setAgentUnread",
         [](DemoBackend& demo, const Call& call) {
             demo.changeAgent(call.id, [&](Agent& agent) { unreadChange(agent, call.args); });
             return empty();
         }},
        {"setAgentHiddenFromSidebar",
         [](DemoBackend& demo, const Call& call) {
             const bool hidden = JSONRead::boolean(call.args, u"isHidden").value_or(false);
             demo.changeAgent(call.id, [&](Agent& agent) { agent.isHidden = hidden; });
             return empty();
         }},
        {"setAgentNotifyOnUpdates",
         [](DemoBackend& demo, const Call& call) {
             const bool notify = JSONRead::boolean(call.args, u"isEnabled").value_or(true);
             demo.changeAgent(call.id, [&](Agent& agent) { agent.notifyOnUpdates = notify; });
             return empty();
         }},
        {"updateAgent",
         [](DemoBackend& demo, const Call& call) {
             const JSON* profile = call.args.find(u"profile");
             const JSON given = profile ? *profile : empty();
             demo.changeAgent(call.id, [&](Agent& agent) { profileChange(agent, given); });
             return empty();
         }},
        {"setAgentAvatarBytes",
         [](DemoBackend& demo, const Call& call) {
             const QByteArray bytes = avatarBytes(call.args);
             demo.changeAgent(call.id, [&](Agent& agent) { avatarChange(agent, bytes); });
             return empty();
         }},
        {"setGroupMembers",
         [](DemoBackend& demo, const Call& call) {
             demo.changeAgent(call.id, [&](Agent& agent) { membersChange(agent, call.args); });
             return empty();
         }},
        {"deleteAgents",
         [](DemoBackend& demo, const Call& call) {
             const QStringList ids = JSONRead::texts(call.args, u"ids");
             demo.deleteAgents(QSet<QString>(ids.cbegin(), ids.cend()));
             return empty();
         }},
        {"duplicateAgent",
         [](DemoBackend& demo, const Call& call) {
             const std::optional<Agent> copy = demo.duplicateAgent(call.agentId);
             if (!copy)
                 throw GatewayError(QStringLiteral("No such agent."), true);
             return JSON::object({{"agent", JSON::object({{"id", copy->id}, {"name", copy->name}})}});
         }},
        {"createAgent",
         [](DemoBackend& demo, const Call& call) {
             Agent agent;
             agent.name = JSONRead::stringOr(call.args, u"name", QStringLiteral("Pelmar"));
             agent.title = JSONRead::stringOr(call.args, u"title");
             agent.description = JSONRead::stringOr(call.args, u"description");
             agent.colour = JSONRead::stringOr(call.args, u"avatarColor", QStringLiteral("blue"));
             const QString id = demo.insertAgent(agent);
             return JSON::object({{"agent", JSON::object({{"id", id}})}});
         }},
        {"kickstartAgent",
         [](DemoBackend&, const Call&) { return JSON::object({{"isIntroductionInFlight", true}}); }},
        {"countAgents", [](DemoBackend& demo, const Call&) { return JSON(demo.agents().size()); }},
        {"getAgentAutomations",
         [](DemoBackend& demo, const Call& call) { return routineList(demo.routinesOf(call.agentId)); }},
        {"createAgentAutomation",
         [](DemoBackend& demo, const Call& call) { return demo.routineCall(QStringLiteral("create"), call.args); }},
        {"updateAgentAutomation",
         [](DemoBackend& demo, const Call& call) { return demo.routineCall(QStringLiteral("update"), call.args); }},
        {"setAgentAutomationEnabled",
         [](DemoBackend& demo, const Call& call) { return demo.routineCall(QStringLiteral("enable"), call.args); }},
        {"deleteAgentAutomation",
         [](DemoBackend& demo, const Call& call) { return demo.routineCall(QStringLiteral("delete"), call.args); }},
        {"runAgentAutomationNow",
         [](DemoBackend& demo, const Call& call) {
             demo.routineCall(QStringLiteral("run"), call.args);
             return JSON();
         }},
        {"listAllAutomations", [](DemoBackend& demo, const Call&) { return demo.allRoutines(); }},
        {"getAgentTranscriptTail",
         [](DemoBackend& demo, const Call& call) {
             return transcriptTail(call.id.isEmpty() ? QList<Entry>() : demo.transcript(call.id), call.args);
         }},
        {"appendSendMessage",
         [](DemoBackend& demo, const Call& call) {
             const JSON* message = call.args.find(u"message");
             demo.appendEntry(call.agentId,
                              JSON::object({{"kind", "send-message"},
                                            {"id", QString(QStringLiteral("c-") + DemoArgs::uuidPrefix(8, true))},
                                            {"message", message ? *message : empty()},
                                            {"timestampMs", demo.nowMs()}}));
             return empty();
         }},
        {"uploadAttachment",
         [](DemoBackend&, const Call& call) {
             const QString file = JSONRead::stringOr(call.args, u"filename", QStringLiteral("file"));
             return JSON::object({{"path", QString(QStringLiteral("/home/box/attachments/") + file)}});
         }},
        {"voiceCall", [](DemoBackend& demo, const Call& call) { return demo.voiceCall(call.args); }},
        {"isGlobalSearchEnabled", [](DemoBackend&, const Call&) { return JSON(true); }},
        {"searchAgents",
         [](DemoBackend& demo, const Call& call) {
             return demo.search(JSONRead::stringOr(call.args, u"query"), false);
         }},
        {"searchMedia",
         [](DemoBackend& demo, const Call& call) { return demo.search(JSONRead::stringOr(call.args, u"query"), true); }},
    };
    return rows;
}

JSON DemoBackend::dispatch(const QString& method, const JSON& args)
{
    const Row row = dispatchTable().value(method);
    if (!row)
        return worldMethods().contains(method) ? worldCall(method, args) : empty();
    const Call call{args, DemoArgs::agentId(args), JSONRead::stringOr(args, u"entryId"), JSONRead::stringOr(args, u"id")};
    return row(*this, call);
}

bool DemoBackend::answers(const QString& method)
{
    return dispatchTable().contains(method) || worldMethods().contains(method);
}

JSON DemoBackend::mergeHostSettings(const JSON& args)
{
    QStringList keys;
    const JSON merged = d->locked([&](State& state) {
        if (const JSON::Object* posted = args.objectPtr()) {
            for (const auto& member : *posted) {
                keys.append(member.key);
                state.hostSettings = state.hostSettings.setting(member.key, member.value);
            }
        }
        return state.hostSettings;
    });
    emit(BackendEvent::SettingsChanged{keys});
    return merged;
}

void DemoBackend::deleteAgents(const QSet<QString>& ids)
{
    const QList<Agent> remaining = d->locked([&](State& state) {
        state.agents.removeIf([&](const Agent& agent) { return ids.contains(agent.id); });
        for (const QString& id : ids) {
            state.transcripts.remove(id);
            state.routines.remove(id);
        }
        if (const JSON::Array* pins = JSONRead::array(state.hostSettings, u"pinnedAgentIds")) {
            JSON::Array kept;
            for (const JSON& pin : *pins) {
                const QString* id = pin.stringPtr();
                if (!ids.contains(id ? *id : QString()))
                    kept.append(pin);
            }
            state.hostSettings = state.hostSettings.setting(QStringLiteral("pinnedAgentIds"), JSON(kept));
        }
        return state.agents;
    });
    emit(BackendEvent::Agents{remaining});
}

std::optional<Agent> DemoBackend::duplicateAgent(const QString& agentId)
{
    std::optional<Agent> copy = d->locked([&](State& state) -> std::optional<Agent> {
        const Agent* source = state.agent(agentId);
        if (!source)
            return std::nullopt;
        Agent agent;
        agent.id = QStringLiteral("copy-") + DemoArgs::uuidPrefix(6);
        agent.name = source->name + QStringLiteral(" copy");
        agent.title = source->title;
        agent.description = source->description;
        agent.colour = source->colour;
        agent.voiceId = source->voiceId;
        agent.lastActivityAt = nowMs();
        agent.notifyOnUpdates = true;
        state.agents.append(agent);
        return agent;
    });
    if (copy)
        emit(BackendEvent::AgentUpserted{*copy});
    return copy;
}

QString DemoBackend::insertAgent(Agent agent)
{
    agent.id = QStringLiteral("agent-") + DemoArgs::uuidPrefix(6);
    agent.lastActivityAt = nowMs();
    agent.notifyOnUpdates = true;
    d->locked([&](State& state) {
        state.agents.append(agent);
        state.transcripts.insert(agent.id, {});
    });
    emit(BackendEvent::AgentUpserted{agent});
    introduce(agent.id);
    return agent.id;
}

QList<JSON> DemoBackend::routinesOf(const QString& agentId) const
{
    return d->locked([&](const State& state) { return state.routines.value(agentId); });
}

JSON DemoBackend::allRoutines() const
{
    return d->locked([](const State& state) {
        JSON::Array rows;
        for (auto it = state.routines.cbegin(); it != state.routines.cend(); ++it) {
            for (const JSON& routine : it.value())
                rows.append(JSON::object({{"agentId", it.key()}, {"automation", routine}}));
        }
        return JSON(rows);
    });
}

} // namespace pelmar
