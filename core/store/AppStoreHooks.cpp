// Operations the store calls whose substance belongs to the service-call
// subsystem (chat cache, the service's copy of chats, computers, faces,
// voices, connected apps, routine calls). Each does the least the store
// needs until that subsystem fills it in; the comment on each says what
// comes.

#include "core/backend/AgentBackend.h"
#include "core/base/Clock.h"
#include "core/computer/RebuildDriver.h"
#include "core/store/AppStorePrivate.h"

namespace pelmar {

namespace {

QCoro::Task<RecreateAnswer> recreate(std::weak_ptr<AgentBackend> weak, bool force)
{
    const auto backend = weak.lock();
    if (!backend)
        throw RebuildDriver::CallFailure();
    auto call = backend->recreateTarnBox(force);
    RecreateAnswer answer = co_await std::move(call);
    co_return answer;
}

QCoro::Task<RecreateAnswer> forceRecreate(std::weak_ptr<AgentBackend> weak)
{
    const auto backend = weak.lock();
    if (!backend)
        throw RebuildDriver::CallFailure();
    auto call = backend->forceRecreateTarnBox();
    RecreateAnswer answer = co_await std::move(call);
    co_return answer;
}

} // namespace

// --- Chat cache: the marks are kept here; the cache writes come with the
//     cache subsystem's saving (a 2-second batched save stamped by epoch). ---

void AppStore::saveChatsSoon() {}

void AppStore::saveChatsNow() {}

void AppStore::saveRosterSoon() { d->rosterToSave = true; }

void AppStore::saveLayoutSoon() { d->layoutToSave = true; }

void AppStore::resetSaving()
{
    ++d->saveEpoch;
    d->rosterToSave = false;
    d->layoutToSave = false;
    d->pinsKept = false;
    d->sectionsKept = false;
    d->chatsToSave.clear();
    d->setShowingSaved(false);
    d->listFromServer = false;
    d->savedLines.clear();
    d->savedOlder.clear();
    d->serverLinesAsked.clear();
    d->onListShown = {};
}

// Paint from the cache at connect: the cached roster, layout and catalogue.
void AppStore::restoreSavedRoster() {}
void AppStore::restoreSavedLayout() {}
void AppStore::restoreSavedCatalog() {}
// A chat's cached lines when the store holds none.
void AppStore::restoreSavedLines(const QString&) {}
// Clears a cache written for another account.
void AppStore::reconcileSavedChats() {}

bool AppStore::savedLinesAreStale(const QString& chatId) const
{
    const auto saved = d->savedLines.constFind(chatId);
    if (saved == d->savedLines.cend())
        return false;
    const Agent* known = agent(chatId);
    return !known || !known->lastMessageId || !saved->contains(*known->lastMessageId);
}

// --- The service's copy of the chat list and of a chat's lines ---------------

QCoro::Task<> AppStore::listAgents() { co_return; }
QCoro::Task<> AppStore::readServerLines(QString) { co_return; }

// --- Computers -------------------------------------------------------------

// Restarts the reads of the watched computers (the catch-up itself comes
// with the computer subsystem's watching).
void AppStore::catchUpComputers()
{
    d->lastComputerCatchUp = d->clock->now();
}

// Computer, disk-pressure, computer-action and subagent events update the
// book, the pointers and the subagents there.
void AppStore::applyComputerEvent(const BackendEvent&) {}

// The disk saver's reaction to a changed disk-pressure report.
void AppStore::noteDiskPressure() {}

// --- Faces ----------------------------------------------------------

// Gives a face to every agent without a picture, one run at a time.
void AppStore::giveMissingFaces() {}

QCoro::Task<> AppStore::finishGivingFaces() { co_return; }

QList<Agent> AppStore::applyPendingFaces(QList<Agent> agents)
{
    if (d->pendingFaces.isEmpty())
        return agents;
    for (Agent& agent : agents) {
        const auto face = d->pendingFaces.constFind(agent.id);
        if (face == d->pendingFaces.cend())
            continue;
        const bool ownPicture = (agent.avatarDataURL && !agent.avatarDataURL->isEmpty())
            || (agent.avatarVersion && !agent.avatarVersion->isEmpty());
        if (ownPicture) {
            d->pendingFaces.erase(face);
            continue;
        }
        agent.avatarVersion = face->version;
        agent.avatarShape = face->id;
    }
    return agents;
}

// --- The rebuild driver -----------------------------------------------------------

void AppStore::attachRebuild(const std::shared_ptr<AgentBackend>& backend)
{
    QPointer<AppStore> self(this);
    d->rebuild->setOnHardLockChanged([self](bool locked) {
        if (self)
            self->hardLockChanged(locked);
    });
    std::weak_ptr<AgentBackend> weak = backend;
    RebuildDriver::Calls calls;
    calls.update = [weak](const QString&, bool force) { return recreate(weak, force); };
    calls.reset = [weak] { return forceRecreate(weak); };
    d->rebuild->attach(std::move(calls), d->rebuildInputs());
    std::shared_ptr<AgentBackend> held = backend;
    d->later([self, held] { return self->catchUpMigration(held); });
}

// --- Routines ----------------------------------------------------

// The routine editor's calls.
QCoro::Task<std::optional<Routine>> AppStore::createAgentAutomation(QString, JSON) { co_return std::nullopt; }
QCoro::Task<bool> AppStore::updateAgentAutomation(QString, QString, JSON) { co_return false; }
QCoro::Task<bool> AppStore::setAgentAutomationEnabled(QString, QString, bool) { co_return false; }
QCoro::Task<> AppStore::deleteAgentAutomation(QString, QString) { co_return; }
QCoro::Task<bool> AppStore::runAgentAutomationNow(QString, QString) { co_return false; }

} // namespace pelmar
