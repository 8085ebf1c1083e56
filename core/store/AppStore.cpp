/*
 * Keeps the application's observed state and tells views of it in two ways: a signal for the
 * single value, sent at once, and a gathered `changed` with flags, sent later from the event loop.
 * A plain setter compares, stores, emits its own signal and then calls `touch`, so an equal value
 * stays silent. The roster is written either whole, through `setAgents`, or one agent at a time,
 * through `changeAgentAt`. Both keep the id index, the counters and the derived facts in step with
 * the list before they announce the roster change, and both end with the same side effects.
 */
#include "core/store/AppStore.h"

#include "core/agents/AgentPictureSource.h"
#include "core/agents/PlainWords.h"
#include "core/backend/AgentBackend.h"
#include "core/base/Blanks.h"
#include "core/base/Clock.h"
#include "core/base/SerialQueue.h"
#include "core/base/ThreadContext.h"
#include "core/computer/RebuildClock.h"
#include "core/computer/RebuildDriver.h"
#include "core/store/AppStorePrivate.h"
#include "core/wire/InitialValues.h"

#include <QMetaObject>
#include <QSettings>

namespace pelmar {

namespace {

// The change rule of the observed state: store, and tell whether it changed.
template <typename T>
bool assign(T& slot, const T& value)
{
    // An equal value is not written, so callers that emit only on true stay silent when nothing
    // changed.
    if (slot == value)
        return false;
    slot = value;
    return true;
}

// The arguments are taken by value because the coroutine outlives the call that starts it. The
// QPointer turns null if the store goes during the sleep, and the id shows whether the notice on
// display is still the one this timer was started for.
QCoro::Task<> noticeTimer(QPointer<AppStore> store, Sleeper* sleeper, QUuid id, double seconds, CancelToken token)
{
    try {
        // Whole milliseconds, the rest cut off: 2.5 seconds sleep 2500 ms.
        auto sleep = sleeper->sleep(std::chrono::milliseconds(qint64(seconds * 1000)), token);
        co_await std::move(sleep);
    } catch (...) {
        // A sleep that throws ends the timer and leaves the notice as it is.
        co_return;
    }
    if (store && store->composerNotice() && store->composerNotice()->id == id)
        store->clearComposerNotice();
}

} // namespace

// --- The private side ----------------------------------------------------------

void AppStorePrivate::touch(StoreChanges changes)
{
    // The flags are gathered even when no flush is posted here, so what changes inside a batch
    // waits in `pendingChanges` for the next flush.
    pendingChanges |= changes;
    if (batchDepth > 0 || flushPosted)
        return;
    flushPosted = true;
    // The queued call runs only after control is back in the event loop, so several setters called
    // in a row give one `changed` with all their flags. With `q` as the context, the call is
    // dropped if the store is destroyed first.
    QMetaObject::invokeMethod(
        q,
        [this] {
            // Cleared before the flush, so a slot of `changed` that touches the store again can
            // post the next one.
            flushPosted = false;
            flushChanges();
        },
        Qt::QueuedConnection);
}

void AppStorePrivate::flushChanges()
{
    // A posted flush finds nothing when the flags were already sent by an earlier one.
    if (!pendingChanges)
        return;
    // Emptied before the signal goes out: flags that a slot adds meanwhile belong to the next
    // flush and are not wiped by this one.
    const StoreChanges changes = std::exchange(pendingChanges, StoreChanges());
    Q_EMIT q->changed(changes);
}

void AppStorePrivate::detach(QCoro::Task<> task)
{
    // The task is a parameter, not a capture, so it lives in the coroutine's own frame and not in
    // the lambda, which is gone after this statement. Errors end here, as nobody awaits the
    // result.
    [](QCoro::Task<> running) -> QCoro::Task<> {
        try {
            co_await std::move(running);
        } catch (...) {
        }
    }(std::move(task));
}

void AppStorePrivate::later(std::function<QCoro::Task<>()> work)
{
    // `work` is called inside the posted closure, so its task is made from the state of that
    // moment and not from the state when `later` was called.
    postTo(q, [work = std::move(work)] { detach(work()); });
}

void AppStorePrivate::setBackend(std::shared_ptr<AgentBackend> value)
{
    // Pointers are compared, so another backend object counts as a change even if it is set up
    // alike.
    if (backend == value)
        return;
    backend = std::move(value);
    Q_EMIT q->backendChanged();
    touch(StoreChange::Account);
}

void AppStorePrivate::setLive(bool live)
{
    if (!assign(isLive, live))
        return;
    Q_EMIT q->isLiveChanged();
    touch(StoreChange::Connection);
    // Fed last, with the new value already stored and announced; an unchanged value has returned
    // above and feeds nothing.
    feedDriverTransport();
}

void AppStorePrivate::setAsleep(bool asleep)
{
    if (!assign(isAsleep, asleep))
        return;
    Q_EMIT q->isAsleepChanged();
    touch(StoreChange::Connection);
    feedDriverTransport();
}

void AppStorePrivate::setDownValue(bool down)
{
    if (!assign(isDown, down))
        return;
    Q_EMIT q->isDownChanged();
    touch(StoreChange::Connection);
}

void AppStorePrivate::setLoading(bool loading)
{
    if (!assign(isLoading, loading))
        return;
    Q_EMIT q->isLoadingChanged();
    touch(StoreChange::Connection);
}

void AppStorePrivate::setRosterRetrying(bool retrying)
{
    if (!assign(rosterRetrying, retrying))
        return;
    Q_EMIT q->rosterRetryingChanged();
    touch(StoreChange::Roster);
}

void AppStorePrivate::setRosterFailed(bool failed)
{
    if (!assign(rosterFailed, failed))
        return;
    Q_EMIT q->rosterFailedChanged();
    touch(StoreChange::Roster);
}

void AppStorePrivate::setAccessBlocked(bool blocked)
{
    if (!assign(accessBlocked, blocked))
        return;
    Q_EMIT q->accessBlockedChanged();
    touch(StoreChange::Roster);
}

void AppStorePrivate::setHasReachedBox(bool reached)
{
    if (!assign(hasReachedBox, reached))
        return;
    Q_EMIT q->hasReachedBoxChanged();
    touch(StoreChange::Roster);
}

void AppStorePrivate::setShowingSaved(bool showing)
{
    if (!assign(showingSaved, showing))
        return;
    Q_EMIT q->showingSavedChanged();
    touch(StoreChange::Roster);
}

// Replaces the whole roster and works out from the old and new lists what to announce:
// `agentsChanged` for a different order or membership, `agentChanged` for an agent in both lists
// whose content differs. One write can cause both.
void AppStorePrivate::setAgents(QList<Agent> list)
{
    QList<Agent> old = std::exchange(agents, std::move(list));
    bool orderChanged = false;
    QStringList changedIds;
    if (old != agents) {
        // A different size already settles it, and the loop below then does not run, which keeps
        // `old[i]` in range.
        orderChanged = old.size() != agents.size();
        for (qsizetype i = 0; !orderChanged && i < agents.size(); ++i)
            orderChanged = old[i].id != agents[i].id;
        QHash<QString, qsizetype> before;
        before.reserve(old.size());
        // Runs backwards so that the first place of a repeated id is inserted last and wins: ids
        // a, b, a give a the place 0. `indexRoster` picks the same one.
        for (qsizetype i = old.size() - 1; i >= 0; --i)
            before.insert(old[i].id, i);
        QSet<QString> seen;
        for (const Agent& agent : std::as_const(agents)) {
            // A repeated id is compared at its first place only and so announced at most once.
            if (seen.contains(agent.id))
                continue;
            seen.insert(agent.id);
            const auto at = before.constFind(agent.id);
            // An agent missing from the old list is no change in place; `agentsChanged` covers it.
            if (at != before.cend() && old[*at] != agent)
                changedIds.append(agent.id);
        }
    }
    // The derived facts first, so every announcement below sees them.
    indexRoster();
    q->refreshRosterFacts();
    if (orderChanged)
        Q_EMIT q->agentsChanged();
    for (const QString& id : std::as_const(changedIds))
        Q_EMIT q->agentChanged(id);
    if (orderChanged || !changedIds.isEmpty())
        touch(StoreChange::Roster);
    // Every write of the roster runs its side effects, changed or not.
    feedDriverInputs();
    giveMissingFaces();
    saveRosterSoon();
}

namespace {

// An agent without any recorded activity counts as 0 and so sorts below every agent with a
// positive time.
double activityOf(const Agent& agent)
{
    return agent.lastActivityAt.value_or(0);
}

// An agent a face run may give a face: one of its own, with no picture.
bool wantsFace(const Agent& agent)
{
    return !agent.isGroup && !agent.isRemoteRoom && !agent.id.isEmpty() && !agent.hasAvatar();
}

// Both the full rebuild and the change of a single agent make their entries here, so the two can
// be compared with each other.
Mentions::AgentName mentionName(const Agent& agent)
{
    return Mentions::AgentName{trimmedOfSpacesAndTabs(agent.name), agent.id, pictureSource(agent)};
}

} // namespace

// Rebuilds the index and the counters from the list alone. `changeAgentAt` keeps the same values
// up to date by differences, so a fact added here needs its counterpart there.
void AppStorePrivate::indexRoster()
{
    agentSlots.clear();
    agentSlots.reserve(agents.size());
    agentIdsRepeat = false;
    rosterSorted = true;
    hiddenAgents = 0;
    runningAgents = 0;
    facelessAgents.clear();
    // Read through a const pointer, as a non-const access could detach the shared list and copy
    // every agent.
    const Agent* const all = agents.constData();
    for (qsizetype i = 0; i < agents.size(); ++i) {
        const Agent& agent = all[i];
        // The first agent with an id keeps the slot, so look-ups by id find that one; later ones
        // only set the flag.
        if (agentSlots.contains(agent.id))
            agentIdsRepeat = true;
        else
            agentSlots.insert(agent.id, i);
        // Only a rise breaks the order: activities 5, 5, 3 are sorted, 3, 5 are not.
        if (i > 0 && activityOf(all[i - 1]) < activityOf(agent))
            rosterSorted = false;
        hiddenAgents += agent.isHidden ? 1 : 0;
        runningAgents += agent.isRunning ? 1 : 0;
        if (wantsFace(agent))
            facelessAgents.insert(agent.id);
    }
}

// Gives the place the agent at `index` would have with the activity `activityMs`, counted in the
// list after the move, as `changeAgentAt` takes it in `to`. Both searches are binary and need the
// other agents sorted by falling activity.
qsizetype AppStorePrivate::sortedPlace(qsizetype index, double activityMs) const
{
    const Agent* const all = agents.constData();
    const qsizetype n = agents.size();
    // The others stand sorted: the agent goes after every other agent at
    // least as recent as it is.
    const bool newerAbove = index > 0 && activityOf(all[index - 1]) < activityMs;
    if (newerAbove) {
        // With activities 9, 7, 5, 3, the agent at 2 rising to 8 passes the 7 but not the 9, so
        // the place is 1.
        const Agent* at = std::partition_point(all, all + index,
                                               [&](const Agent& other) { return activityOf(other) >= activityMs; });
        return at - all;
    }
    const Agent* at = std::partition_point(all + index + 1, all + n,
                                           [&](const Agent& other) { return activityOf(other) >= activityMs; });
    // One less, because the agent's own old slot above the found place closes up. With 9, 7, 5, 3,
    // the agent at 0 falling to 6 finds the 5 at place 2 and so lands at 1. If it passes nobody,
    // the found place is `index + 1` and it stays.
    return (at - all) - 1;
}

// Keeps the agent at its place even when its activity changed; nothing is sorted here.
void AppStorePrivate::replaceAgent(qsizetype index, Agent agent)
{
    if (changesInPlace()) {
        changeAgentAt(index, std::move(agent), index);
        return;
    }
    // The copy shares its data until the write below detaches it, so `agents` still holds the old
    // agent when `setAgents` compares the two lists.
    QList<Agent> list = agents;
    list[index] = std::move(agent);
    setAgents(std::move(list));
}

// Writes one agent, moves it to `to` (its place after the move) and updates the derived facts from
// its old and new content alone. The new agent must carry the id already held at `index`, since
// the index by id is rewritten for moves only.
void AppStorePrivate::changeAgentAt(qsizetype index, Agent agent, qsizetype to)
{
    const bool changed = std::as_const(agents)[index] != agent;
    const bool moved = to != index;
    if (changed || moved) {
        // The old content is kept, as the counters, the mention name and the announcements below
        // all depend on what differs from it.
        Agent before = std::exchange(agents[index], std::move(agent));
        if (moved) {
            // Rotating shifts only the agents between the two places. In a, b, c, d, moving 2 to 0
            // gives c, a, b, d, and moving 0 to 2 gives b, c, a, d.
            const auto at = agents.begin();
            if (to < index)
                std::rotate(at + to, at + index, at + index + 1);
            else
                std::rotate(at + index, at + index + 1, at + to + 1);
            // Only these places have shifted. The insert overwrites, so for an id held twice in
            // this stretch the later place would win, unlike in `indexRoster`: a move needs ids
            // that don't repeat.
            for (qsizetype i = std::min(index, to); i <= std::max(index, to); ++i)
                agentSlots.insert(std::as_const(agents)[i].id, i);
        }
        const Agent& after = std::as_const(agents)[to];
        // The facts the agent takes part in, from the agent alone.
        hiddenAgents += int(after.isHidden) - int(before.isHidden);
        // The difference is −1, 0 or 1: an agent that stops running takes one off, an unchanged
        // one nothing.
        runningAgents += int(after.isRunning) - int(before.isRunning);
        if (wantsFace(after))
            facelessAgents.insert(after.id);
        else
            facelessAgents.remove(after.id);
        // An agent that stays can break the order only against its two neighbours. A roster
        // already unsorted stays marked so until `indexRoster` runs again, and a move leaves the
        // mark as it was.
        if (rosterSorted && !moved) {
            const double activity = activityOf(after);
            rosterSorted = (to == 0 || activityOf(std::as_const(agents)[to - 1]) >= activity)
                && (to + 1 == agents.size() || activityOf(std::as_const(agents)[to + 1]) <= activity);
        }
        // A move changes the order of the mention names, and a change of `isGroup` takes the agent
        // from the names to the group ids or back, so both need the full rebuild.
        if (moved || before.isGroup != after.isGroup) {
            q->refreshRosterFacts();
        } else {
            // A rename or a new picture: the agent's name is looked for.
            if (!after.isGroup && (before.name != after.name || pictureSource(before) != pictureSource(after))) {
                const Mentions::AgentName name = mentionName(after);
                // The search reads through a const pointer; the list is detached, if shared, only
                // when the name really differs.
                const Mentions::AgentName* const held = mentionNames.constData();
                for (qsizetype i = 0; i < mentionNames.size(); ++i) {
                    if (held[i].id != after.id)
                        continue;
                    if (!(held[i] == name)) {
                        mentionNames[i] = name;
                        Q_EMIT q->mentionNamesChanged();
                    }
                    // The search must end here: after the write above, `held` may still point to
                    // the list's former data.
                    break;
                }
            }
            // The number of agents and the group ids can't differ in this branch, so of the
            // remaining facts only this one is checked.
            if (assign(hasHidden, hiddenAgents > 0))
                Q_EMIT q->hasHiddenChanged();
        }
        if (moved)
            Q_EMIT q->agentsChanged();
        if (changed)
            Q_EMIT q->agentChanged(after.id);
        touch(StoreChange::Roster);
    }
    feedDriverInputs();
    giveMissingFaces();
    saveRosterSoon();
}

void AppStorePrivate::setPinnedIds(const QStringList& pins)
{
    if (!assign(pinnedIds, pins))
        return;
    Q_EMIT q->pinnedIdsChanged();
    touch(StoreChange::Pins);
}

void AppStorePrivate::setTrayList(const TrayList& list)
{
    if (!assign(trayList, list))
        return;
    Q_EMIT q->trayListChanged();
    touch(StoreChange::Trays);
}

// --- Creation -------------------------------------------------------------------

AppStore::AppStore(Setup setup, QObject* parent) : RoutineStore(parent), d(std::make_unique<AppStorePrivate>(this))
{
    // Registered so that signals can carry these types through queued connections.
    qRegisterMetaType<RowsChange>();
    qRegisterMetaType<StoreChanges>();
    if (setup.settings) {
        // Settings passed in are only pointed to, not owned, and must outlive the store; without
        // them the store makes and owns a set of its own.
        d->settings = setup.settings;
    } else {
        d->ownSettings = std::make_unique<QSettings>();
        d->settings = d->ownSettings.get();
    }
    d->clock = setup.clock ? setup.clock : &Clock::system();
    d->sleeper = setup.sleeper ? setup.sleeper : &Sleeper::system();
    // Only the text of a draft is restored from the settings; the draft's other part starts empty.
    const QHash<QString, QString> stored = InitialValues::drafts(*d->settings);
    for (auto it = stored.cbegin(); it != stored.cend(); ++it)
        d->drafts.insert(it.key(), ComposerDraft{it.value(), {}});
    // Made after the settings and the sleeper are chosen, since it is given both.
    d->draftSaver = std::make_unique<DraftSaver>(*d->settings, QString::fromLatin1(InitialValues::draftsKey), *d->sleeper);
    d->lastComputerCatchUp = QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC);
    d->rebuild = new RebuildDriver(std::make_shared<RebuildClock>(*d->clock, *d->sleeper), this);
    // The lock is one of the two inputs of `sendingPaused`, so each change of it works the value
    // out again.
    QObject::connect(d->rebuild, &RebuildDriver::lockChanged, this, [this] { d->refreshSendingPaused(); });
}

