// The outbox: queueing, the direct send (uploads, then "sendPrompt"), the
// hand-over to the server while the event stream is down, cancel, resend,
// delete and the settling after a send.

#include "core/agents/PlainWords.h"
#include "core/backend/AgentBackend.h"
#include "core/backend/LiveBackend.h"
#include "core/base/Clock.h"
#include "core/common/L10n.h"
#include "core/computer/RebuildDriver.h"
#include "core/store/AppStorePrivate.h"

namespace pelmar {

namespace {

// How long settleSentMessage waits after a successful send before it reads the chat again and, if
// the message still stands as sent, takes it out of the outbox.
constexpr std::chrono::milliseconds settleWait{4000};
constexpr double cancelNoticeSeconds = 6;

// The direct send and the hand-over to the server both build their options here, so a message
// carries the same ones whichever way it goes. The compose time is filled in just for messages
// composed offline.
SendOptions optionsOf(const Outgoing& message)
{
    SendOptions options;
    options.replyTo = message.replyTo;
    options.isFork = message.thread;
    options.richText = message.richText;
    if (message.composedOffline)
        options.composedAtMs = message.at;
    return options;
}

// Decides whether a new message has to wait its turn. Messages that are sent, failed or withServer
// don't count, so by themselves they don't hold a new one back.
bool isOnItsWay(const Outgoing& message)
{
    return message.state == Outgoing::State::queued || message.state == Outgoing::State::sending;
}

} // namespace

// --- Reads and small operations -------------------------------------------------------

QList<Outgoing> AppStore::outbox(const QString& chatId) const { return d->outbox.value(chatId); }

QString ChatOutbox::newClientNonce() { return LiveBackend::newNonce(); }

// For message "m1" and index 0 this gives "outbox:m1-file0". sendMessage keeps the file's data
// under this key and pendingEntries writes it as the entry's file_path, so both must go on
// building it here.
QString ChatOutbox::outboxFileKey(const QString& messageId, qsizetype index)
{
    return QStringLiteral("outbox:") + messageId + QStringLiteral("-file") + QString::number(index);
}

// Agent "a1" with thread root "r9" gives "a1#thread-r9"; without a root the scope is the plain
// agent id.
QString ChatOutbox::composerScope(const QString& agentId, const std::optional<QString>& threadRootId)
{
    return threadRootId ? agentId + QStringLiteral("#thread-") + *threadRootId : agentId;
}

// Builds the entries that stand for an outbox message: its files in order, then its text. The text
// entry takes the message's own id and file n takes that id plus "-file" and n, the same ids
// sendMessage puts in `arrived`.
QList<Entry> ChatOutbox::pendingEntries(const Outgoing& message)
{
    QList<JSON::Object> objects;
    for (qsizetype n = 0; n < message.files.size(); ++n) {
        objects.append(JSON::Object{
            {QStringLiteral("kind"), QStringLiteral("user-attachment")},
            {QStringLiteral("id"), QString(message.id + QStringLiteral("-file") + QString::number(n))},
            {QStringLiteral("file_name"), message.files[n].name},
            {QStringLiteral("file_path"), outboxFileKey(message.id, n)},
            {QStringLiteral("timestampMs"), message.at},
        });
    }
    // A message with files alone gets no text entry.
    if (!message.text.isEmpty()) {
        JSON::Object object{
            {QStringLiteral("kind"), QStringLiteral("message")},
            {QStringLiteral("id"), message.id},
            {QStringLiteral("role"), QStringLiteral("user")},
            {QStringLiteral("content"), message.text},
            {QStringLiteral("timestampMs"), message.at},
        };
        if (message.replyTo)
            object.insert(QStringLiteral("replyTo"), *message.replyTo);
        objects.append(object);
    }
    QList<Entry> entries;
    for (JSON::Object& object : objects) {
        if (message.thread && message.replyTo) {
            // Every entry of a thread message, its files too, sits in the thread.
            object.insert(QStringLiteral("branched"), true);
            // The text object may already have its replyTo from above; the file objects get theirs
            // here.
            if (!object.contains(u"replyTo"))
                object.insert(QStringLiteral("replyTo"), *message.replyTo);
        }
        // The object is moved from, so it must not be read after this. One that doesn't parse as
        // an entry is left out.
        if (auto entry = Entry::fromJSON(JSON(std::move(object))))
            entries.append(*entry);
    }
    return entries;
}

// The pointer leads into the live list: adding or removing messages can invalidate it, so don't
// hold it across a co_await or a removal. Callers that need the message longer copy it.
Outgoing* AppStorePrivate::findOutgoing(const QString& chatId, const QString& messageId)
{
    const auto queue = outbox.find(chatId);
    if (queue == outbox.end())
        return nullptr;
    for (Outgoing& message : *queue)
        if (message.id == messageId)
            return &message;
    return nullptr;
}

// Looks through every chat's queue again, but announces only when the answer flips. Only the
// queued state counts; a message already with the server no longer waits.
void AppStorePrivate::refreshWaitingToSend()
{
    bool waiting = false;
    for (const QList<Outgoing>& queue : std::as_const(outbox))
        for (const Outgoing& message : queue)
            waiting = waiting || message.state == Outgoing::State::queued;
    if (waiting == waitingToSend)
        return;
    waitingToSend = waiting;
    Q_EMIT q->waitingToSendChanged();
    touch(StoreChange::Outbox);
}

// Every state change after queueing goes through here, so that the announcements, the waiting flag
// and the marker rows stay in step. A message that has left the outbox is ignored, which lets a
// send finish after its message was removed.
void AppStorePrivate::setOutgoingState(const QString& messageId, const QString& chatId, Outgoing::State state)
{
    Outgoing* message = findOutgoing(chatId, messageId);
    if (!message)
        return;
    const Outgoing::State old = std::exchange(message->state, state);
    Q_EMIT q->outboxChanged(chatId);
    touch(StoreChange::Outbox);
    refreshWaitingToSend();
    // Only the queued and failed states carry a marker row.
    auto marked = [](Outgoing::State s) { return s == Outgoing::State::queued || s == Outgoing::State::failed; };
    if (marked(old) || marked(state))
        q->rebuildRows(chatId);
}

// Finds the one message that may be handed over next without breaking the chat's order. With
// [sent, queued, queued] it returns the second; with [sending, queued] it returns nothing, because
// the first unfinished message blocks those behind it.
std::optional<Outgoing> AppStorePrivate::nextToHandOver(const QString& chatId) const
{
    for (const Outgoing& message : outbox.value(chatId)) {
        if (message.state == Outgoing::State::sent || message.state == Outgoing::State::failed
            || message.state == Outgoing::State::withServer)
            continue;
        // A message with files waits for the connection, and so do the
        // messages behind it.
        if (message.state == Outgoing::State::queued && message.files.isEmpty())
            return message;
        return std::nullopt;
    }
    return std::nullopt;
}

// An emptied queue is erased along with its key, so the outbox holds no entry for that chat. The
// rows are not rebuilt here; callers do that themselves.
void AppStorePrivate::removeOutgoing(const QString& chatId, const QString& messageId)
{
    const auto queue = outbox.find(chatId);
    if (queue != outbox.end()) {
        queue->removeIf([&](const Outgoing& message) { return message.id == messageId; });
        if (queue->isEmpty())
            outbox.erase(queue);
    }
    Q_EMIT q->outboxChanged(chatId);
    touch(StoreChange::Outbox);
    refreshWaitingToSend();
}

QSet<QString> AppStorePrivate::chatsWithQueued() const
{
    QSet<QString> chats;
    for (auto it = outbox.cbegin(); it != outbox.cend(); ++it)
        for (const Outgoing& message : it.value())
            if (message.state == Outgoing::State::queued) {
                // One queued message is enough for a chat, and the break leaves just the inner
                // loop.
                chats.insert(it.key());
                break;
            }
    return chats;
}

// --- Queueing ------------------------------------------------------------------------------

bool AppStore::sendMessage(QString text, QString agentId, QList<OutgoingFile> files, std::optional<QString> replyTo,
                           bool thread, std::optional<QString> richText, std::optional<QString> clientNonce)
{
    const QString trimmed = text.trimmed();
    // False means nothing was queued: there is no backend, or the message has neither files nor
    // text beyond whitespace.
    if (!d->backend || (trimmed.isEmpty() && files.isEmpty()))
        return false;
    const QList<Outgoing> queue = d->outbox.value(agentId);
    const bool busy = std::any_of(queue.begin(), queue.end(), isOnItsWay);
    // Holding a message behind one still on its way keeps the chat's order. When it is held for
    // that reason alone, nothing is started below: the running send calls sendQueued as it ends.
    const bool hold = d->isDown || busy;

    Outgoing message;
    message.id = clientNonce ? *clientNonce : newClientNonce();
    message.text = trimmed;
    message.files = std::move(files);
    message.replyTo = std::move(replyTo);
    // A thread message needs the entry it hangs from, so without a replyTo the flag is dropped.
    message.thread = thread && message.replyTo.has_value();
    message.richText = std::move(richText);
    message.at = d->clock->nowMs();
    // The ids the chat holds at this moment; an entry whose id is missing here was not in the
    // transcript when the message was queued.
    for (const Entry& entry : d->transcripts.value(agentId))
        message.known.insert(entry.id);
    message.state = hold ? Outgoing::State::queued : Outgoing::State::sending;
    message.composedOffline = d->isDown && !d->isAsleep;

    // The data is kept before the rows are rebuilt, so the file entries' keys already have
    // something behind them.
    for (qsizetype n = 0; n < message.files.size(); ++n)
        keepSentFile({outboxFileKey(message.id, n)}, message.files[n].data);
    // Must come before the send starts, since deliverMessage looks the message up in the outbox by
    // id and ends at once if it isn't there.
    d->outbox[agentId].append(message);
    Q_EMIT outboxChanged(agentId);
    d->touch(StoreChange::Outbox);
    d->refreshWaitingToSend();
    d->arrived.insert(message.id);
    for (qsizetype n = 0; n < message.files.size(); ++n)
        d->arrived.insert(message.id + QStringLiteral("-file") + QString::number(n));
    rebuildRows(agentId);

    // The send goes on as its own task; the composer only needs to know
    // that the message is in the outbox.
    if (!hold)
        AppStorePrivate::detach(deliverMessage(message.id, agentId));
    else if (d->isDown)
        AppStorePrivate::detach(flushOutbox(agentId));
    return true;
}

// --- The direct send ------------------------------------------------------------------------

QCoro::Task<> AppStore::deliverMessage(QString messageId, QString agentId)
{
    // The store can go away during any co_await below. The pointer then turns null, so it is
    // checked after each wait before any member is touched.
    QPointer<AppStore> self(this);
    const std::shared_ptr<AgentBackend> backend = d->backend;
    if (!backend)
        co_return;
    const Outgoing* found = d->findOutgoing(agentId, messageId);
    if (!found)
        co_return;
    // A copy, because the outbox can change while the uploads and the send are awaited.
    const Outgoing message = *found;
    // Marked before the first wait, so that a sendQueued arriving meanwhile sees a send in
    // progress and leaves the chat alone.
    d->setOutgoingState(messageId, agentId, Outgoing::State::sending);

    bool failed = false;
    try {
        // The files go up before the prompt, which needs their references. A failed upload throws,
        // so the prompt is not sent without its files.
        auto uploads = AppStorePrivate::uploadFiles(self, backend, message, agentId);
        const QList<AttachmentRef> attachments = co_await std::move(uploads);
        if (!self)
            co_return;
        auto send = backend->sendPrompt(agentId, message.text, attachments, optionsOf(message), messageId);
        co_await std::move(send);
    } catch (...) {
        // The failure is only noted here, because C++ doesn't allow co_await inside a catch block
        // and the failed path has to await the next send.
        failed = true;
    }
    if (!self)
        co_return;
    if (failed) {
        // The failed marker row is the only sign; the chat's next message goes.
        d->setOutgoingState(messageId, agentId, Outgoing::State::failed);
        auto next = sendQueued(agentId);
        co_await std::move(next);
        co_return;
    }

    d->setOutgoingState(messageId, agentId, Outgoing::State::sent);
    if (promptSent)
        promptSent(agentId);
    // promptSent is a callback that may run anything, so the store is checked again.
    if (!self)
        co_return;
    // The next message starts as a task of its own, so this one can go on to prune and settle
    // without waiting for it.
    d->later([self, agentId] { return self->sendQueued(agentId); });
    if (d->pruneOutbox(agentId, d->transcripts.value(agentId)))
        rebuildRows(agentId);
    // Sleeps on the current connection's token, so a reset ends the wait.
    AppStorePrivate::detach(AppStorePrivate::settleSentMessage(self, messageId, agentId, d->connection));
}

// Starts at most one message of the chat; deliverMessage calls back here when it ends, which works
// the queue off one by one. While the stream is down the queue goes to flushOutbox instead.
QCoro::Task<> AppStore::sendQueued(QString agentId)
{
    if (d->isDown) {
        auto flush = flushOutbox(agentId);
        co_await std::move(flush);
        co_return;
    }
    const QList<Outgoing> queue = d->outbox.value(agentId);
    if (std::any_of(queue.begin(), queue.end(),
                    [](const Outgoing& m) { return m.state == Outgoing::State::sending; }))
        co_return; // that send starts the next one when it ends
    // Takes the first message that is queued or withServer. One handed over earlier but still in
    // the outbox is therefore sent directly too, under the same id. Failed ones are passed over
    // and wait for resend.
    for (const Outgoing& message : queue) {
        if (message.state == Outgoing::State::queued || message.state == Outgoing::State::withServer) {
            auto deliver = deliverMessage(message.id, agentId);
            co_await std::move(deliver);
            co_return;
        }
    }
}

// Each chat gets its own task, so a slow send in one doesn't delay the others.
void AppStore::resumeSending()
{
    QPointer<AppStore> self(this);
    for (const QString& chatId : d->outbox.keys())
        d->later([self, chatId] { return self->sendQueued(chatId); });
}

// Sends a failed message again under its old id and in its old place in the queue. A second press
// finds it no longer failed and does nothing.
QCoro::Task<> AppStore::resend(QString messageId, QString agentId)
{
    if (d->followsRebuild && d->rebuild->isHardLocked())
        co_return;
    const Outgoing* message = d->findOutgoing(agentId, messageId);
    if (!message || message->state != Outgoing::State::failed)
        co_return;
    auto deliver = deliverMessage(messageId, agentId);
    co_await std::move(deliver);
}

QCoro::Task<> AppStorePrivate::settleSentMessage(QPointer<AppStore> store, QString messageId, QString chatId,
                                                 CancelToken token)
{
    try {
        auto sleep = store->d->sleeper->sleep(settleWait, token);
        co_await std::move(sleep);
    } catch (...) {
        co_return;
    }
    if (!store || !store->d->findOutgoing(chatId, messageId))
        co_return;
    auto fetch = store->fetchTranscript(chatId);
    co_await std::move(fetch);
    if (!store)
        co_return;
    // Its entry never came: the service has it, the chat was read again,
    // and the message leaves the outbox.
    const Outgoing* message = store->d->findOutgoing(chatId, messageId);
    // Checked again because the fetch took time: the message may have been pruned, or may have
    // changed state, and then it is not this task's to remove.
    if (!message || message->state != Outgoing::State::sent)
        co_return;
    store->d->removeOutgoing(chatId, messageId);
    store->rebuildRows(chatId);
}

// --- The hand-over to the server ------------------------------------------------------------

QCoro::Task<> AppStore::flushOutbox(QString agentId)
{
    QPointer<AppStore> self(this);
    if (!d->readsServerCopy)
        co_return;
    const std::shared_ptr<AgentBackend> backend = d->backend;
    // One flush per chat at a time. A message stays queued until its call returns, so a second
    // loop would pick the same one and hand it over twice.
    if (!backend || d->handingToServer.contains(agentId))
        co_return;
    d->handingToServer.insert(agentId);
    bool handedAny = false;
    while (d->isDown) {
        if (d->backend != backend)
            break;
        const std::optional<Outgoing> message = d->nextToHandOver(agentId);
        if (!message)
            break;
        // The attachment list is empty because nextToHandOver never returns a message with files.
        const JSON params = LiveBackend::promptParams(agentId, message->text, {}, optionsOf(*message), message->id);
        bool failed = false;
        try {
            auto call = backend->callAPI(QStringLiteral("chats/send"), QStringLiteral("POST"), params);
            co_await std::move(call);
        } catch (...) {
            failed = true;
        }
        if (!self)
            co_return;
        if (failed)
            break; // it stays queued and goes at the next flush or directly
        handedAny = true;
        if (d->backend != backend)
            break;
        // The message may have been canceled or changed state during the call, so it is looked up
        // afresh before it is marked.
        const Outgoing* held = d->findOutgoing(agentId, message->id);
        if (!held || held->state != Outgoing::State::queued)
            break;
        // This also moves the loop on: nextToHandOver skips withServer messages, while one left
        // queued would be returned again.
        d->setOutgoingState(message->id, agentId, Outgoing::State::withServer);
    }
    if (handedAny)
        d->later([backend] { return backend->clearRest(); });
    // Every break leads here. Leaving the loop with a return while the store lives would keep the
    // chat marked, and later flushes would be refused.
    d->handingToServer.remove(agentId);
}

// --- Cancel and delete ------------------------------------------------------------------------

bool AppStore::cancelMessage(const QString& messageId, const QString& agentId)
{
    const Outgoing* found = nullptr;
    for (const Outgoing& message : d->outbox.value(agentId))
        if (message.id == messageId && message.state == Outgoing::State::queued) {
            found = d->findOutgoing(agentId, messageId);
            break;
        }
    // Also reached when the message is no longer in the outbox. A message already withServer can't
    // be canceled either.
    if (!found || found->state != Outgoing::State::queued) {
        postComposerNotice(agentId,
                           PlainWords::orFallback(L10n::string("This message is already sending and can't be canceled."),
                                                  PlainWords::serviceUnavailable()),
                           cancelNoticeSeconds);
        return false;
    }
    // Copied first, because discardMessage removes the element `found` points to.
    const Outgoing message = *found;
    discardMessage(messageId, agentId);
    CanceledDraft draft;
    draft.id = QUuid::createUuid();
    // A thread message goes back to its thread's composer: chat "a1" with replyTo "r9" gives the
    // scope "a1#thread-r9" and no replyTo in the draft. Outside a thread the scope is the chat and
    // the replyTo stays with the draft.
    draft.scope = composerScope(agentId, message.thread ? message.replyTo : std::nullopt);
    draft.text = message.text;
    draft.files = message.files;
    draft.replyTo = message.thread ? std::nullopt : message.replyTo;
    draft.richText = message.richText;
    d->canceledDraft = draft;
    Q_EMIT canceledDraftChanged();
    d->touch(StoreChange::Outbox);
    return true;
}

// Removes the message whatever its state; callers check that first where it matters.
void AppStore::discardMessage(const QString& messageId, const QString& agentId)
{
    d->removeOutgoing(agentId, messageId);
    rebuildRows(agentId);
}

void AppStore::clearCanceledDraft(const std::optional<QUuid>& id)
{
    const std::optional<QUuid> held = d->canceledDraft ? std::optional(d->canceledDraft->id) : std::nullopt;
    // Only the draft with the given id is cleared, so a late call can't drop a newer one. The
    // second test covers no id and no draft, which compare equal.
    if (held != id || !d->canceledDraft)
        return;
    d->canceledDraft.reset();
    Q_EMIT canceledDraftChanged();
    d->touch(StoreChange::Outbox);
}

void AppStore::setCanceledDraft(const QString& scope, const QString& text, const QList<OutgoingFile>& files,
                                const std::optional<QString>& richText)
{
    // Replaces any draft still held. The fresh id keeps a clear meant for the earlier draft from
    // removing this one.
    d->canceledDraft = CanceledDraft{QUuid::createUuid(), scope, text, files, std::nullopt, richText};
    Q_EMIT canceledDraftChanged();
    d->touch(StoreChange::Outbox);
}

} // namespace pelmar
