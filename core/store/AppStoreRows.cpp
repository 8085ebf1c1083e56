// Chat rows and threads: full rebuilds (inline, or on the layout worker for
// big chats), the streaming patch of the last bubble, the 90 ms layout task,
// and the reconciliation of the outbox with new lines.

#include "core/base/Clock.h"
#include "core/base/SerialQueue.h"
#include "core/base/ThreadContext.h"
#include "core/store/AppStorePrivate.h"
#include "core/transcript/ReplyPreview.h"
#include "core/transcript/Threads.h"
#include "core/wire/JSONRead.h"

namespace pelmar {

namespace {

// Changes that come together are laid out together, once a display frame.
constexpr std::chrono::milliseconds layoutWait{16};
// The same 16 ms as layoutWait, in nanoseconds because it is added to the clock's uptimeNs.
constexpr qint64 frameNs = 16'000'000;
// How far from the end a streaming line's bubble may stand: below it only
// the outbox's rows (a message, its files, their markers and stamps).
constexpr qsizetype patchReach = 16;

} // namespace

QCoro::Task<> AppStorePrivate::layoutTaskBody(QPointer<AppStore> store, Sleeper* sleeper, CancelToken token)
{
    try {
        auto sleep = sleeper->sleep(layoutWait, token);
        co_await std::move(sleep);
    } catch (...) {
        // An interrupted sleep carries on to the checks.
    }
    if (!store || token.isCancelled())
        co_return;
    // The slot is freed before the rebuilds, so a scheduleRows called while they run starts a wait
    // of its own instead of counting on this batch.
    store->d->layoutTask.reset();
    // A copy is walked because rebuildRows takes chats out of pendingLayout. The rebuilds also
    // emit signals whose handlers may delete the store, hence the check on each round.
    const QSet<QString> waiting = store->d->pendingLayout;
    for (const QString& chatId : waiting) {
        if (!store)
            co_return;
        // An explicit rebuild in between took the chat out of the batch.
        if (store->d->pendingLayout.contains(chatId))
            store->rebuildRows(chatId);
    }
}

QCoro::Task<> AppStorePrivate::patchTaskBody(QPointer<AppStore> store, Sleeper* sleeper,
                                             std::chrono::milliseconds wait, CancelToken token)
{
    try {
        auto sleep = sleeper->sleep(wait, token);
        co_await std::move(sleep);
    } catch (...) {
        // An interrupted sleep carries on to the checks.
    }
    if (!store || token.isCancelled())
        co_return;
    // Freed first, so that a patchSoon called from within sendPatches can start the next wait.
    store->d->patchTask.reset();
    store->d->sendPatches();
}

// Keeps streaming patches at least a frame apart. With the last patch at 100 ms, a call at 105 ms
// waits the remaining 11 ms, and one at 120 ms is sent at once. While a wait runs, further chats
// only join patchWaiting and go out with it.
void AppStorePrivate::patchSoon(const QString& chatId)
{
    patchWaiting.insert(chatId);
    if (patchTask)
        return;
    const qint64 wait = lastPatchNs + frameNs - clock->uptimeNs();
    if (wait <= 0) {
        sendPatches();
        return;
    }
    CancelToken token = connection.child();
    patchTask = token;
    // The wait is rounded up to whole milliseconds, so the task doesn't wake before the frame is
    // over: 10.2 ms left becomes 11 ms.
    detach(patchTaskBody(QPointer<AppStore>(q), sleeper,
                         std::chrono::milliseconds((wait + 999'999) / 1'000'000), token));
}

void AppStorePrivate::sendPatches()
{
    // The time is taken and the set emptied before the rebuilds, so a patch asked for by one of
    // their listeners falls into the next frame and isn't lost.
    lastPatchNs = clock->uptimeNs();
    const QSet<QString> waiting = std::exchange(patchWaiting, {});
    // A chat may have been rebuilt since it joined the set. Its line has then left streamingOnly,
    // and there is nothing more to patch.
    for (const QString& chatId : waiting) {
        // A full layout asked for since takes the line with it.
        if (streamingOnly.contains(chatId) && !pendingLayout.contains(chatId))
            q->rebuildRows(chatId);
    }
}

namespace {

// Both spellings of the field are accepted, file_name before fileName. Without either the name is
// empty.
QString fileNameOf(const Entry& entry)
{
    if (auto name = JSONRead::text(entry.raw, u"file_name"))
        return *name;
    if (auto name = JSONRead::text(entry.raw, u"fileName"))
        return *name;
    return {};
}

// Whether `entry` is the service's copy of `message`.
bool matchesOutgoing(const Entry& entry, const Outgoing& message, const QString& text, const QSet<QString>& fileNames,
                     const QSet<QString>& claimed)
{
    // Lines already listed in the message's known ids can't confirm it, nor can a line that an
    // earlier message claimed. Without this, an old "ok" in the chat would confirm a new one.
    if (message.known.contains(entry.id) || claimed.contains(entry.id))
        return false;
    // A matching nonce settles it, whatever the text says. The looser comparisons below serve
    // lines without one.
    if (const auto nonce = JSONRead::text(entry.raw, u"clientNonce"); nonce && *nonce == message.id)
        return true;
    // A message without text can only be told by its files, and one attachment bearing any of
    // their names is enough.
    if (text.isEmpty())
        return entry.is(EntryKind::UserAttachment) && fileNames.contains(fileNameOf(entry));
    const auto role = JSONRead::text(entry.raw, u"role");
    if (!entry.isFromUser() && !(role && *role == u"user"))
        return false;
    // Only the line's content is trimmed here, so the caller has to pass text already trimmed, as
    // pruneOutbox does.
    const auto content = JSONRead::optString(entry.raw, u"content");
    return content && content->trimmed() == text;
}

} // namespace

// --- Reads -------------------------------------------------------------------------------

QList<ChatRow> AppStore::rows(const QString& chatId) const { return d->chatRows.value(chatId); }
QHash<QString, RunFlags> AppStore::runFlags(const QString& chatId) const { return d->runFlags.value(chatId); }

// An unknown chat or entry gives default flags, so callers need no check of their own.
RunFlags AppStore::runFlagsOf(const QString& chatId, const QString& entryId) const
{
    const auto flags = d->runFlags.constFind(chatId);
    return flags == d->runFlags.cend() ? RunFlags{} : flags->value(entryId);
}
QList<ChatRow> AppStore::threadRows(const QString& chatId) const { return d->threadRows.value(chatId); }
// The new limit is read at the next full layout; rows already built are not touched.
void AppStore::setLayoutWorkerThreshold(qsizetype entries) { d->workerThreshold = entries; }

std::optional<QString> AppStore::openThread(const QString& chatId) const
{
    const auto it = d->openThreads.constFind(chatId);
    return it == d->openThreads.cend() ? std::nullopt : std::optional(*it);
}

// Answers from the last published layout. A reply that came in since has no root here until the
// chat is laid out again.
std::optional<QString> AppStore::threadRoot(const QString& replyId, const QString& chatId) const
{
    const auto roots = d->threadRoots.constFind(chatId);
    if (roots == d->threadRoots.cend())
        return std::nullopt;
    const auto it = roots->constFind(replyId);
    return it == roots->cend() ? std::nullopt : std::optional(*it);
}

// Only the transcript is searched, not the outbox. A root that isn't held gives the title for no
// entry.
QString AppStore::threadTitle(const QString& rootId, const QString& chatId) const
{
    const auto lines = d->transcripts.constFind(chatId);
    if (lines != d->transcripts.cend())
        for (const Entry& entry : *lines)
            if (entry.id == rootId)
                return Chat::threadTitle(&entry);
    return Chat::threadTitle(nullptr);
}

// --- Rebuilding -------------------------------------------------------------------------

void AppStore::rebuildRows(const QString& chatId)
{
    // Tries the cheapest way first: patching the streaming bubble, then laying out the tail, then
    // building the whole chat. Taking the chat out of pendingLayout keeps a layout task already
    // under way from doing the work twice.
    d->pendingLayout.remove(chatId);
    if (d->batchDepth > 0) {
        // Laid out once when the batch ends, with everything it brought.
        d->batchRebuilds.insert(chatId);
        return;
    }
    // The streaming line is taken only after the batch check, so during a batch it stays for the
    // rebuild at the end. Once taken it is used up: if the patch fails, the layouts below read the
    // transcript instead.
    const std::optional<Entry> streaming = d->streamingOnly.contains(chatId)
        ? std::optional(d->streamingOnly.take(chatId))
        : std::nullopt;
    // With a thread open the patch is not enough, since it changes the chat's main rows and not
    // the thread's.
    if (!d->openThreads.contains(chatId) && streaming && d->chatRows.contains(chatId)
        && d->patchLastBubble(chatId, *streaming))
        return;

    // A change at the end is laid out again there, the rows above kept.
    if (d->relayOutTail(chatId))
        return;

    ChatLayout::Input input = d->layoutInput(chatId);
    // The layout from nothing reads the lines as they are now: its tail
    // counts the changes from here on.
    d->layoutTails.remove(chatId);
    d->changedSince.remove(chatId);
    // The counter is shared so that a job on the worker can still read it after dropRows has
    // removed it from the map.
    auto& generation = d->layoutGeneration[chatId];
    if (!generation)
        generation = std::make_shared<std::atomic<qint64>>(0);
    // Inline builds raise the number too, which makes jobs still queued with an older number
    // return without building.
    input.generation = ++*generation;
    // With a threshold of 200, an input of size 200 is built here and one of 201 goes to the
    // worker. The old rows stay on show until the worker's result lands.
    if (input.size() > d->workerThreshold) {
        d->runLayoutWorker(chatId, std::move(input));
        return;
    }
    d->publishLayout(chatId, ChatLayout::build(input), true);
}

void AppStore::scheduleRows(const QString& chatId)
{
    d->pendingLayout.insert(chatId);
    // Later calls join the wait under way and don't prolong it, so steady changes can't put the
    // layout off forever.
    if (d->layoutTask)
        return;
    CancelToken token = d->connection.child();
    d->layoutTask = token;
    AppStorePrivate::detach(AppStorePrivate::layoutTaskBody(QPointer<AppStore>(this), d->sleeper, token));
}

ChatLayout::Input AppStorePrivate::layoutInput(const QString& chatId) const
{
    ChatLayout::Input input;
    input.chatId = chatId;
    input.transcript = transcripts.value(chatId);
    // Starts from the stamps of messages already delivered, kept under their entry ids by
    // pruneOutbox. Messages still on their way are added below under their own ids.
    input.offlineStamps = sentOffline;
    const auto queue = outbox.constFind(chatId);
    if (queue != outbox.cend()) {
        for (const Outgoing& message : *queue) {
            input.pending.append(AppStore::pendingEntries(message));
            if (message.composedOffline
                && (message.state == Outgoing::State::sending || message.state == Outgoing::State::sent
                    || message.state == Outgoing::State::withServer))
                input.offlineStamps.insert(message.id, message.at);
            // Messages that are not on their way get a marker instead of a stamp; its flag is true
            // for a failed one and false for a queued one.
            if (message.state == Outgoing::State::queued || message.state == Outgoing::State::failed)
                input.markers.append({message.id, message.state == Outgoing::State::failed});
        }
    }
    // The agent may be unknown, in which case the chat is laid out as no group.
    const Agent* agent = q->agent(chatId);
    input.isGroup = agent && agent->isGroup;
    input.unreadAfter = q->unreadAfter(chatId);
    input.dropStrays = olderBefore.contains(chatId) || savedOlder.contains(chatId);
    input.openThread = q->openThread(chatId);
    return input;
}

void AppStorePrivate::runLayoutWorker(const QString& chatId, ChatLayout::Input input)
{
    if (!layoutQueue)
        layoutQueue = std::make_unique<SerialQueue>(QStringLiteral("chat layout"));
    std::shared_ptr<std::atomic<qint64>> generation = layoutGeneration.value(chatId);
    // From here until the newest result lands, relayOutTail stands back and patchLastBubble notes
    // its patches, because the coming rows will replace what they changed.
    workerPending.insert(chatId);
    AppStorePrivate* self = this;
    QObject* context = q;
    // The store waits for the worker before it goes, so `context` is alive
    // while the job runs; the posted result is dropped if it is gone since.
    layoutQueue->post([self, context, chatId, generation, input = std::move(input)] {
        // A newer rebuild waits behind this one in the queue: only the
        // newest is worked out, so the worker never falls behind the chat.
        if (generation->load() != input.generation)
            return;
        // The build works on the job's own copy of the input. The store's members are used only in
        // the posted part, never here on the worker.
        ChatLayout::Output output = ChatLayout::build(input);
        postTo(context, [self, chatId, generation, output = std::move(output)]() mutable {
            // Dropped after a reset, or when a newer result already landed;
            // a newer rebuild still waiting doesn't hold this one back.
            if (self->layoutGeneration.value(chatId) != generation
                || self->publishedGeneration.value(chatId, 0) >= output.generation)
                return;
            // Say job 4 was being built when rebuild 5 was queued. Result 4 is still published, so
            // the chat moves on, but the counter reads 5: the chat stays in workerPending and the
            // tail of 4 is not kept.
            const bool newest = generation->load() == output.generation;
            self->publishedGeneration.insert(chatId, output.generation);
            if (newest)
                self->workerPending.remove(chatId);
            // Only the newest layout's tail goes on: an older one read
            // lines a newer rebuild has read since.
            self->publishLayout(chatId, std::move(output), newest);
            // A streaming patch that came while the worker ran goes on top,
            // with the line as it stands now.
            if (const auto patched = self->patchedDuringLayout.constFind(chatId);
                patched != self->patchedDuringLayout.cend()) {
                // The noted line only names the bubble; its content comes from the transcript. If
                // another line is last by now, or this one has stopped streaming, no patch is
                // made.
                const auto lines = self->transcripts.constFind(chatId);
                const bool current = lines != self->transcripts.cend() && !lines->isEmpty()
                    && lines->constLast().id == patched->id && lines->constLast().isStreaming();
                const std::optional<Entry> entry = current ? std::optional(lines->constLast()) : std::nullopt;
                // After an older result the note stays, as the newer layout may also have read the
                // line before the patch. The entry was copied above because patched points into
                // this map.
                if (newest)
                    self->patchedDuringLayout.remove(chatId);
                if (entry)
                    self->patchLastBubble(chatId, *entry);
            }
        });
    });
}

void AppStorePrivate::publishLayout(const QString& chatId, ChatLayout::Output output, bool keepTail)
{
    // The tail is stored with the settings it was built under, so that relayOutTail can tell when
    // they no longer hold.
    if (keepTail && output.tail)
        layoutTails.insert(chatId, {std::move(output.tail), std::move(output.settings)});
    const auto flags = runFlags.constFind(chatId);
    if (flags == runFlags.cend() || *flags != output.runFlags) {
        // The entries whose flags came, went or changed.
        QStringList changed;
        // With a and b held, and a new set with b changed and c added, this loop finds a and b and
        // the next one adds c. Ids present in both sets are left to this loop, so none is listed
        // twice.
        if (flags != runFlags.cend()) {
            for (auto it = flags->cbegin(); it != flags->cend(); ++it)
                if (const auto now = output.runFlags.constFind(it.key());
                    now == output.runFlags.cend() || *now != it.value())
                    changed.append(it.key());
        }
        for (auto it = output.runFlags.cbegin(); it != output.runFlags.cend(); ++it)
            if (flags == runFlags.cend() || !flags->contains(it.key()))
                changed.append(it.key());
        runFlags.insert(chatId, std::move(output.runFlags));
        Q_EMIT q->runFlagsChanged(chatId, changed);
        touch(StoreChange::Rows);
    }
    publishRows(chatId, std::move(output.rows));
    threadRoots.insert(chatId, std::move(output.threadRoots));
    // The thread may have been closed while the worker ran. Its rows are then ignored, or they
    // would come back after closeThread removed them.
    if (output.threadRows && openThreads.contains(chatId)) {
        const auto held = threadRows.constFind(chatId);
        if (held == threadRows.cend() || *held != *output.threadRows) {
            threadRows.insert(chatId, std::move(*output.threadRows));
            Q_EMIT q->threadRowsChanged(chatId);
            touch(StoreChange::Rows);
        }
    }
}

void AppStorePrivate::publishRows(const QString& chatId, QList<ChatRow> rows)
{
    const auto held = chatRows.find(chatId);
    if (held == chatRows.end()) {
        chatRows.insert(chatId, std::move(rows));
        Q_EMIT q->rowsChanged(chatId, RowsChange::reset());
        touch(StoreChange::Rows);
        return;
    }
    // The comparison has to come before the held list is overwritten. Equal lists end here without
    // a signal.
    const QList<RowsChange> changes = ChatLayout::diff(*held, rows);
    if (changes.isEmpty())
        return;
    *held = std::move(rows);
    // The whole new list is in place before the first step is announced, so a listener that calls
    // rows() sees the final rows at each step.
    for (const RowsChange& change : changes)
        Q_EMIT q->rowsChanged(chatId, change);
    touch(StoreChange::Rows);
}

// Keeps the lowest changed line since the tail was stored: changes at 40, 37 and 52 leave 37.
// Without a stored tail nothing is noted, as the next layout reads all lines anyway.
void AppStorePrivate::noteLinesChanged(const QString& chatId, qsizetype line)
{
    if (!layoutTails.contains(chatId))
        return;
    const auto held = changedSince.find(chatId);
    if (held == changedSince.end())
        changedSince.insert(chatId, line);
    else
        *held = std::min(*held, line);
}

bool AppStorePrivate::relayOutTail(const QString& chatId)
{
    const auto kept = layoutTails.find(chatId);
    // While the worker runs, its result would overwrite this one with older lines. An open thread
    // needs rows of its own, which a tail change doesn't bring.
    if (kept == layoutTails.end() || workerPending.contains(chatId) || openThreads.contains(chatId))
        return false;
    const auto held = chatRows.constFind(chatId);
    if (held == chatRows.cend())
        return false;
    const ChatLayout::Input input = layoutInput(chatId);
    if (ChatLayout::settingsOf(input) != kept->settings)
        return false;
    // With no change noted, the largest number stands for "all lines unchanged", which leaves
    // differences such as those in the outbox.
    const qsizetype unchanged = changedSince.value(chatId, std::numeric_limits<qsizetype>::max());
    std::optional<Chat::TailChange> change = ChatLayout::relayOut(*kept->tail, input, unchanged, *held);
    if (!change)
        return false;
    // Cleared only once the tail has been laid out, and before the announcements, so that a change
    // noted by a listener counts for the next round.
    changedSince.remove(chatId);
    publishTail(chatId, std::move(*change));
    return true;
}

void AppStorePrivate::publishTail(const QString& chatId, Chat::TailChange change)
{
    // The store's lists change in place, by what the change reached; the
    // announcements follow once they are whole.
    QStringList flagsChanged;
    QHash<QString, RunFlags>& flags = runFlags[chatId];
    for (const QString& id : std::as_const(change.flagsGone))
        if (flags.remove(id))
            flagsChanged.append(id);
    for (auto it = change.flags.cbegin(); it != change.flags.cend(); ++it) {
        const auto held = flags.find(it.key());
        if (held != flags.end() && *held == it.value())
            continue;
        flags.insert(it.key(), it.value());
        flagsChanged.append(it.key());
    }
    QHash<QString, QString>& roots = threadRoots[chatId];
    // Removals come before insertions, so a reply found in both lists ends up with its new root.
    for (const QString& id : std::as_const(change.repliesGone))
        roots.remove(id);
    for (auto it = change.replies.cbegin(); it != change.replies.cend(); ++it)
        roots.insert(it.key(), it.value());

    QList<ChatRow>& rows = chatRows[chatId];
    QList<RowsChange> changes;
    // Rows are compared through as_const because the plain index operator would copy the list
    // whenever a caller still shares it. Rows that come out the same are not announced.
    for (auto& [at, row] : change.replaced) {
        if (std::as_const(rows)[at] == row)
            continue;
        rows[at] = std::move(row);
        changes.append(RowsChange::replaced(at));
    }
    const QList<ChatRow> below = std::as_const(rows).mid(change.row);
    QList<RowsChange> moved;
    // With nothing held below the cut, the new rows are one insertion. It starts at 0 like the
    // steps of a diff, because both are shifted just after.
    if (below.isEmpty()) {
        if (!change.rows.isEmpty())
            moved.append(RowsChange::inserted(0, change.rows.size()));
    } else {
        moved = ChatLayout::diff(below, change.rows);
    }
    // The steps count from the cut, while listeners count from the top of the chat: with the cut
    // at row 30, step 2 becomes row 32.
    for (RowsChange& step : moved)
        step.first += change.row;
    changes.append(moved);
    if (!moved.isEmpty()) {
        rows.erase(rows.begin() + change.row, rows.end());
        rows.append(std::move(change.rows));
    }

    if (!flagsChanged.isEmpty()) {
        Q_EMIT q->runFlagsChanged(chatId, flagsChanged);
        touch(StoreChange::Rows);
    }
    for (const RowsChange& step : std::as_const(changes))
        Q_EMIT q->rowsChanged(chatId, step);
    if (!changes.isEmpty())
        touch(StoreChange::Rows);
}

// True means the row on show matches the line, even if nothing had to change. False sends
// rebuildRows on to a proper layout, with the rows untouched.
bool AppStorePrivate::patchLastBubble(const QString& chatId, const Entry& entry)
{
    const auto held = chatRows.find(chatId);
    if (held == chatRows.end() || held->isEmpty())
        return false;
    // The line's bubble is the last row, or stands above the outbox's rows.
    const Bubble* shown = nullptr;
    qsizetype at = held->size() - 1;
    // Searches upwards through at most patchReach rows: of 50 rows it looks at 49 down to 34.
    for (; at >= 0 && at >= held->size() - patchReach; --at) {
        const Bubble* bubble = std::as_const(*held)[at].get<Bubble>();
        if (bubble && bubble->id == entry.id) {
            shown = bubble;
            break;
        }
    }
    if (!shown)
        return false;
    const std::optional<ChatRow> fresh = ChatRow::fromEntry(entry);
    const Bubble* grown = fresh ? fresh->get<Bubble>() : nullptr;
    if (!grown)
        return false;
    // What depends on the neighbours stays as the full layout set it.
    Bubble bubble = *grown;
    // shown points into the held list, so these fields have to be copied before its row is
    // overwritten below.
    bubble.author = shown->author;
    bubble.showsName = shown->showsName;
    bubble.showsAvatar = shown->showsAvatar;
    bubble.quote = shown->quote;
    ChatRow row(std::move(bubble));
    // Noted even if the row turns out equal, since the layout on the worker may have read the line
    // in an earlier state and would undo the patch.
    if (workerPending.contains(chatId))
        patchedDuringLayout.insert(chatId, entry);
    if (row == std::as_const(*held)[at])
        return true;
    (*held)[at] = std::move(row);
    Q_EMIT q->rowsChanged(chatId, RowsChange::replaced(at));
    touch(StoreChange::Rows);
    return true;
}

void AppStorePrivate::dropRows(const QString& chatId)
{
    if (chatRows.remove(chatId))
        Q_EMIT q->rowsChanged(chatId, RowsChange::reset());
    if (const QHash<QString, RunFlags> flags = runFlags.take(chatId); !flags.isEmpty())
        Q_EMIT q->runFlagsChanged(chatId, flags.keys());
    layoutTails.remove(chatId);
    changedSince.remove(chatId);
    // Raising the number stops jobs still queued. A result already built is dropped as well,
    // because the map no longer holds the counter it was started with.
    if (auto generation = layoutGeneration.take(chatId))
        generation->fetch_add(1);
    patchedDuringLayout.remove(chatId);
    workerPending.remove(chatId);
    publishedGeneration.remove(chatId);
    threadRoots.remove(chatId);
    touch(StoreChange::Rows);
}

// --- Threads ----------------------------------------------------------------------------

void AppStore::openThread(const QString& rootId, const QString& chatId)
{
    // Stored before the rebuild, since layoutInput reads the open thread from here. It also rules
    // out the patch and the tail, so the chat gets the full layout that brings the thread's rows.
    d->openThreads.insert(chatId, rootId);
    Q_EMIT openThreadChanged(chatId);
    d->touch(StoreChange::ChatState);
    rebuildRows(chatId);
}

void AppStore::closeThread(const QString& chatId)
{
    // Closing a thread that isn't open does nothing and sends no signal. Otherwise the thread's
    // rows are dropped without a new layout.
    if (!d->openThreads.remove(chatId))
        return;
    Q_EMIT openThreadChanged(chatId);
    if (d->threadRows.remove(chatId))
        Q_EMIT threadRowsChanged(chatId);
    d->touch(StoreChange::ChatState | StoreChange::Rows);
}

QList<Entry> AppStore::entriesWithOutbox(const QString& chatId) const
{
    QList<Entry> entries = d->transcripts.value(chatId);
    // Waiting messages follow the transcript in queue order and are then filtered with it, so
    // replies still in the outbox show up in their thread.
    for (const Outgoing& message : d->outbox.value(chatId))
        entries.append(pendingEntries(message));
    if (const auto root = openThread(chatId))
        return Chat::threadEntries(*root, entries);
    return Chat::mainLine(entries, d->olderBefore.contains(chatId)).entries;
}

// --- Reconciling the outbox with new lines ----------------------------------------------

bool AppStorePrivate::pruneOutbox(const QString& chatId, const QList<Entry>& entries)
{
    const auto queue = outbox.find(chatId);
    if (queue == outbox.end() || queue->isEmpty())
        return false;
    // With two messages "ok" in the queue and one new line "ok", the first message takes the line
    // and the second stays until another arrives.
    QSet<QString> claimed;
    QList<Outgoing> remaining;
    bool removedAny = false;
    for (const Outgoing& message : std::as_const(*queue)) {
        bool delivered = false;
        // Queued and failed messages are kept without a look at the lines, so a line with the same
        // text can't remove one of them.
        if (message.state != Outgoing::State::queued && message.state != Outgoing::State::failed) {
            const QString text = message.text.trimmed();
            QSet<QString> fileNames;
            for (const OutgoingFile& file : message.files)
                fileNames.insert(file.name);
            for (const Entry& entry : entries) {
                if (!matchesOutgoing(entry, message, text, fileNames, claimed))
                    continue;
                // One entry confirms one message at most.
                claimed.insert(entry.id);
                // The message is about to leave the outbox, so its time moves to the entry's id,
                // where layoutInput finds it for later layouts.
                if (message.composedOffline)
                    sentOffline.insert(entry.id, message.at);
                arrived.remove(entry.id);
                delivered = true;
                break;
            }
        }
        if (delivered)
            removedAny = true;
        else
            remaining.append(message);
    }
    // Nothing was confirmed, so the outbox stays as it is and no signal goes out.
    if (!removedAny)
        return false;
    // The chat's key goes with its last message, so no empty queue is left behind.
    if (remaining.isEmpty())
        outbox.erase(queue);
    else
        *queue = std::move(remaining);
    Q_EMIT q->outboxChanged(chatId);
    touch(StoreChange::Outbox);
    refreshWaitingToSend();
    // The rows are not rebuilt here; true tells the caller that the outbox changed.
    return true;
}

} // namespace pelmar