AppStore::~AppStore()
{
    // While the settings the store was given still exist.
    d->draftSaver.reset();
    // This token is the one given to the notice timers, so their sleeps are told to end with the
    // store.
    d->lifetime.cancel();
    d->connection.cancel();
    // The worker finishes its job first; its result is posted to a store
    // that is gone and dropped.
    d->layoutQueue.reset();
    // Deleted by hand while the private side is whole, because the driver's `lockChanged` is
    // connected to a lambda that reads it. Left to the base class, this would come after `d` is
    // destroyed.
    delete d->rebuild;
    // `refreshSendingPaused` checks this pointer, so a late call reads no deleted driver.
    d->rebuild = nullptr;
}

// --- Scalar state -----------------------------------------------------------------

bool AppStore::isLive() const { return d->isLive; }
bool AppStore::isAsleep() const { return d->isAsleep; }
bool AppStore::isDown() const { return d->isDown; }
bool AppStore::isLoading() const { return d->isLoading; }
// A reference into the store's own state, like the others below: it shows later writes, so a
// caller that needs the present value across a change must copy it.
const std::optional<Account>& AppStore::account() const { return d->account; }
bool AppStore::accessBlocked() const { return d->accessBlocked; }
bool AppStore::hasReachedBox() const { return d->hasReachedBox; }
const std::optional<QString>& AppStore::problem() const { return d->problem; }
bool AppStore::rosterFailed() const { return d->rosterFailed; }
bool AppStore::rosterRetrying() const { return d->rosterRetrying; }
bool AppStore::showingSaved() const { return d->showingSaved; }
bool AppStore::hasAgents() const { return d->hasAgents; }
bool AppStore::hasHidden() const { return d->hasHidden; }
bool AppStore::waitingToSend() const { return d->waitingToSend; }
bool AppStore::hasBackend() const { return d->backend != nullptr; }
std::shared_ptr<AgentBackend> AppStore::backend() const { return d->backend; }
const std::optional<QString>& AppStore::openChat() const { return d->openChat; }
const std::optional<QString>& AppStore::windowSelection() const { return d->windowSelection; }
bool AppStore::isForeground() const { return d->isForeground; }
const std::optional<CanceledDraft>& AppStore::canceledDraft() const { return d->canceledDraft; }
const std::optional<ComposerNotice>& AppStore::composerNotice() const { return d->composerNotice; }
const std::optional<CallState>& AppStore::call() const { return d->call; }
const QList<double>& AppStore::callLevels() const { return d->callLevels; }
bool AppStore::followsRebuild() const { return d->followsRebuild; }
bool AppStore::readsServerCopy() const { return d->readsServerCopy; }
const std::shared_ptr<SavedChats>& AppStore::saved() const { return d->saved; }
const ComputerBook& AppStore::computer() const { return d->computer; }
RebuildDriver& AppStore::rebuild() const { return *d->rebuild; }

