// Who an agent is: its profile and notification flag, the voice list and
// the voices agents speak with, and new agents made from the new-agent
// sheet's draft.

#include "core/agents/AgentDraft.h"
#include "core/agents/AgentFaces.h"
#include "core/agents/AgentVoices.h"
#include "core/backend/AgentBackend.h"
#include "core/base/Clock.h"
#include "core/common/L10n.h"
#include "core/diagnostics/Trace.h"
#include "core/store/AppStorePrivate.h"

namespace pelmar {

namespace {

constexpr qint64 voiceListLifeMs = 600'000;

JSON profile(const QString& name, const QString& title, const QString& description)
{
    return JSON::object({{QStringLiteral("name"), name},
                         {QStringLiteral("title"), title},
                         {QStringLiteral("description"), description}});
}

} // namespace

void AppStorePrivate::changeAgent(const QString& agentId, const std::function<void(Agent&)>& change)
{
    const qsizetype index = q->agentIndex(agentId);
    if (index < 0)
        return;
    Agent changed = std::as_const(agents)[index];
    change(changed);
    replaceAgent(index, std::move(changed));
}

// --- Voices ----------------------------------------------------------------------------

QCoro::Task<QList<VoiceChoice>> AppStore::loadVoiceChoices()
{
    QPointer<AppStore> self(this);
    const QDateTime now = d->clock->now();
    if (d->voiceList && d->voiceList->first.msecsTo(now) < voiceListLifeMs) {
        QList<VoiceChoice> kept = d->voiceList->second;
        co_return kept;
    }
    const std::shared_ptr<AgentBackend> backend = d->backend;
    if (!backend)
        co_return QList<VoiceChoice>();
    JSON answer;
    try {
        auto call = backend->callAPI(QStringLiteral("proxy/v1/voice/voices"), std::nullopt, std::nullopt);
        answer = co_await std::move(call);
    } catch (...) {
        co_return QList<VoiceChoice>();
    }
    QList<VoiceChoice> voices;
    if (const JSON::Array* elements = answer.arrayPtr()) {
        for (const JSON& element : *elements) {
            std::optional<VoiceChoice> voice = VoiceChoice::fromJSON(element);
            if (!voice)
                continue;
            // A sample is played from the network: only over https.
            if (voice->sample && !AppStorePrivate::serviceAddress(voice->sample->toString()))
                voice->sample.reset();
            voices.append(std::move(*voice));
        }
    }
    if (self && !voices.isEmpty())
        d->voiceList = std::pair(d->clock->now(), voices);
    co_return voices;
}

QCoro::Task<QHash<QString, QString>> AppStore::assignVoices()
{
    QPointer<AppStore> self(this);
    if (d->assigning) {
        const auto running = *d->assigning;
        QHash<QString, QString> shared = co_await running;
        co_return shared;
    }
    const SharedTask<QHash<QString, QString>> pass(AppStorePrivate::assignPass(self));
    // A pass that ended before its first wait is not left as running.
    if (pass.isFinished()) {
        QHash<QString, QString> result = co_await pass;
        co_return result;
    }
    const qint64 number = ++d->assignments;
    d->assigning = pass;
    QHash<QString, QString> result = co_await pass;
    if (self && d->assignments == number)
        d->assigning.reset();
    co_return result;
}

QCoro::Task<QHash<QString, QString>> AppStorePrivate::assignPass(QPointer<AppStore> store)
{
    if (!store)
        co_return QHash<QString, QString>();
    auto reading = store->loadVoiceChoices();
    const QList<VoiceChoice> voices = co_await std::move(reading);
    if (!store)
        co_return QHash<QString, QString>();
    const AgentVoices::VoiceAssignment plan = AgentVoices::assignVoices(store->agents(), voices);
    for (const auto& [agentId, voiceId] : plan.assigned) {
        if (!store)
            break;
        AppStorePrivate* d = store->d.get();
        const std::shared_ptr<AgentBackend> backend = d->backend;
        const Agent* known = store->agent(agentId);
        if (!backend || !known)
            continue;
        const std::optional<QString> oldVoice = known->voiceId;
        d->changeAgent(agentId, [&](Agent& agent) { agent.voiceId = voiceId; });
        const Agent now = *store->agent(agentId);
        const JSON params = JSON::object(
            {{QStringLiteral("id"), agentId},
             {QStringLiteral("profile"),
              profile(now.name, now.title, now.description).setting(QStringLiteral("voiceId"), voiceId)}});
        const Clock* clock = d->clock;
        try {
            auto call = backend->rpc(QStringLiteral("updateAgent"), params);
            co_await std::move(call);
            QString note = QStringLiteral("voice for %1: %2 (given by name").arg(agentId, voiceId);
            if (oldVoice && !oldVoice->isEmpty())
                note += QStringLiteral(", %1 is no longer listed").arg(*oldVoice);
            Trace::mark(note + u')', *clock);
        } catch (...) {
            // The voice stays on this device for now.
            Trace::mark(QStringLiteral("voice %1 given to %2 for now, not saved: %3")
                            .arg(voiceId, agentId, errorText(std::current_exception())),
                        *clock);
        }
    }
    QHash<QString, QString> voicesByAgent = plan.voices;
    co_return voicesByAgent;
}

QCoro::Task<std::optional<QString>> AppStore::agentVoice(QString agentId)
{
    QPointer<AppStore> self(this);
    if (!agent(agentId)) {
        auto roster = refreshRoster();
        co_await std::move(roster);
        if (!self)
            co_return std::nullopt;
    }
    auto reading = loadVoiceChoices();
    const QList<VoiceChoice> voices = co_await std::move(reading);
    if (!self)
        co_return std::nullopt;
    const Agent* known = agent(agentId);
    if (known)
        if (std::optional<QString> own = AgentVoices::availableVoice(known->voiceId, voices))
            co_return own;
    if (voices.isEmpty() || !known)
        co_return std::nullopt;
    auto assigning = assignVoices();
    const QHash<QString, QString> given = co_await std::move(assigning);
    if (const auto it = given.constFind(agentId); it != given.cend())
        co_return *it;
    if (!self)
        co_return std::nullopt;
    // The shared pass may have begun before the agent was in the roster.
    auto again = assignVoices();
    const QHash<QString, QString> second = co_await std::move(again);
    if (const auto it = second.constFind(agentId); it != second.cend())
        co_return *it;
    co_return std::nullopt;
}

// --- Profiles ------------------------------------------------------------------------------

QCoro::Task<> AppStore::updateAgent(QString agentId, QString name, QString title, QString description,
                                    std::optional<QString> colour, std::optional<QString> voiceId)
{
    const Agent* known = agent(agentId);
    if (!known)
        co_return;
    const QString oldName = known->name;
    const QString newName = name.isEmpty() ? oldName : name;
    JSON body = profile(newName, title, description);
    if (colour)
        body = body.setting(QStringLiteral("avatarColor"), *colour);
    if (voiceId)
        body = body.setting(QStringLiteral("voiceId"), *voiceId);
    // Each field is its own roster change, shown before the service answers.
    d->changeAgent(agentId, [&](Agent& agent) { agent.name = newName; });
    d->changeAgent(agentId, [&](Agent& agent) { agent.title = title; });
    d->changeAgent(agentId, [&](Agent& agent) { agent.description = description; });
    if (colour)
        d->changeAgent(agentId, [&](Agent& agent) { agent.colour = colour; });
    if (voiceId)
        d->changeAgent(agentId, [&](Agent& agent) { agent.voiceId = voiceId; });
    auto call = rpc(QStringLiteral("updateAgent"),
                    JSON::object({{QStringLiteral("id"), agentId}, {QStringLiteral("profile"), body}}),
                    L10n::string("Couldn't save %1").arg(oldName));
    co_await std::move(call);
}

QCoro::Task<> AppStore::updateAgentDetails(QString agentId, QString name, QString title, QString description)
{
    QPointer<AppStore> self(this);
    const std::shared_ptr<AgentBackend> backend = d->backend;
    if (!backend)
        co_return;
    std::exception_ptr failure;
    try {
        auto call = backend->updateAgent(agentId, name, title, description);
        co_await std::move(call);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        setProblem(AppStorePrivate::errorText(failure));
        co_return;
    }
    auto roster = refreshRoster();
    co_await std::move(roster);
}

QCoro::Task<> AppStore::setAgentNotifyOnUpdates(QString agentId, bool enabled)
{
    QPointer<AppStore> self(this);
    const Agent* before = agent(agentId);
    const std::optional<bool> old = before ? std::optional(before->notifyOnUpdates) : std::nullopt;
    d->changeAgent(agentId, [&](Agent& agent) { agent.notifyOnUpdates = enabled; });
    auto call = rpc(QStringLiteral("setAgentNotifyOnUpdates"),
                    JSON::object({{QStringLiteral("id"), agentId}, {QStringLiteral("isEnabled"), enabled}}),
                    L10n::string("Couldn't change notifications"));
    const std::optional<JSON> answer = co_await std::move(call);
    // A refused change must not leave the switch showing what the service
    // did not take: the old flag comes back, unless a later change has
    // already replaced this one.
    if (answer || !self || !old)
        co_return;
    const Agent* now = agent(agentId);
    if (now && now->notifyOnUpdates == enabled && *old != enabled)
        d->changeAgent(agentId, [&](Agent& agent) { agent.notifyOnUpdates = *old; });
}

// --- New agents -------------------------------------------------------------------------------

QCoro::Task<std::optional<QString>> AppStore::createAgentFromDraft(QString name, AgentDraft draft)
{
    QPointer<AppStore> self(this);
    std::optional<QString> voice;
    std::optional<AgentFace> face;
    if (!draft.hasChoices()) {
        face = draft.given ? draft.given : AgentFaces::faceForName(draft.name, d->agents);
        if (!d->backend)
            co_return std::nullopt;
    } else {
        if (!d->backend)
            co_return std::nullopt;
        auto reading = loadVoiceChoices();
        const QList<VoiceChoice> voices = co_await std::move(reading);
        if (!self)
            co_return std::nullopt;
        voice = voices.isEmpty() ? draft.voiceId : draft.resolvedVoiceId(d->agents, voices);
        face = draft.face ? draft.face : draft.given ? draft.given : AgentFaces::faceForName(name, d->agents);
    }
    const std::shared_ptr<AgentBackend> backend = d->backend;
    if (!backend)
        co_return std::nullopt;
    const std::optional<QString> shape = face ? std::optional(face->id) : std::nullopt;
    QString newId;
    try {
        auto call = backend->createAgent(name, draft.title, shape, voice);
        newId = co_await std::move(call);
    } catch (...) {
        if (self)
            setProblem(L10n::string("Couldn't create %1: %2")
                           .arg(name, AppStorePrivate::errorText(std::current_exception())));
        co_return std::nullopt;
    }
    if (!self)
        co_return newId;

    if (draft.picture) {
        // A face-giving pass that already claimed the new agent ends first,
        // so its stock face can't land over the picture.
        if (d->facesSent.contains(newId)) {
            auto faces = finishGivingFaces();
            co_await std::move(faces);
            if (!self)
                co_return newId;
        }
        d->facesSent.insert(newId);
        try {
            auto call = backend->rpc(QStringLiteral("setAgentAvatarBytes"),
                                     JSON::object({{QStringLiteral("id"), newId},
                                                   {QStringLiteral("pngBase64"),
                                                    QString::fromLatin1(draft.picture->toBase64())}}));
            co_await std::move(call);
            if (self)
                d->pendingFaces.remove(newId);
        } catch (...) {
            if (self) {
                Trace::mark(QStringLiteral("picture for new agent %1 not saved: %2")
                                .arg(newId, AppStorePrivate::errorText(std::current_exception())),
                            *d->clock);
                d->facesSent.remove(newId);
            }
        }
        if (!self)
            co_return newId;
    }
    auto roster = refreshRoster();
    co_await std::move(roster);
    co_return newId;
}

} // namespace pelmar
