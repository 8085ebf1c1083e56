// The on-disk chat cache as the store uses it (restore at connect, owner
// checks, batched saves) and the service's copy of the chat list and of a
// chat's latest lines, shown until the agents' service answers.

#include "core/backend/AgentBackend.h"
#include "core/base/Clock.h"
#include "core/cache/SavedChats.h"
#include "core/common/AppLanguage.h"
#include "core/sidebar/SidebarSections.h"
#include "core/store/AppStorePrivate.h"
#include "core/wire/JSONRead.h"

#include <QUrl>

namespace pelmar {

namespace {

// Changes made within this time of the first are written together.
constexpr std::chrono::seconds saveDelay{2};
// How many of a chat's latest lines the service's copy is asked for.
constexpr int serverLineCount = 300;

// An empty result means the owner is not known yet; saving then waits, while restoring accepts
// what the cache holds.
std::optional<SavedChatsOwner> currentOwner(const std::optional<Account>& account)
{
    return SavedChatsOwner::fromAccount(account);
}

// A record belongs to the signed-in account, or no account is known yet.
bool belongs(const SavedChatsOwner& saved, const std::optional<SavedChatsOwner>& current)
{
    // With no current owner any record passes, so a cache can be shown before the account is
    // known; reconcileSavedChats() makes the strict check once there is an owner.
    return !current || SavedChatsOwner::matches(saved, *current);
}

} // namespace

// --- Saving ------------------------------------------------------------------------------

void AppStorePrivate::saveRosterSoon()
{
    // The flag outlives a save that has to leave the roster out, so a later save still writes it.
    rosterToSave = true;
    scheduleSave();
}

void AppStorePrivate::saveLayoutSoon()
{
    // Stays set while pins or sections on show come from the cache, see saveChatsNow().
    layoutToSave = true;
    scheduleSave();
}

// Sets no flag of its own: the chats to write must already be in chatsToSave. It also restarts the
// wait for flags left by an earlier save.
void AppStorePrivate::saveChatsSoon()
{
    scheduleSave();
}

// Starts one wait for a whole burst: changes at 0 s and 1.5 s are both written at 2 s. Without a
// cache it does nothing, though the flags set by the callers remain.
void AppStorePrivate::scheduleSave()
{
    // A pending save writes this change too: the wait is never restarted.
    if (!saved || saving)
        return;
    // A child token lets saveChatsNow() and resetSaving() end this one wait without cancelling the
    // store's lifetime token.
    const CancelToken token = lifetime.child();
    saving = token;
    detach(saveLater(QPointer<AppStore>(q), token, saveEpoch));
}

// The store can be destroyed during the sleep, so it is held by QPointer and tested again
// afterwards. The epoch is taken by value to show whether a reset came in between.
QCoro::Task<> AppStorePrivate::saveLater(QPointer<AppStore> store, CancelToken token, qint64 epoch)
{
    if (!store)
        co_return;
    // A sleep that throws ends the wait like one that ran out; the checks after it decide whether
    // to save.
    try {
        auto sleep = store->d->sleeper->sleep(saveDelay, token);
        co_await std::move(sleep);
    } catch (...) {
    }
    // A direct save or a reset of the saving overtook this one.
    if (!store || token.isCancelled() || store->d->saveEpoch != epoch)
        co_return;
    // Cleared before the save, so saveChatsNow() finds no wait to cancel and a later change can
    // start a new one.
    store->d->saving.reset();
    store->saveChatsNow();
}

void AppStore::saveChatsNow()
{
    // This save covers what the pending wait would have written. If it returns early below, no
    // wait is left, and the next scheduled save picks up the flags.
    if (d->saving) {
        d->saving->cancel();
        d->saving.reset();
    }
    // Until the live roster is read there is nothing of the service's to
    // keep; the flags stay for the next save.
    const std::optional<SavedChatsOwner> owner = currentOwner(d->account);
    if (!d->saved || !d->hasReachedBox || !d->backend || !owner)
        return;
    SavedChats& saved = *d->saved;

    // A roster that came from the cache or the service's copy is provisional and is not written;
    // the flag stays set until a live one is there.
    if (d->rosterToSave && !d->showingSaved) {
        saved.saveRoster(d->agents, *owner);
        QSet<QString> ids;
        for (const Agent& agent : std::as_const(d->agents))
            ids.insert(agent.id);
        saved.keepChats(ids);
        d->rosterToSave = false;
    }
    // Pins and sections go into one record, so either of them still coming from the cache holds
    // back both. With live pins but cached sections, nothing is written yet.
    if (d->layoutToSave && !d->pinsKept && !d->sectionsKept) {
        saved.saveLayout(d->pinnedIds, d->sidebarSections, *owner);
        d->layoutToSave = false;
    }
    // Built again here because the roster branch above may have been skipped.
    QSet<QString> inRoster;
    for (const Agent& agent : std::as_const(d->agents))
        inRoster.insert(agent.id);
    for (const QString& chatId : std::as_const(d->chatsToSave)) {
        // Provisional lines are never written back.
        if (d->savedLines.contains(chatId) || d->loadFailed.contains(chatId) || !inRoster.contains(chatId))
            continue;
        const auto lines = d->transcripts.constFind(chatId);
        if (lines == d->transcripts.cend())
            continue;
        saved.saveLines(chatId, *lines, d->olderBefore.contains(chatId));
    }
    // Chats skipped in the loop leave the list too; they are written once something adds them
    // again.
    d->chatsToSave.clear();
}

// Resets the state in memory and leaves the cache on disk alone; forgetSavedChats() clears that as
// well.
void AppStorePrivate::resetSaving()
{
    if (saving) {
        saving->cancel();
        saving.reset();
    }
    // restoreSavedView() holds no cancel token, so the changed epoch is what tells it to stop.
    ++saveEpoch;
    rosterToSave = false;
    layoutToSave = false;
    pinsKept = false;
    sectionsKept = false;
    chatsToSave.clear();
    setShowingSaved(false);
    listFromServer = false;
    savedLines.clear();
    savedOlder.clear();
    serverLinesAsked.clear();
    // A listAgents() answer that arrives later then has no callback to run.
    onListShown = {};
}

void AppStore::forgetSavedChats()
{
    // The reset comes first, so a waiting save cannot put the old chats back after the cache is
    // cleared.
    d->resetSaving();
    if (d->saved)
        d->saved->clearAll();
}

// --- Restoring --------------------------------------------------------------------------

QCoro::Task<bool> AppStorePrivate::restoreSavedView(QPointer<AppStore> store, qint64 connectNumber)
{
    // Returns false when the connect it belongs to was overtaken, true otherwise, also without a
    // cache. After each co_await, d may be used only once current() has found the store alive.
    AppStorePrivate* const d = store->d.get();
    const std::shared_ptr<SavedChats> saved = d->saved;
    if (!saved)
        co_return true;
    const std::shared_ptr<AgentBackend> backend = d->backend;
    const std::optional<SavedChatsOwner> owner = currentOwner(d->account);
    qint64 epoch = d->saveEpoch;
    // A reset of the saving (every reset, a sign-out's forgetting) moves
    // the epoch on: what was read before it is stale.
    const auto current = [&] {
        // The owner is compared as an optional, so an account that becomes known during a read
        // also makes the restore stale.
        return store && d->connects == connectNumber && d->backend == backend && d->saved == saved
            && d->saveEpoch == epoch && currentOwner(d->account) == owner;
    };

    if (d->agents.isEmpty()) {
        auto rosterRead = saved->loadRosterLater();
        const std::optional<SavedChats::Roster> roster = co_await std::move(rosterRead);
        if (!current())
            co_return false;
        d->restoreSavedRoster(roster);
        epoch = d->saveEpoch; // another account's roster resets the saving itself
    }
    auto layoutRead = saved->loadLayoutLater();
    const std::optional<SavedChats::Layout> layout = co_await std::move(layoutRead);
    if (!current())
        co_return false;
    d->restoreSavedLayout(layout);
    // Read only while no catalog is there at all, and for the current language.
    if (d->catalog.isEmpty() && d->catalogEntries.isEmpty()) {
        auto catalogRead = saved->loadCatalogLater(AppLanguage::currentCode());
        const std::optional<JSON> answer = co_await std::move(catalogRead);
        if (!current())
            co_return false;
        d->restoreSavedCatalog(answer);
    }
    co_return true;
}

void AppStorePrivate::restoreSavedRoster(const std::optional<SavedChatsRoster>& roster)
{
    // Tested again after the read, as live agents must not be replaced by cached ones.
    if (!saved || !agents.isEmpty())
        return;
    if (!roster || roster->agents.isEmpty())
        return;
    if (!belongs(roster->owner, currentOwner(account))) {
        // The whole cache was another account's.
        resetSaving();
        saved->clearAll();
        return;
    }
    // Set before the agents, so code reached from setAgents() already sees the roster as
    // provisional.
    setShowingSaved(true);
    listFromServer = false;
    setAgents(Agent::sortedByRecentActivity(roster->agents));
}

// Pins and sections are judged apart: with pins already there and sections unknown, only the
// sections are taken from the cache.
void AppStorePrivate::restoreSavedLayout(const std::optional<SavedChatsLayout>& layout)
{
    if (!saved)
        return;
    if (!layout || !belongs(layout->owner, currentOwner(account)))
        return;
    if (pinnedIds.isEmpty() && !layout->pinnedIds.isEmpty()) {
        setPinnedIds(layout->pinnedIds);
        // Holds back saving the layout, and lets dropCacheOfAnotherOwner() tell cached pins from
        // live ones.
        pinsKept = true;
    }
    // Sections already known, even none, are never replaced by the cache's.
    if (!sidebarSections && layout->sections) {
        setSidebarSections(SidebarSections::normalize(*layout->sections));
        sectionsKept = true;
    }
}

QCoro::Task<> AppStore::restoreSavedLines(QString chatId)
{
    QPointer<AppStore> self(this);
    const std::shared_ptr<SavedChats> saved = d->saved;
    // Asked again after each read, since the real transcript may arrive or the agent may go
    // meanwhile. It reads d, so self must be tested first.
    const auto useful = [&] { return d->saved == saved && !d->transcripts.contains(chatId) && agent(chatId); };
    if (!saved || !useful())
        co_return;
    auto read = saved->loadLinesLater(chatId);
    const std::optional<SavedChats::Lines> lines = co_await std::move(read);
    if (!self || !lines || !useful())
        co_return;
    // The lines are judged by the owner of the roster saved with them. With no account known or no
    // roster saved, they are shown unchecked.
    if (const std::optional<SavedChatsOwner> owner = currentOwner(d->account)) {
        auto rosterRead = saved->loadRosterLater();
        const std::optional<SavedChats::Roster> roster = co_await std::move(rosterRead);
        if (!self || !useful())
            co_return;
        // Lines of a cache whose roster is another account's are not shown.
        if (roster && !SavedChatsOwner::matches(roster->owner, *owner))
            co_return;
    }
    QSet<QString> ids;
    for (const Entry& entry : lines->entries)
        ids.insert(entry.id);
    // Recorded before setTranscript(), so the lines count as provisional from the moment they
    // appear. The ids later separate them from lines added locally.
    d->savedLines.insert(chatId, ids);
    if (lines->hasOlder)
        d->savedOlder.insert(chatId);
    else
        d->savedOlder.remove(chatId);
    setTranscript(chatId, lines->entries, false);
}

// Tells whether provisional lines miss the chat's last message. With saved ids a and b, a last
// message b is not stale and c is. An unknown agent or last message counts as stale; a chat
// without provisional lines does not.
bool AppStore::savedLinesAreStale(const QString& chatId) const
{
    const auto saved = d->savedLines.constFind(chatId);
    if (saved == d->savedLines.cend())
        return false;
    const Agent* known = agent(chatId);
    return !known || !known->lastMessageId || !saved->contains(*known->lastMessageId);
}

void AppStorePrivate::dropProvisionalLines()
{
    // The keys are copied because a receiver of transcriptChanged may change savedLines during the
    // loop.
    const QList<QString> chats = savedLines.keys();
    for (const QString& chatId : chats) {
        transcripts.remove(chatId);
        heldMerges.remove(chatId);
        ++transcriptsVersion;
        Q_EMIT q->transcriptChanged(chatId);
        dropRows(chatId);
    }
    if (!chats.isEmpty())
        touch(StoreChange::Transcripts | StoreChange::Rows);
    savedLines.clear();
    savedOlder.clear();
}

void AppStorePrivate::reconcileSavedChats()
{
    const std::optional<SavedChatsOwner> owner = currentOwner(account);
    if (!saved || !owner)
        return;
    detach(reconcileLater(QPointer<AppStore>(q), saved, *owner));
}

QCoro::Task<> AppStorePrivate::reconcileLater(QPointer<AppStore> store, std::shared_ptr<SavedChats> saved,
                                              SavedChatsOwner owner)
{
    // Both reads are queued at once, so they see the same cache.
    auto rosterRead = saved->loadRosterLater();
    auto layoutRead = saved->loadLayoutLater();
    const std::optional<SavedChats::Roster> roster = co_await std::move(rosterRead);
    const std::optional<SavedChats::Layout> layout = co_await std::move(layoutRead);
    // Another cache or account since then has a check of its own.
    if (!store || store->d->saved != saved || currentOwner(store->d->account) != owner)
        co_return;
    AppStorePrivate* const d = store->d.get();
    // A missing record counts as a match, but one foreign record is enough to drop the whole
    // cache, even if the other one is the account's own.
    const bool matches = (!roster || SavedChatsOwner::matches(roster->owner, owner))
        && (!layout || SavedChatsOwner::matches(layout->owner, owner));
    if (!matches)
        d->dropCacheOfAnotherOwner();
    // Saves tried before the account was known left their changes pending; this starts the wait
    // for them.
    if (d->rosterToSave || d->layoutToSave || !d->chatsToSave.isEmpty())
        d->saveChatsSoon();
}

// Needs a cache to be set, which reconcileLater() has checked. Provisional lines go whether they
// came from the cache or the service, while a roster from the service stays.
void AppStorePrivate::dropCacheOfAnotherOwner()
{
    saved->clearAll();
    dropProvisionalLines();
    // A roster read from the service's copy is the account's own.
    if (showingSaved && !listFromServer) {
        setShowingSaved(false);
        setAgents({});
    }
    if (pinsKept) {
        setPinnedIds({});
        pinsKept = false;
    }
    if (sectionsKept) {
        // Back to unknown rather than to an empty list, since restoreSavedLayout() treats an empty
        // list as known.
        setSidebarSections(std::nullopt);
        sectionsKept = false;
    }
}

// --- The service's copy -----------------------------------------------------------------

QCoro::Task<> AppStore::listAgents()
{
    QPointer<AppStore> self(this);
    const std::shared_ptr<AgentBackend> backend = d->backend;
    if (!backend)
        co_return;
    std::optional<JSON> answer;
    try {
        auto call = backend->callAPI(QStringLiteral("chats/agents"), std::nullopt, std::nullopt);
        answer = co_await std::move(call);
    } catch (...) {
        // A failed call leaves the roster on show as it was.
        co_return;
    }
    // The live roster, once read, outranks the copy.
    if (!self || d->backend != backend || d->hasReachedBox)
        co_return;
    // Elements that do not decode are skipped; if none is left, the current roster stays.
    QList<Agent> list;
    if (const JSON::Array* agents = JSONRead::array(*answer, u"agents"))
        for (const JSON& element : *agents)
            if (auto decoded = Agent::fromJSON(element))
                list.append(*decoded);
    if (list.isEmpty())
        co_return;
    // The copy is provisional as well, so it is shown but not written to the cache.
    d->setShowingSaved(true);
    d->listFromServer = true;
    d->setAgents(Agent::sortedByRecentActivity(std::move(list)));
    if (d->onListShown) {
        // Called through a copy, because the callback may replace or clear onListShown while it
        // runs.
        const std::function<void()> shown = d->onListShown;
        shown();
    }
}

// True while the chat has provisional lines, no transcript or an empty one; real lines make it
// false.
bool AppStore::needsServerLines(const QString& chatId) const
{
    if (d->savedLines.contains(chatId))
        return true;
    const auto lines = d->transcripts.constFind(chatId);
    return lines == d->transcripts.cend() || lines->isEmpty();
}

QCoro::Task<> AppStore::readServerLines(QString chatId)
{
    QPointer<AppStore> self(this);
    const std::shared_ptr<AgentBackend> backend = d->backend;
    if (!d->readsServerCopy || !backend || d->serverLinesAsked.contains(chatId) || !needsServerLines(chatId))
        co_return;
    // Marks the request as running, so a second call for the same chat returns at once.
    d->serverLinesAsked.insert(chatId);
    // Encoding keeps an id from being read as further parameters: a&b is sent as a%26b.
    const QString path = QStringLiteral("chats/lines?agentId=") + QString::fromLatin1(QUrl::toPercentEncoding(chatId))
        + QStringLiteral("&limit=") + QString::number(serverLineCount);
    // Stays empty when the call throws, so control still reaches the removal of the mark at the
    // end.
    std::optional<JSON> answer;
    try {
        auto call = backend->callAPI(path, std::nullopt, std::nullopt);
        answer = co_await std::move(call);
    } catch (...) {
    }
    if (!self)
        co_return;
    // The real transcript may have come while the copy was read.
    if (answer && d->backend == backend && needsServerLines(chatId)) {
        QList<Entry> entries;
        if (const JSON::Array* array = JSONRead::array(*answer, u"entries"))
            for (const JSON& element : *array)
                if (auto entry = Entry::fromJSON(element))
                    entries.append(*entry);
        if (!entries.isEmpty()) {
            // Old provisional lines give way to the copy and others are kept. With a, b and x on
            // show and a, b provisional, only x is merged into the answer.
            const QSet<QString> provisional = d->savedLines.value(chatId);
            QList<Entry> local;
            for (const Entry& entry : d->transcripts.value(chatId))
                if (!provisional.contains(entry.id))
                    local.append(entry);
            QList<Entry> merged = mergeEntries(entries, local);
            QSet<QString> ids;
            for (const Entry& entry : std::as_const(merged))
                ids.insert(entry.id);
            // The chat stays provisional under the new ids, so saveChatsNow() leaves it out.
            d->savedLines.insert(chatId, ids);
            if (JSONRead::flag(*answer, u"hasOlder"))
                d->savedOlder.insert(chatId);
            else
                d->savedOlder.remove(chatId);
            d->setLoadFailed(chatId, false);
            setTranscript(chatId, std::move(merged), false);
        }
    }
    // Removed after success and failure alike, so the chat can be asked for again.
    d->serverLinesAsked.remove(chatId);
}

} // namespace pelmar