void AppStore::setAccount(const std::optional<Account>& account)
{
    if (!assign(d->account, account))
        return;
    Q_EMIT accountChanged();
    d->touch(StoreChange::Account);
    // The chat cache follows the signed-in account.
    d->reconcileSavedChats();
}

void AppStore::setAccountName(const QString& name)
{
    if (!d->account)
        return;
    // Changed in a copy, because `setAccount` compares with the account held; a name written
    // straight into that one would look unchanged and announce nothing.
    Account renamed = *d->account;
    renamed.name = name;
    setAccount(renamed);
}

FirstRunState& AppStore::firstRun() { return *d->firstRun; }

QStringList AppStore::agentIds() const
{
    QStringList ids;
    ids.reserve(d->agents.size());
    for (const Agent& agent : std::as_const(d->agents))
        ids.append(agent.id);
    return ids;
}

void AppStore::setProblem(const std::optional<QString>& problem)
{
    if (!assign(d->problem, problem))
        return;
    Q_EMIT problemChanged();
    d->touch(StoreChange::Problem);
}

std::optional<QString> AppStore::problemWords() const
{
    if (!d->problem)
        return std::nullopt;
    return PlainWords::forError(*d->problem, PlainWords::serviceUnavailable());
}

void AppStore::setOpenChat(const std::optional<QString>& chatId)
{
    if (!assign(d->openChat, chatId))
        return;
    // Leaving a chat puts its draft on disk (without waiting for the write).
    d->draftSaver->writeNow();
    Q_EMIT openChatChanged();
    d->touch(StoreChange::ChatState);
    d->feedDriverInputs();
}

