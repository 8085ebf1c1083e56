// Stock faces: every agent without a picture gets one from the catalogue,
// shown at once and saved on the service (its image, then its profile);
// and the avatar editor's face changes, which send the same way.

#include "core/agents/AgentFaces.h"
#include "core/agents/FacesCatalogue.h"
#include "core/backend/AgentBackend.h"
#include "core/base/ThreadContext.h"
#include "core/common/L10n.h"
#include "core/diagnostics/Trace.h"
#include "core/gateway/GatewayError.h"
#include "core/store/AppStorePrivate.h"

#include <coroutine>

namespace pelmar {

namespace {

bool hasPicture(const Agent& agent)
{
    return (agent.avatarDataURL && !agent.avatarDataURL->isEmpty())
        || (agent.avatarVersion && !agent.avatarVersion->isEmpty());
}

// Resumes the awaiting coroutine after the current event: work started from
// a roster change never runs inside that change.
struct NextTurn {
    bool await_ready() const { return false; }
    void await_suspend(std::coroutine_handle<> handle) const
    {
        postTo(currentThreadContext(), [handle] { handle.resume(); });
    }
    void await_resume() const {}
};

} // namespace

const FacesCatalogue& AppStorePrivate::facesCatalogue() const
{
    return faces ? *faces : FacesCatalogue::shared();
}

void AppStore::setFacesCatalogue(std::shared_ptr<const FacesCatalogue> faces)
{
    d->faces = std::move(faces);
}

const QHash<QString, AgentFace>& AppStore::pendingFaces() const
{
    return d->pendingFaces;
}

// The voice list comes with the voice calls of the user-action subsystem;
// until then the face rules run without one (genders from names and the
// known voices, voices kept as they are).
QCoro::Task<QList<VoiceChoice>> AppStorePrivate::faceVoices()
{
    co_return QList<VoiceChoice>();
}

// --- The face run -----------------------------------------------------------------------

void AppStorePrivate::giveMissingFaces()
{
    if (givingFaces || !backend || showingSaved)
        return;
    // The roster's writes keep the agents without a picture.
    const bool anyToGive = std::any_of(facelessAgents.cbegin(), facelessAgents.cend(),
                                       [this](const QString& id) { return !facesSent.contains(id); });
    if (!anyToGive)
        return;
    startFaceRun();
}

SharedTask<void> AppStorePrivate::startFaceRun()
{
    const qint64 run = ++faceRuns;
    SharedTask<void> task(faceRunThenClear(QPointer<AppStore>(q), faceRunToken, run));
    // A run that ended before it ever waited is not left as running.
    if (!task.isFinished())
        givingFaces = task;
    return task;
}

QCoro::Task<> AppStorePrivate::faceRunThenClear(QPointer<AppStore> store, CancelToken token, qint64 run)
{
    co_await NextTurn();
    if (!store)
        co_return;
    auto faces = faceRun(store, token);
    co_await std::move(faces);
    // A reset dropped this run; a newer one is not this run's to clear.
    if (store && store->d->faceRuns == run)
        store->d->givingFaces.reset();
}

QCoro::Task<> AppStore::finishGivingFaces()
{
    const SharedTask<void> running = d->givingFaces ? *d->givingFaces : d->startFaceRun();
    co_await running;
}

QCoro::Task<> AppStorePrivate::faceRun(QPointer<AppStore> store, CancelToken token)
{
    auto voiceRead = store->d->faceVoices();
    const QList<VoiceChoice> voices = co_await std::move(voiceRead);
    if (!store)
        co_return;
    AppStorePrivate* d = store->d.get();
    QList<std::pair<QString, AgentFace>> toGive;
    for (const auto& pair : AgentFaces::facesToGive(d->agents, voices, d->facesCatalogue()))
        if (!d->facesSent.contains(pair.first))
            toGive.append(pair);
    if (toGive.isEmpty())
        co_return;
    const std::shared_ptr<AgentBackend> backend = d->backend;
    if (!backend)
        co_return;
    // The agents as they are now: what is sent is built from these.
    QHash<QString, Agent> byId;
    for (const Agent& agent : std::as_const(d->agents))
        if (!byId.contains(agent.id))
            byId.insert(agent.id, agent);
    for (const auto& [agentId, face] : std::as_const(toGive)) {
        d->pendingFaces.insert(agentId, face);
        d->facesSent.insert(agentId);
    }
    // Shown at once, each agent announced by its own change.
    const QList<Agent> shown = d->applyPendingFaces(d->agents);
    if (shown != d->agents)
        d->setAgents(shown);
    for (const auto& [agentId, face] : std::as_const(toGive)) {
        if (token.isCancelled())
            continue;
        const auto agent = byId.constFind(agentId);
        if (agent == byId.cend())
            continue;
        std::exception_ptr failure;
        try {
            auto send = store->sendFace(face, *agent, std::nullopt, backend);
            co_await std::move(send);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!store)
            co_return;
        if (failure)
            Trace::mark(QStringLiteral("face ") + face.id + QStringLiteral(" shown on ") + agentId
                            + QStringLiteral(", not saved: ") + describeFailure(failure).value_or(QString()),
                        *store->d->clock);
        else
            Trace::mark(QStringLiteral("face for ") + agentId + QStringLiteral(": ") + face.id, *store->d->clock);
    }
    auto roster = store->refreshRoster();
    co_await std::move(roster);
}

QList<Agent> AppStorePrivate::applyPendingFaces(QList<Agent> agents)
{
    if (pendingFaces.isEmpty())
        return agents;
    for (Agent& agent : agents)
        applyPendingFace(agent);
    return agents;
}

void AppStorePrivate::applyPendingFace(Agent& agent)
{
    const auto face = pendingFaces.constFind(agent.id);
    if (face == pendingFaces.cend())
        return;
    // The service's own picture wins; the face is no longer pending.
    if (hasPicture(agent)) {
        pendingFaces.erase(face);
        return;
    }
    agent.avatarVersion = face->version;
    agent.avatarShape = face->id;
}

QCoro::Task<> AppStore::sendFace(AgentFace face, Agent agent, std::optional<QString> voiceId,
                                 std::shared_ptr<AgentBackend> backend)
{
    const std::optional<QByteArray> image = face.imageData();
    if (!image)
        throw GatewayError(L10n::string("The face %1 is missing from the app.").arg(face.id), true);
    auto bytes = backend->rpc(QStringLiteral("setAgentAvatarBytes"),
                              JSON::object({{QStringLiteral("id"), agent.id},
                                            {QStringLiteral("pngBase64"), QString::fromLatin1(image->toBase64())}}));
    co_await std::move(bytes);
    if (agent.avatarShape == face.id && !voiceId)
        co_return;
    JSON::Object profile{{QStringLiteral("name"), agent.name},
                         {QStringLiteral("description"), agent.description},
                         {QStringLiteral("avatarShape"), face.id}};
    if (voiceId)
        profile.insert(QStringLiteral("voiceId"), *voiceId);
    auto update = backend->rpc(QStringLiteral("updateAgent"),
                               JSON::object({{QStringLiteral("id"), agent.id}, {QStringLiteral("profile"), profile}}));
    co_await std::move(update);
}

// --- The avatar editor's faces ------------------------------------------------------------

QCoro::Task<> AppStore::setAgentFace(QString agentId, AgentFace face)
{
    QPointer<AppStore> self(this);
    const std::shared_ptr<AgentBackend> backend = d->backend;
    const Agent* found = agent(agentId);
    if (!backend || !found)
        co_return;
    const Agent chosen = *found;
    d->pendingFaces.remove(agentId);
    auto voiceRead = d->faceVoices();
    const QList<VoiceChoice> voices = co_await std::move(voiceRead);
    if (!self)
        co_return;
    const std::optional<QString> voice =
        AgentFaces::voiceForFace(chosen, face, d->agents, voices, d->facesCatalogue());
    if (const qsizetype index = agentIndex(agentId); index >= 0)
        setAgentFaceAt(index, face, voice);
    std::exception_ptr failure;
    try {
        auto send = sendFace(face, chosen, voice, backend);
        co_await std::move(send);
    } catch (...) {
        failure = std::current_exception();
    }
    if (self) {
        // The service's values replace what was shown, saved or not.
        auto roster = refreshRoster();
        co_await std::move(roster);
    }
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<std::optional<AgentFace>> AppStore::nextAgentFace(QString agentId, QString gender)
{
    const Agent* found = agent(agentId);
    if (!found)
        co_return std::nullopt;
    std::optional<AgentFace> current = AgentFaces::catalogueFace(*found, d->facesCatalogue());
    if (current && current->gender != gender)
        current.reset();
    const std::optional<AgentFace> face =
        AgentFaces::nextFace(current, gender, agentId, d->agents, d->facesCatalogue());
    if (!face)
        co_return std::nullopt;
    auto set = setAgentFace(agentId, *face);
    co_await std::move(set);
    co_return face;
}

QCoro::Task<std::optional<AgentFace>> AppStore::restoreDefaultFace(QString agentId)
{
    QPointer<AppStore> self(this);
    const Agent* found = agent(agentId);
    if (!found)
        co_return std::nullopt;
    const Agent chosen = *found;
    const QList<Agent> roster = d->agents;
    auto voiceRead = d->faceVoices();
    const QList<VoiceChoice> voices = co_await std::move(voiceRead);
    if (!self)
        co_return std::nullopt;
    const std::optional<AgentFace> face = AgentFaces::fallbackFace(chosen, roster, voices, d->facesCatalogue());
    if (!face)
        co_return std::nullopt;
    auto set = setAgentFace(agentId, *face);
    co_await std::move(set);
    co_return face;
}

} // namespace pelmar
