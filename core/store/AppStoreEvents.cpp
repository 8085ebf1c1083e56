// The application of the service's events, the connection state and the
// catch-up after a dropped stream.

#include "core/backend/AgentBackend.h"
#include "core/common/AppLanguage.h"
#include "core/diagnostics/Trace.h"
#include "core/store/AppStorePrivate.h"

namespace pelmar {

// One loop per connection: wait for an event, gather what else is queued, apply it all, wait
// again. It is static and holds the store weakly, so waiting does not keep the store alive.
QCoro::Task<> AppStorePrivate::listen(QPointer<AppStore> store, BackendEventStream stream, CancelToken token)
{
    for (;;) {
        std::optional<BackendEvent> event;
        try {
            auto next = stream.next(token);
            event = co_await std::move(next);
        } catch (...) {
            co_return; // cancelled by a reset or the store's end
        }
        // No event means the stream has ended. The store is tested here because it may have gone
        // during the wait, or during the previous batch.
        if (!event || !store)
            co_return;
        // Everything already queued goes in the same batch.
        QList<BackendEvent> batch{std::move(*event)};
        // tryNext does not suspend, so the store tested above is still there when the batch is
        // applied. With one event awaited and 19 queued, applyBatch runs once with 20.
        while (auto more = stream.tryNext())
            batch.append(std::move(*more));
        store->applyBatch(batch);
    }
}

// Applies the events in order, then rebuilds each chat collected in batchRebuilds once. That
// container is a set, so five changes collected for one chat cost one rebuild.
void AppStore::applyBatch(const QList<BackendEvent>& events)
{
    QPointer<AppStore> self(this);
    // A copy, because reset puts a fresh token into `d->connection`. Asking the member later would
    // test the new connection and miss that the old one was cancelled.
    const CancelToken connection = d->connection;
    ++d->batchDepth;
    for (const BackendEvent& event : events) {
        apply(event);
        // The store and its `d` are gone, so the depth is not lowered and nothing below may run.
        if (!self)
            return;
        // A reset from a hook ends the batch: the rest belonged to the
        // connection it ended.
        if (connection.isCancelled())
            break;
    }
    // Lowered before the rebuilds so that they run outside the batch. The set is swapped out
    // first, so a chat added during the loop cannot disturb the iteration.
    --d->batchDepth;
    const QSet<QString> chats = std::exchange(d->batchRebuilds, {});
    for (const QString& chatId : chats)
        rebuildRows(chatId);
    d->flushChanges();
}

// Handles one event by its type. Reads from the service are not awaited here but scheduled through
// `later`, with a weak pointer to the store, so the rest of the batch does not wait for them.
void AppStore::apply(const BackendEvent& event)
{
    Trace::mark(QStringLiteral("handling ") + event.summary(), *d->clock);
    QPointer<AppStore> self(this);

    if (const auto* roster = event.as<BackendEvent::Agents>()) {
        // The hook comes before the lock test, so it also hears of rosters that are held back.
        if (rosterNews)
            rosterNews(RosterNews{RosterNews::Kind::roster, roster->agents});
        // During a hard lock the roster on show is left alone, and rosterHeld records that news
        // was passed over.
        if (d->followsRebuild && d->rebuild->isHardLocked()) {
            d->rosterHeld = true;
            return;
        }
        d->setShowingSaved(false);
        QList<Agent> list = Agent::sortedByRecentActivity(roster->agents);
        // The open chat's unread mark and the pending faces are worked in before the comparison,
        // so a roster that differs only in those does not replace the list.
        list = d->applyPendingFaces(d->clearOpenChatUnread(std::move(list)));
        if (list != d->agents)
            d->setAgents(std::move(list));
        d->catchUpOpenChat();
    } else if (const auto* upserted = event.as<BackendEvent::AgentUpserted>()) {
        const Agent& agent = upserted->agent;
        if (rosterNews)
            rosterNews(RosterNews{RosterNews::Kind::update, {agent}});
        if (d->followsRebuild && d->rebuild->isHardLocked()) {
            d->rosterHeld = true;
            return;
        }
        const qsizetype index = agentIndex(agent.id);
        // Changing in place needs a sorted roster that already holds the agent; a new agent has
        // index -1 and takes the path below.
        if (d->changesInPlace() && d->rosterSorted && index >= 0) {
            // One agent of a sorted roster: it changes in its slot, or
            // moves to the place its activity gives it.
            if (std::as_const(d->agents)[index] == agent)
                return;
            Agent changed = agent;
            d->clearOpenChatUnread(changed);
            d->applyPendingFace(changed);
            // An agent without an activity time is placed as if it were 0.
            d->changeAgentAt(index, std::move(changed), d->sortedPlace(index, agent.lastActivityAt.value_or(0)));
        } else {
            // An agent equal to the one held changes nothing. Otherwise the old version is left
            // out and the new one appended: with a, b, c held and b changed, the list is a, c, b
            // before sorting.
            if (d->agents.contains(agent))
                return;
            QList<Agent> list;
            list.reserve(d->agents.size() + 1);
            for (const Agent& held : std::as_const(d->agents))
                if (held.id != agent.id)
                    list.append(held);
            list.append(agent);
            Agent::sortByRecentActivity(list);
            d->setAgents(d->applyPendingFaces(d->clearOpenChatUnread(std::move(list))));
        }
        if (d->openChat == agent.id)
            d->catchUpOpenChat();
    } else if (const auto* transcript = event.as<BackendEvent::Transcript>()) {
        d->applyTranscriptChange(transcript->change);
    } else if (const auto* step = event.as<BackendEvent::Step>()) {
        if (step->running) {
            // The id is stored even when the summary stays the same, because the stop is matched
            // against it. Only a changed summary is signalled.
            d->running.insert(step->agentId, step->id);
            const auto shown = d->steps.constFind(step->agentId);
            if (shown == d->steps.cend() || *shown != step->summary) {
                d->steps.insert(step->agentId, step->summary);
                Q_EMIT stepChanged(step->agentId);
                d->touch(StoreChange::Steps);
            }
        } else if (d->running.value(step->agentId) == step->id && d->running.contains(step->agentId)) {
            // Only the stop of the step that runs: an older step's stop
            // arriving late changes nothing.
            d->running.remove(step->agentId);
            if (d->steps.remove(step->agentId)) {
                Q_EMIT stepChanged(step->agentId);
                d->touch(StoreChange::Steps);
            }
        }
    } else if (const auto* connection = event.as<BackendEvent::Connection>()) {
        const bool live = connection->live;
        // This and wasAsleep must be read before the setters below overwrite the old state. Two
        // live events in a row give cameBack only for the first.
        const bool cameBack = live && !d->isLive;
        const bool wasAsleep = d->isAsleep;
        if (live)
            d->setAsleep(false);
        d->setLive(live);
        // Equal values mean the two flags contradict each other: live while marked down, or not
        // live while not marked down. Only then does setDown run, so a repeated event does not
        // repeat its work.
        if (d->isDown == live)
            setDown(!live);
        if (cameBack && d->backend) {
            d->catchUpComputers();
            const std::shared_ptr<AgentBackend> backend = d->backend;
            d->later([self] { return self->loadTrays(); });
            d->later([self] { return self->sendUserLanguage(AppLanguage::currentCode()); });
            d->later([self, backend] { return self->d->catchUpMigration(backend); });
            // After sleep the pins and host settings are read again too; after a plain drop only
            // the roster and the open chat are.
            d->later([self, wasAsleep] { return AppStorePrivate::refreshFromServer(self, wasAsleep); });
        }
    } else if (const auto* asleep = event.as<BackendEvent::ComputerAsleep>()) {
        d->setAsleep(asleep->asleep);
    } else if (const auto* settings = event.as<BackendEvent::SettingsChanged>()) {
        const QStringList& names = settings->names;
        // An empty list of names is treated as a change of every setting, so both reads are
        // started.
        if (names.isEmpty() || names.contains(QStringLiteral("pinnedAgentIds")))
            d->later([self] { return self->loadPins(); });
        if (names.isEmpty() || names.contains(QStringLiteral("sidebarSections")))
            d->later([self] { return self->getHostSettings(); });
    } else if (const auto* automations = event.as<BackendEvent::Automations>()) {
        QList<Routine> list;
        for (const JSON& object : automations->automations)
            if (auto routine = Routine::decode(object))
                list.append(*routine);
        // An agent without an entry is not the same as one with an empty list: its first empty
        // list is still stored and signalled.
        const auto held = d->routinesByAgent.constFind(automations->agentId);
        if (held != d->routinesByAgent.cend() && *held == list)
            return;
        d->routinesByAgent.insert(automations->agentId, list);
        Q_EMIT routinesChanged(automations->agentId);
        d->touch(StoreChange::Routines);
    } else if (event.is<BackendEvent::Computer>() || event.is<BackendEvent::DiskPressure>()
               || event.is<BackendEvent::ComputerAction>() || event.is<BackendEvent::Subagents>()) {
        d->applyComputerEvent(event);
    } else if (const auto* migration = event.as<BackendEvent::Migration>()) {
        d->rebuild->receiveMigration(migration->event);
    } else if (const auto* tray = event.as<BackendEvent::Tray>()) {
        TrayList list = d->trayList;
        list.receive(tray->item);
        d->setTrayList(list);
    } else if (event.is<BackendEvent::AppsChanged>()) {
        d->later([self] { return self->loadApps(true); });
    }
}

// The new value is set before the rows of chats with queued messages are rebuilt, so the rebuild
// sees it. Going down then schedules flushOutbox for each of those chats, while coming back calls
// resumeSending once.
void AppStore::setDown(bool down)
{
    d->setDownValue(down);
    const QSet<QString> queued = d->chatsWithQueued();
    for (const QString& chatId : queued)
        rebuildRows(chatId);
    QPointer<AppStore> self(this);
    if (down) {
        for (const QString& chatId : queued)
            d->later([self, chatId] { return self->flushOutbox(chatId); });
    } else {
        resumeSending();
    }
}

QList<Agent> AppStorePrivate::clearOpenChatUnread(QList<Agent> list)
{
    if (!isForeground || !openChat)
        return list;
    for (Agent& agent : list) {
        if (agent.id != *openChat)
            continue;
        clearOpenChatUnread(agent);
        // Stops at the first match, since an id stands for one agent.
        break;
    }
    return list;
}

void AppStorePrivate::clearOpenChatUnread(Agent& agent)
{
    if (!isForeground || !openChat || agent.id != *openChat)
        return;
    // markRead runs only if something was unread, so a later roster without unread messages does
    // not trigger it again.
    if (agent.hasUnread || agent.unreadCount > 0) {
        agent.hasUnread = false;
        agent.unreadCount = 0;
        q->markRead(*openChat);
    }
}

// Fetches the open chat's transcript when the roster names a last message that the held lines
// lack.
void AppStorePrivate::catchUpOpenChat()
{
    if (!openChat)
        return;
    const QString chatId = *openChat;
    const Agent* agent = q->agent(chatId);
    if (!agent || !agent->lastMessageId)
        return;
    const QString lastId = *agent->lastMessageId;
    const auto lines = transcripts.constFind(chatId);
    // A chat without held lines is left alone, and so is one whose refresh is already under way.
    if (lines == transcripts.cend() || refreshing.contains(chatId))
        return;
    for (const Entry& entry : *lines)
        if (entry.id == lastId)
            return;
    // Each last id is tried once. If m9 is still missing after its fetch, another roster naming m9
    // does nothing, while m10 starts a new fetch. The `contains` test is needed because `value`
    // gives an empty string for a chat not recorded.
    if (caughtUp.value(chatId) == lastId && caughtUp.contains(chatId))
        return;
    // Recorded before the fetch is scheduled, so a second event in the same batch does not
    // schedule it again.
    caughtUp.insert(chatId, lastId);
    QPointer<AppStore> self(q);
    later([self, chatId] { return self->fetchTranscript(chatId); });
}

QCoro::Task<> AppStorePrivate::refreshFromServer(QPointer<AppStore> store, bool pinsAndSettings)
{
    if (!store)
        co_return;
    auto roster = store->refreshRoster();
    co_await std::move(roster);
    if (!store)
        co_return;
    // The open chat is asked for after the roster await, as it may have changed during the read.
    if (const auto open = store->openChat()) {
        auto fetch = store->fetchTranscript(*open);
        co_await std::move(fetch);
        if (!store)
            co_return;
    }
    if (!pinsAndSettings)
        co_return;
    auto pins = store->loadPins();
    co_await std::move(pins);
    if (!store)
        co_return;
    auto settings = store->getHostSettings();
    co_await std::move(settings);
}

QCoro::Task<> AppStorePrivate::catchUpMigration(std::shared_ptr<AgentBackend> backend)
{
    QPointer<AppStore> self(q);
    auto read = backend->latestMigration();
    const std::optional<MigrationEvent> latest = co_await std::move(read);
    if (!self)
        co_return;
    // A migration reported by the service goes straight to the rebuild driver.
    if (latest) {
        rebuild->receiveMigration(latest);
        co_return;
    }
    // With nothing reported, a last phase of done or failed is left standing. Any other state is
    // answered with an empty event, so the driver does not go on with a migration the service no
    // longer reports.
    const auto& last = rebuild->migration().last;
    if (last && (last->phase == MigrationPhase::done || last->phase == MigrationPhase::failed))
        co_return;
    rebuild->receiveMigration(std::nullopt);
}

// --- The computer book and the rebuild driver's inputs -------------------------------

std::optional<QString> AppStore::currentChatId() const
{
    // The window's selection takes precedence; the open chat counts only when there is none.
    return d->windowSelection ? d->windowSelection : d->openChat;
}

std::optional<QString> AppStore::currentBoxId() const
{
    const auto chatId = currentChatId();
    if (!chatId)
        return std::nullopt;
    // A group has no box of its own. A chat id missing from the roster is still returned, as it
    // cannot be told to be a group.
    if (const Agent* agent = this->agent(*chatId); agent && agent->isGroup)
        return std::nullopt;
    return chatId;
}

RebuildDriver::Inputs AppStorePrivate::rebuildInputs() const
{
    RebuildDriver::Inputs inputs;
    const auto chatId = q->currentChatId();
    const Agent* current = chatId ? q->agent(*chatId) : nullptr;
    inputs.boxId = q->currentBoxId();
    inputs.isCurrentGroup = current && current->isGroup;
    inputs.phase = computer.phase(inputs.boxId);
    // Without a status, or without the flag in it, imageUpdateAvailable keeps its default.
    if (const auto status = computer.status(inputs.boxId))
        if (const JSON* flag = status->raw.find(u"imageUpdateAvailable"))
            inputs.imageUpdateAvailable = flag->boolValue();
    inputs.anyRunning = runningAgents > 0;
    // A sleeping computer counts as connected: isLive false with isAsleep true still gives true.
    inputs.transportConnected = isLive || isAsleep;
    return inputs;
}

void AppStorePrivate::feedDriverInputs()
{
    rebuild->setInputs(rebuildInputs());
}

void AppStorePrivate::feedDriverTransport()
{
    rebuild->setTransportInputs(rebuildInputs());
}

// Expects `computer` to hold the new book already and `previous` the one it replaced. The driver
// gets new inputs only if the current box's status or ensuring flag changed, while disk pressure
// and the Computer change are judged on the whole book.
void AppStorePrivate::applyComputerBook(const ComputerBook& previous)
{
    if (const auto box = q->currentBoxId()) {
        const ComputerBook::Entry* before = previous.entry(box);
        const ComputerBook::Entry* now = computer.entry(box);
        // A missing entry and an entry without a status both give nullopt, so going from one to
        // the other is no change.
        const auto statusOf = [](const ComputerBook::Entry* e) { return e ? e->status : std::nullopt; };
        const auto ensuringOf = [](const ComputerBook::Entry* e) { return e && e->ensuring; };
        if (statusOf(before) != statusOf(now) || ensuringOf(before) != ensuringOf(now))
            rebuild->setStatusInputs(rebuildInputs());
    }
    if (previous.diskPressure != computer.diskPressure)
        noteDiskPressure();
    if (previous != computer)
        touch(StoreChange::Computer);
}

} // namespace pelmar