void AppStore::setWindowSelection(const std::optional<QString>& chatId)
{
    if (!assign(d->windowSelection, chatId))
        return;
    // As with the open chat, the draft being left is written when the selection really changes,
    // and before any slot hears of it.
    d->draftSaver->writeNow();
    Q_EMIT windowSelectionChanged();
    d->touch(StoreChange::ChatState);
    d->feedDriverInputs();
}

void AppStore::setForeground(bool foreground)
{
    // Only the step from front to back saves the chats; a repeated false saves nothing again. The
    // new value is stored before the save runs.
    const bool leftFront = d->isForeground && !foreground;
    d->isForeground = foreground;
    if (leftFront)
        saveChatsNow();
}

void AppStore::clearComposerNotice()
{
    // Without a notice there is nothing to announce, so clearing twice signals once.
    if (!d->composerNotice)
        return;
    d->composerNotice.reset();
    Q_EMIT composerNoticeChanged();
    d->touch(StoreChange::Outbox);
}

void AppStore::postComposerNotice(const QString& agentId, const QString& text, double seconds)
{
    // Every notice gets a new id, even for the same text, and replaces the one on display. If one
    // is posted at 0 s for 5 s and another at 3 s for 5 s, the first timer finds a foreign id at 5
    // s and leaves it, and the second clears its own at 8 s.
    const ComposerNotice notice{QUuid::createUuid(), agentId, text};
    d->composerNotice = notice;
    Q_EMIT composerNoticeChanged();
    d->touch(StoreChange::Outbox);
    // A reset keeps the notice, so its timer outlives connections.
    AppStorePrivate::detach(noticeTimer(QPointer<AppStore>(this), d->sleeper, notice.id, seconds, d->lifetime));
}

