// The store's side of the rebuild driver (its calls, what the views ask of
// it, the step list of a running rebuild) and the Disk Saver agent that
// answers disk pressure.

#include "core/backend/AgentBackend.h"
#include "core/computer/RebuildSteps.h"
#include "core/store/AppStorePrivate.h"
#include "core/wire/JSONRead.h"

#include <QUuid>

namespace pelmar {

namespace {

// Locks the backend only when the call starts, then holds it until the answer arrives. If it is
// already gone, the CallFailure thrown here reaches whoever awaits the task.
QCoro::Task<RecreateAnswer> recreate(std::weak_ptr<AgentBackend> weak, bool force)
{
    const auto backend = weak.lock();
    if (!backend)
        throw RebuildDriver::CallFailure();
    auto call = backend->recreateTarnBox(force);
    RecreateAnswer answer = co_await std::move(call);
    co_return answer;
}

// Differs from recreate only in the backend call, which takes no force flag; a vanished backend
// fails the same way.
QCoro::Task<RecreateAnswer> forceRecreate(std::weak_ptr<AgentBackend> weak)
{
    const auto backend = weak.lock();
    if (!backend)
        throw RebuildDriver::CallFailure();
    auto call = backend->forceRecreateTarnBox();
    RecreateAnswer answer = co_await std::move(call);
    co_return answer;
}

// The Boolean "imageUpdateAvailable" of a status; none when it is missing
// or of another kind.
std::optional<bool> imageUpdateFlag(const std::optional<BoxStatus>& status)
{
    if (!status)
        return std::nullopt;
    return JSONRead::boolean(status->raw, u"imageUpdateAvailable");
}

// Used both to create the saver and to find it again among the agents. The two must stay the same
// text, or a created saver would not be recognised and another would be made.
constexpr char16_t diskSaverPurpose[] = u"disk-saver";

// Fits ensureDiskSaver to later(): the id is dropped, and a store destroyed before this runs ends
// it quietly.
QCoro::Task<> createSaverLater(QPointer<AppStore> store)
{
    if (!store)
        co_return;
    auto ensure = store->ensureDiskSaver();
    co_await std::move(ensure);
}

} // namespace

// --- The driver -------------------------------------------------------------------------

void AppStorePrivate::attachRebuild(const std::shared_ptr<AgentBackend>& backend)
{
    QPointer<AppStore> self(q);
    // Set before attach(), so a lock change raised while attaching already reaches the store.
    rebuild->setOnHardLockChanged([self](bool locked) {
        if (self)
            self->hardLockChanged(locked);
    });
    // The calls hold the backend weakly: a replaced backend is not kept
    // alive by the driver.
    std::weak_ptr<AgentBackend> weak = backend;
    RebuildDriver::Calls calls;
    // The driver's first argument is not needed here; only force is passed on.
    calls.update = [weak](const QString&, bool force) { return recreate(weak, force); };
    calls.reset = [weak] { return forceRecreate(weak); };
    rebuild->attach(std::move(calls), rebuildInputs());
    // The catch-up, unlike the driver's calls, owns the backend: the lambda keeps this one alive
    // until it has run, even if the store holds another by then.
    std::shared_ptr<AgentBackend> held = backend;
    later([self, held] { return self->d->catchUpMigration(held); });
}

// Only a known group has no box. An id the store has no agent for is returned unchanged.
std::optional<QString> AppStore::boxId(const QString& chatId) const
{
    if (const Agent* known = agent(chatId); known && known->isGroup)
        return std::nullopt;
    return chatId;
}

RebuildDriver::Inputs AppStore::rebuildInputs() const
{
    return d->rebuildInputs();
}

// A store that does not follow rebuilds never counts as locked, whatever the driver says.
bool AppStore::computerLocked() const
{
    return d->followsRebuild && d->rebuild->isHardLocked();
}

QStringList AppStore::runningAgents() const
{
    QStringList names;
    for (const Agent& agent : std::as_const(d->agents))
        if (agent.isRunning)
            names.append(agent.name);
    return names;
}

// Works out one value in steps, later steps overriding earlier ones, and returns it only when an
// update can be offered, as ready or busyOverride. The other values end as none.
std::optional<RebuildWords::Availability> AppStore::computerUpdateAvailability() const
{
    using Availability = RebuildWords::Availability;
    const std::optional<QString> chatId = currentChatId();
    const Agent* current = chatId ? agent(*chatId) : nullptr;
    const bool hasAgent = current && !current->isGroup;
    Availability value = runningAgents().isEmpty() ? Availability::ready : Availability::busyOverride;
    // Comparing the optional with false matches only a flag that is present and false. A missing
    // status or flag does not match, so the update is still offered.
    if (imageUpdateFlag(d->computer.status(chatId)) == false)
        value = Availability::upToDate;
    const RebuildDriver& driver = *d->rebuild;
    if (driver.pendingKind() || driver.lock().kind || driver.isBlocked())
        return std::nullopt;
    if (!hasAgent)
        value = Availability::unavailable;
    else if (driver.isUpdateQueued())
        value = Availability::queued;
    // With a non-group agent and nothing pending, locked, blocked or queued, one running agent
    // gives busyOverride, which is returned. If the flag is false, the value has become upToDate
    // and the result is none.
    if (value == Availability::ready || value == Availability::busyOverride)
        return value;
    return std::nullopt;
}

bool AppStore::imageUpdateAvailable() const
{
    const std::optional<QString> chatId = currentChatId();
    if (!chatId)
        return false;
    // Here a missing flag counts as no update, the opposite of computerUpdateAvailability, which
    // lets it pass.
    return imageUpdateFlag(d->computer.status(chatId)).value_or(false);
}

RebuildSteps AppStore::rebuildSteps(RebuildLock::Kind kind) const
{
    const RebuildDriver& driver = *d->rebuild;
    const RebuildLock& lock = driver.lock();
    const MigrationRecord& migration = driver.migration();
    std::optional<double> pull;
    // The pull progress is read for the box the driver works on, not for the chat now open, so
    // switching chats does not change the steps.
    if (const std::optional<BoxStatus> status = d->computer.status(driver.inputs().boxId))
        pull = status->pullPercent;
    return RebuildSteps(kind, lock.stage(), migration.currentPhase(lock.operationId),
                        migration.phasesFor(lock.operationId), pull);
}

// --- The Disk Saver ---------------------------------------------------------------------

std::optional<QString> AppStore::diskPressureLevel() const
{
    if (!d->computer.diskPressure)
        return std::nullopt;
    return JSONRead::optString(*d->computer.diskPressure, u"level");
}

std::optional<Agent> AppStore::diskSaverAgent() const
{
    // If several agents carry the purpose, the first in the list is taken.
    for (const Agent& agent : std::as_const(d->agents))
        if (agent.purpose == QStringView(diskSaverPurpose))
            return agent;
    return std::nullopt;
}

// Answers each spell of disk pressure once. The first note with a level sets diskAuditDone and
// starts one action; later notes return early until the level disappears, which clears the mark.
void AppStorePrivate::noteDiskPressure()
{
    if (!q->diskPressureLevel()) {
        // The episode is over: the next one is answered again.
        diskAuditDone = false;
        return;
    }
    // These returns leave diskAuditDone unset, so a note that comes before the agents or the
    // backend are there does not use up the episode.
    if (!followsRebuild || !startsDiskSaver || diskAuditDone || agents.isEmpty() || !backend)
        return;
    diskAuditDone = true;
    QPointer<AppStore> self(q);
    const std::optional<Agent> saver = q->diskSaverAgent();
    if (!saver) {
        // A new saver is sent no audit request from here; its creation parameters ask for a
        // kickstart instead.
        later([self] { return createSaverLater(self); });
        return;
    }
    // A saver already at work is left alone, and the episode still counts as answered because the
    // mark is set above.
    if (saver->isRunning)
        return;
    const Agent idle = *saver;
    later([self, idle] { return self->requestDiskSaverAudit(idle); });
}

// Returns the id of the existing saver, else joins a creation under way, else starts one. Callers
// that overlap therefore share one createAgent call.
QCoro::Task<std::optional<QString>> AppStore::ensureDiskSaver()
{
    QPointer<AppStore> self(this);
    if (const std::optional<Agent> saver = diskSaverAgent())
        co_return saver->id;
    // Every caller while a creation runs gets its answer.
    if (d->diskSaverCreation) {
        // A copy of the shared task, since the caller that started it may reset the member before
        // this one resumes.
        const SharedTask<std::optional<QString>> running = *d->diskSaverCreation;
        auto wait = running.result();
        co_return co_await std::move(wait);
    }
    if (d->agents.isEmpty() && !d->backend)
        co_return std::nullopt;
    const qint64 creation = ++d->diskSaverCreations;
    // The task starts running at once, so without a backend it has already finished with no id
    // when the next line tests it.
    const SharedTask<std::optional<QString>> task(createDiskSaver());
    // A creation that ended before it ever waited is not left as running.
    if (!task.isFinished())
        d->diskSaverCreation = task;
    auto wait = task.result();
    std::optional<QString> id = co_await std::move(wait);
    // Only the newest creation clears the member. If number 1 resumes after number 2 has started,
    // the counter is 2 and the running task stays in place.
    if (self && d->diskSaverCreations == creation)
        d->diskSaverCreation.reset();
    co_return id;
}

QCoro::Task<std::optional<QString>> AppStore::createDiskSaver()
{
    QPointer<AppStore> self(this);
    const std::shared_ptr<AgentBackend> backend = d->backend;
    if (!backend)
        co_return std::nullopt;
    const JSON params = JSON::object({
        {QStringLiteral("name"), QStringLiteral("Disk Saver")},
        {QStringLiteral("description"),
         QStringLiteral("Audits disk usage on Pelmar's computer and proposes safe cleanup for approval.")},
        {QStringLiteral("purpose"), QString::fromUtf16(diskSaverPurpose)},
        {QStringLiteral("origin"), QStringLiteral("user")},
        {QStringLiteral("isKickstartRequested"), true},
        {QStringLiteral("clientNonce"), QString(QStringLiteral("mac-") + QUuid::createUuid().toString(QUuid::WithoutBraces).toLower())},
    });
    std::optional<JSON> answer;
    try {
        auto call = backend->rpc(QStringLiteral("createAgent"), params);
        answer = co_await std::move(call);
    } catch (...) {
        co_return std::nullopt;
    }
    // The roster is refreshed before the id is handed out, so callers waiting on this task resume
    // after that refresh. If the store is gone the step is skipped, and the id is still returned.
    if (self) {
        auto roster = refreshRoster();
        co_await std::move(roster);
    }
    // Two answer shapes are accepted: an id inside an "agent" object is tried first, then one at
    // the top level. With neither, the result is none.
    if (const JSON* agent = JSONRead::object(*answer, u"agent"))
        if (auto id = JSONRead::text(*agent, u"id"))
            co_return id;
    co_return JSONRead::text(*answer, u"id");
}

// A failure is swallowed. noteDiskPressure has already marked the episode by then, so it does not
// ask again until the pressure has ended and returned.
QCoro::Task<> AppStore::requestDiskSaverAudit(Agent agent)
{
    const std::shared_ptr<AgentBackend> backend = d->backend;
    if (!backend)
        co_return;
    try {
        auto call = backend->rpc(QStringLiteral("requestDiskSaverAudit"),
                                 JSON::object({{QStringLiteral("id"), agent.id}}));
        co_await std::move(call);
    } catch (...) {
    }
}

} // namespace pelmar
