// Start, connect and reset of the store.

#include "core/backend/AgentBackend.h"
#include "core/backend/LiveBackend.h"
#include "core/gateway/Gateway.h"
#include "core/base/ThreadContext.h"
#include "core/common/AppLanguage.h"
#include "core/store/AppStorePrivate.h"
#include "core/voice/CallEngine.h"

namespace pelmar {

namespace {

// Each state the engine reports reaches the store on its own thread, and
// only while the store still holds the backend that reported it.
void observeCall(AppStore* store, const std::shared_ptr<AgentBackend>& backend)
{
    // A backend without a call engine has nothing to observe, and the connect goes on without call
    // states.
    const std::shared_ptr<CallEngine> engine = backend->call();
    if (!engine)
        return;
    // Both references are weak, so the observer held by the engine keeps neither the store nor the
    // backend alive.
    QPointer<AppStore> weakStore(store);
    std::weak_ptr<AgentBackend> weakBackend = backend;
    engine->observe([weakStore, weakBackend](const std::optional<CallState>& state, quint64 sequence) {
        postTo(weakStore.data(), [weakStore, weakBackend, state, sequence] {
            // The check runs when the posted call arrives, not when the engine reported. A state
            // posted just before a reset is dropped, since reset sets the store's backend to null
            // and the comparison then fails.
            const auto backend = weakBackend.lock();
            if (weakStore && backend && weakStore->backend() == backend)
                weakStore->applyCallState(state, sequence);
        });
    });
}

// A failed roster read may stand on a stale gateway connection: the live
// backend's gateway forgets it so the next read resolves a fresh one.
void forgetGatewayConnection(AgentBackend* backend)
{
    // The cast also gives null for a null backend, so retryRoster can pass whatever the store
    // holds.
    if (auto* live = dynamic_cast<LiveBackend*>(backend); live && live->gateway())
        live->gateway()->forgetConnection();
}

// Faces are finished before voices are assigned, and neither starts when currentRest gives a
// value. The store is held weakly and tested after each await, because it can be destroyed while
// the coroutine is suspended.
QCoro::Task<> startTasks(QPointer<AppStore> store, std::shared_ptr<AgentBackend> backend)
{
    auto restRead = backend->currentRest();
    const auto rest = co_await std::move(restRead);
    if (!store || rest)
        co_return;
    auto faces = store->finishGivingFaces();
    co_await std::move(faces);
    if (!store)
        co_return;
    auto voices = store->assignVoices();
    co_await std::move(voices);
}

} // namespace

// Runs in stages: save and reset the old state, paint the saved view, start listening, then read
// roster, pins and host settings one after another. Each await may outlive the store, so `self` is
// tested before any member is used again.
QCoro::Task<> AppStore::connect(std::shared_ptr<AgentBackend> backend, std::function<void()> onListShown)
{
    QPointer<AppStore> self(this);
    // This and the two copies below must be taken before reset, which sets the backend to null and
    // empties the account and the computer book.
    const bool isNew = !d->backend || d->backend.get() != backend.get();
    const std::optional<Account> account = d->account;
    ComputerBook book = d->computer;

    // Has to come before reset, which clears the transcripts.
    saveChatsNow();
    // Only a change of backend asks for the full reset, so reconnecting to the same backend does
    // not hang up a running call.
    reset(isNew);
    // Numbers this connect so that an older one still suspended can tell it was overtaken.
    const qint64 connectNumber = ++d->connects;
    if (!isNew) {
        // The same backend again: the watched computers stay, their reads
        // start afresh.
        book.invalidate(true);
        // The book swapped out here is the empty one reset left, so listeners hear of a change
        // only if the kept book differs from an empty one.
        ComputerBook previous = std::exchange(d->computer, book);
        if (previous != d->computer)
            Q_EMIT computerChanged();
        d->applyComputerBook(previous);
    }
    // Puts back the account that reset cleared, for a new backend as well as for the same one.
    setAccount(account);
    d->setBackend(backend);

    // The cached paint; the files are read off this thread.
    auto restore = AppStorePrivate::restoreSavedView(self, connectNumber);
    // On false the connect ends here, before the loading flag is set and before any event is
    // listened to.
    if (!co_await std::move(restore))
        co_return;
    // The callback is foreign code and may destroy the store, hence the test right after it. It is
    // then kept in `d` until the end of the connect, where it is cleared.
    if (onListShown) {
        onListShown();
        if (!self)
            co_return;
        d->onListShown = std::move(onListShown);
    }
    if (d->readsServerCopy)
        AppStorePrivate::detach(listAgents());
    d->setLoading(true);

    // A child of the connection's token, so the cancel in the next reset also ends the listening
    // loop.
    d->listening = d->connection.child();
    // Listening begins before the roster is read, so a change that happens during the read still
    // arrives as an event.
    AppStorePrivate::detach(AppStorePrivate::listen(self, backend->events(), d->listening));
    observeCall(this, backend);
    d->attachRebuild(backend);
    AppStorePrivate::detach(sendUserLanguage(AppLanguage::currentCode()));
    AppStorePrivate::detach(loadTrays());

    auto roster = refreshRoster();
    co_await std::move(roster);
    if (!self)
        co_return;
    auto pins = loadPins();
    co_await std::move(pins);
    if (!self)
        co_return;
    auto settings = getHostSettings();
    co_await std::move(settings);
    if (!self)
        co_return;

    // A newer connect owns the rest.
    if (d->connects != connectNumber)
        co_return;
    AppStorePrivate::detach(loadApps(false));
    AppStorePrivate::detach(startTasks(self, backend));
    d->setLoading(false);
    d->onListShown = {};
}

QCoro::Task<> AppStore::retryRoster()
{
    QPointer<AppStore> self(this);
    d->setRosterRetrying(true);
    // Must precede the read, which would otherwise use the connection that may be stale.
    forgetGatewayConnection(d->backend.get());
    auto roster = refreshRoster();
    co_await std::move(roster);
    if (self)
        d->setRosterRetrying(false);
}

// `full` decides only whether a call is hung up; everything else is cleared either way. Where a
// signal names chats, agents or entries, the keys are copied first, the container is emptied, and
// only then is the signal sent, so a listener that reads back finds the cleared state.
void AppStore::reset(bool full)
{
    if (full && d->backend) {
        if (const auto engine = d->backend->call())
            engine->hangUp();
    }
    // Cancelling comes before replacing, or the old tasks would keep a live token. The new token
    // is a child of the store's lifetime.
    d->connection.cancel();
    d->connection = d->lifetime.child();
    d->setBackend(nullptr);

    d->setAgents({});
    d->transcripts.clear();
    d->heldMerges.clear();
    d->lastIdAlone.clear();
    ++d->transcriptsVersion;
    const QList<QString> shownChats = d->chatRows.keys();
    d->chatRows.clear();
    for (const QString& chatId : shownChats)
        Q_EMIT rowsChanged(chatId, RowsChange::reset());
    const QHash<QString, QHash<QString, RunFlags>> flagged = std::exchange(d->runFlags, {});
    d->layoutTails.clear();
    d->changedSince.clear();
    for (auto it = flagged.cbegin(); it != flagged.cend(); ++it)
        Q_EMIT runFlagsChanged(it.key(), it.value().keys());
    const QList<QString> stepping = d->steps.keys();
    d->steps.clear();
    d->running.clear();
    for (const QString& agentId : stepping)
        Q_EMIT stepChanged(agentId);
    applyCallState(std::nullopt);
    d->setLive(false);
    setAccount(std::nullopt);
    d->setAccessBlocked(false);
    d->setHasReachedBox(false);
    setOpenChat(std::nullopt);
    d->pendingLayout.clear();
    d->refreshing.clear();
    d->caughtUp.clear();
    // The three key lists are simply joined, so an entry present in two of them is signalled
    // twice.
    const QList<QString> cards = d->pendingAnswers.keys() + d->answeredPurchases.keys() + d->pressedProducts.keys();
    d->pendingAnswers.clear();
    d->answeredPurchases.clear();
    d->pressedProducts.clear();
    for (const QString& entryId : cards)
        Q_EMIT cardStateChanged(entryId);
    const QList<QString> asking = d->localAsks.keys();
    d->localAsks.clear();
    for (const QString& chatId : asking)
        Q_EMIT localAskChanged(chatId);
    d->setTrayList(TrayList());
    const QList<QString> unread = d->unreadAfter.keys();
    d->unreadAfter.clear();
    for (const QString& chatId : unread)
        Q_EMIT unreadChanged(chatId);
    d->setPinnedIds({});
    const QList<QString> routined = d->routinesByAgent.keys();
    d->routinesByAgent.clear();
    for (const QString& agentId : routined)
        Q_EMIT routinesChanged(agentId);
    if (d->sidebarSections) {
        d->sidebarSections.reset();
        Q_EMIT sidebarSectionsChanged();
    }
    d->streamingOnly.clear();
    const QList<QString> outboxChats = d->outbox.keys();
    d->outbox.clear();
    for (const QString& chatId : outboxChats)
        Q_EMIT outboxChanged(chatId);
    d->refreshWaitingToSend();
    d->sentOffline.clear();
    d->arrived.clear();
    // A set, so a chat that was both loading older lines and marked as failed is signalled once.
    QSet<QString> chatState;
    for (const QString& chatId : d->olderBefore.keys() + d->loadingOlder.values() + d->loadFailed.values())
        chatState.insert(chatId);
    d->olderBefore.clear();
    d->loadingOlder.clear();
    d->paged.clear();
    d->loadFailed.clear();
    for (const QString& chatId : std::as_const(chatState))
        Q_EMIT chatStateChanged(chatId);
    const QList<QString> threaded = d->openThreads.keys();
    d->openThreads.clear();
    d->threadRows.clear();
    d->threadRoots.clear();
    for (const QString& chatId : threaded) {
        Q_EMIT openThreadChanged(chatId);
        Q_EMIT threadRowsChanged(chatId);
    }
    d->setDownValue(false);
    d->setAsleep(false);
    ComputerBook previous = std::exchange(d->computer, ComputerBook());
    if (previous != d->computer)
        Q_EMIT computerChanged();
    d->applyComputerBook(previous);
    d->subagentsByAgent.clear();
    d->pointers.clear();
    d->rosterHeld = false;
    d->diskAuditDone = false;
    d->setRosterFailed(false);
    setWindowSelection(std::nullopt);
    d->pendingFaces.clear();
    d->facesSent.clear();
    d->sentFiles.clear();
    d->resetConnectors();
    // The first run of this connection ends; its waiters learn so.
    d->firstRun = std::make_unique<FirstRunState>();
    d->patchedDuringLayout.clear();
    d->workerPending.clear();
    d->batchRebuilds.clear();
    // Work in flight shares these counters, so they are raised before the map lets go of them.
    // Clearing the map alone would leave that work with an unchanged number.
    for (const auto& generation : std::as_const(d->layoutGeneration))
        generation->fetch_add(1); // results of work in flight are dropped
    d->layoutGeneration.clear();

    d->publishedGeneration.clear();
    // The layout and patch tasks wait on the connection's token, which is
    // cancelled.
    d->layoutTask.reset();
    d->patchTask.reset();
    d->patchWaiting.clear();
    d->lastComputerCatchUp = QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC);
    d->rebuild->clearAll();
    d->resetSaving();
    d->resetActions();
    d->resetServiceCalls();
    d->touch(StoreChange::Roster | StoreChange::Transcripts | StoreChange::Rows | StoreChange::Steps
             | StoreChange::Connection | StoreChange::Account | StoreChange::Pins | StoreChange::Trays
             | StoreChange::Routines | StoreChange::Computer | StoreChange::Outbox | StoreChange::ChatState
             | StoreChange::Cards | StoreChange::Apps | StoreChange::Usage);
}

} // namespace pelmar