// Splits the state into the call proper and its levels, each compared and announced by itself, so
// a tick that brings only new levels does not make the views of the call update.
void AppStore::applyCallState(const std::optional<CallState>& state, std::optional<quint64> sequence)
{
    // An equal number still passes: with 7 held, 6 is dropped and 7 applied. A state without a
    // number is not checked at all.
    if (sequence && d->callSequence && *sequence < *d->callSequence)
        return; // older than the state held: a late level tick can't revive an ended call
    // Kept for an ended call too, which is what turns away its late ticks. A state without a
    // number clears it, and the next numbered state is then taken whatever its number.
    d->callSequence = sequence;
    if (!state) {
        if (d->call) {
            d->call.reset();
            Q_EMIT callChanged();
            d->touch(StoreChange::Connection);
        }
        // Checked apart from the call, so levels left over without a call are cleared and
        // announced as well.
        if (!d->callLevels.isEmpty()) {
            d->callLevels.clear();
            Q_EMIT callLevelsChanged();
        }
        return;
    }
    CallState levelFree = *state;
    // The levels are taken out of the copy, so the comparison below sees two states without levels
    // and finds no change when only the levels moved.
    QList<double> levels = std::exchange(levelFree.levels, {});
    if (assign(d->call, std::optional<CallState>(levelFree))) {
        Q_EMIT callChanged();
        d->touch(StoreChange::Connection);
    }
    if (assign(d->callLevels, levels))
        Q_EMIT callLevelsChanged();
}

void AppStore::setReportsRosterFailure(bool on) { d->reportsRosterFailure = on; }
void AppStore::setFollowsRebuild(bool on)
{
    d->followsRebuild = on;
    // The flag is the other input of `sendingPaused`, so switching it takes effect at once, even
    // while the driver is already locked.
    d->refreshSendingPaused();
}

bool AppStore::sendingPaused() const { return d->sendingPaused; }

void AppStorePrivate::refreshSendingPaused()
{
    // Sending is paused only while the store follows the rebuild and the driver is hard locked.
    // The pointer is tested because there is no driver before the constructor makes it or after
    // the destructor deletes it.
    if (!assign(sendingPaused, followsRebuild && rebuild && rebuild->isHardLocked()))
        return;
    Q_EMIT q->sendingPausedChanged();
    touch(StoreChange::Outbox);
}
void AppStore::setReadsServerCopy(bool on) { d->readsServerCopy = on; }
void AppStore::setStartsDiskSaver(bool on) { d->startsDiskSaver = on; }
void AppStore::setSaved(std::shared_ptr<SavedChats> saved) { d->saved = std::move(saved); }

// --- Roster facts ---------------------------------------------------------------------

const QList<Agent>& AppStore::agents() const { return d->agents; }
const QList<Mentions::AgentName>& AppStore::mentionNames() const { return d->mentionNames; }
QSet<QString> AppStore::groupIds() const { return d->groupIds; }

// Derives the facts from the whole roster and announces just the ones that differ. It reads the
// hidden counter instead of counting, so that counter must be up to date first: `setAgents` runs
// `indexRoster` before it.
void AppStore::refreshRosterFacts()
{
    QList<Mentions::AgentName> names;
    QSet<QString> groups;
    // One pass in roster order, so the mention names stand in that order; groups give an id but no
    // name.
    for (const Agent& agent : std::as_const(d->agents)) {
        if (agent.isGroup)
            groups.insert(agent.id);
        else
            names.append(mentionName(agent));
    }
    if (assign(d->mentionNames, names))
        Q_EMIT mentionNamesChanged();
    if (assign(d->groupIds, groups))
        Q_EMIT groupIdsChanged();
    if (assign(d->hasAgents, !d->agents.isEmpty()))
        Q_EMIT hasAgentsChanged();
    if (assign(d->hasHidden, d->hiddenAgents > 0))
        Q_EMIT hasHiddenChanged();
}

const Agent* AppStore::agent(const QString& id) const
{
    const qsizetype index = agentIndex(id);
    // Read as const, since a detaching access would move the agents and leave pointers handed out
    // earlier dangling.
    return index < 0 ? nullptr : &std::as_const(d->agents)[index];
}

qsizetype AppStore::agentIndex(const QString& id) const
{
    // −1 for an id the roster doesn't hold; for a repeated id, the first place.
    return d->agentSlots.value(id, -1);
}

QList<Agent> AppStore::members(const Agent& group) const
{
    // In the order of the group's own list; members the roster doesn't hold are left out, so the
    // result can be shorter than `memberIds`.
    QList<Agent> result;
    for (const QString& id : group.memberIds)
        if (const Agent* member = agent(id))
            result.append(*member);
    return result;
}

QList<Agent> AppStore::pinnedAgents() const
{
    QList<Agent> result;
    // In pin order, not roster order. A pin whose agent is hidden or gone is skipped here but
    // stays in `pinnedIds`.
    for (const QString& id : std::as_const(d->pinnedIds))
        if (const Agent* pinned = agent(id); pinned && !pinned->isHidden)
            result.append(*pinned);
    return result;
}

QList<Agent> AppStore::unpinnedAgents() const
{
    // A set, so each agent of the roster is checked without walking the list of pins.
    const QSet<QString> pins(d->pinnedIds.begin(), d->pinnedIds.end());
    QList<Agent> result;
    for (const Agent& agent : std::as_const(d->agents))
        if (!agent.isHidden && !pins.contains(agent.id))
            result.append(agent);
    return result;
}

QList<Agent> AppStore::hiddenAgents() const
{
    QList<Agent> result;
    for (const Agent& agent : std::as_const(d->agents))
        if (agent.isHidden)
            result.append(agent);
    return result;
}

// --- Keyed reads ----------------------------------------------------------------------

std::optional<QString> AppStore::step(const QString& agentId) const
{
    // Looked up with `constFind` to tell a missing entry from a stored empty text: the first gives
    // none, the second the empty text.
    const auto it = d->steps.constFind(agentId);
    return it == d->steps.cend() ? std::nullopt : std::optional(*it);
}

std::optional<LocalAsk> AppStore::localAsk(const QString& chatId) const
{
    const auto it = d->localAsks.constFind(chatId);
    return it == d->localAsks.cend() ? std::nullopt : std::optional(*it);
}

std::optional<QList<Routine>> AppStore::routines(const QString& agentId) const
{
    const auto it = d->routinesByAgent.constFind(agentId);
    // None means no entry for the agent; a stored list without routines comes back as an empty
    // list.
    return it == d->routinesByAgent.cend() ? std::nullopt : std::optional(*it);
}

std::optional<QString> AppStore::pendingAnswer(const QString& entryId) const
{
    const auto it = d->pendingAnswers.constFind(entryId);
    return it == d->pendingAnswers.cend() ? std::nullopt : std::optional(*it);
}

std::optional<qint64> AppStore::pressedProduct(const QString& entryId) const
{
    const auto it = d->pressedProducts.constFind(entryId);
    return it == d->pressedProducts.cend() ? std::nullopt : std::optional(*it);
}

std::optional<QString> AppStore::answeredPurchase(const QString& entryId) const
{
    const auto it = d->answeredPurchases.constFind(entryId);
    return it == d->answeredPurchases.cend() ? std::nullopt : std::optional(*it);
}

const QStringList& AppStore::pinnedIds() const { return d->pinnedIds; }
const std::optional<QList<SidebarSection>>& AppStore::sidebarSections() const { return d->sidebarSections; }
const TrayList& AppStore::trayList() const { return d->trayList; }
// Unlike the reads above, a chat without a draft and one with an empty draft give the same empty
// text.
QString AppStore::draft(const QString& chatId) const { return d->drafts.value(chatId).text; }
ComposerDraft AppStore::composerDraft(const QString& chatId) const { return d->drafts.value(chatId); }

} // namespace pelmar
