// Opening, glancing at and leaving chats, read marks, older lines, drafts,
// the shared connected-apps load and the two read-only lookups.

#include "core/backend/AgentBackend.h"
#include "core/diagnostics/Trace.h"
#include "core/store/AppStorePrivate.h"
#include "core/transcript/CloudAgentInfo.h"
#include "core/wire/InitialValues.h"

#include <QSettings>

#include <limits>

namespace pelmar {

namespace {

constexpr qint64 glanceLines = 40;

} // namespace

QCoro::Task<> AppStorePrivate::markLoop(QPointer<AppStore> store, std::shared_ptr<AgentBackend> backend,
                                        QString chatId)
{
    // A failed mark is let go: the steps below run all the same, so one failure doesn't block
    // later marks of the chat.
    try {
        auto call = backend->setAgentUnread(chatId);
        co_await std::move(call);
    } catch (...) {
    }
    if (!store)
        co_return;
    AppStorePrivate* d = store->d.get();
    // The chat must leave marking before markRead is called again, or that call would find a mark
    // in flight and only queue itself.
    d->marking.remove(chatId);
    if (d->markAgain.remove(chatId))
        store->markRead(chatId);
}

// --- Opening and leaving ---------------------------------------------------------------

QCoro::Task<> AppStore::enterChat(QString chatId)
{
    QPointer<AppStore> self(this);
    const std::shared_ptr<AgentBackend> backend = d->backend;
    if (!backend)
        co_return;
    Trace::mark(QStringLiteral("opening ") + chatId, *d->clock);
    setOpenChat(chatId);
    // The count is worked out before the first wait, so the pointer isn't used after it, when the
    // agents may have changed. An agent flagged unread with a count of 0 counts as 1; one without
    // the flag counts as 0.
    const Agent* known = agent(chatId);
    const qint64 unread = known && known->hasUnread ? std::max<qint64>(known->unreadCount, 1) : 0;
    auto restore = restoreSavedLines(chatId);
    co_await std::move(restore);
    if (!self)
        co_return;
    if (d->readsServerCopy)
        d->later([self, chatId] { return self->readServerLines(chatId); });
    if (d->transcripts.contains(chatId)) {
        // The divider shows at once, before the newest lines come.
        const QList<Entry> lines = d->transcripts.value(chatId);
        d->setUnreadAfter(chatId, unreadBoundary(lines, unread));
        // The same lines, stored again for what follows from them: none of
        // them changed.
        d->changedFrom = lines.size();
        setTranscript(chatId, lines, false);
    }
    auto fetch = fetchTranscript(chatId, unread);
    co_await std::move(fetch);
    if (!self)
        co_return;
    // The index is looked up only here, since the list may have changed during the waits. The
    // second change starts from the agent as stored by the first, so whatever replaceAgent left
    // there is kept.
    if (const qsizetype index = agentIndex(chatId); index >= 0) {
        Agent agent = std::as_const(d->agents)[index];
        agent.hasUnread = false;
        d->replaceAgent(index, std::move(agent));
        agent = std::as_const(d->agents)[index];
        agent.unreadCount = 0;
        d->replaceAgent(index, std::move(agent));
    }
    try {
        auto mark = backend->setAgentUnread(chatId);
        co_await std::move(mark);
    } catch (...) {
    }
}

QCoro::Task<> AppStore::peekChat(QString chatId)
{
    // Fills a chat's lines without opening it or clearing its unread state: saved lines first,
    // then the server's copy if there is still nothing. The backend is asked for the newest lines
    // only when nothing is held or the saved lines are stale.
    QPointer<AppStore> self(this);
    const std::shared_ptr<AgentBackend> backend = d->backend;
    if (!backend)
        co_return;
    auto restore = restoreSavedLines(chatId);
    co_await std::move(restore);
    if (!self)
        co_return;
    if (!d->transcripts.contains(chatId)) {
        auto server = readServerLines(chatId);
        co_await std::move(server);
        if (!self)
            co_return;
    }
    if (d->transcripts.contains(chatId) && !savedLinesAreStale(chatId))
        co_return;
    // One peek per chat asks the backend at a time. No wait lies between this check and the
    // insert, so two can't both pass.
    if (d->peeking.contains(chatId))
        co_return;
    d->peeking.insert(chatId);
    std::optional<QList<Entry>> page;
    try {
        auto call = backend->getAgentTranscriptTail(chatId, glanceLines);
        page = co_await std::move(call);
    } catch (...) {
    }
    if (!self)
        co_return;
    // The page is used only if the backend is still the same and the chat hasn't been filled
    // during the call by something other than saved lines.
    if (page && d->backend == backend && (!d->transcripts.contains(chatId) || d->savedLines.contains(chatId))) {
        // Held lines older than the page go before it. With a page starting at 5000, a held line
        // from 4000 stays, while one from 5200 that isn't in the page is dropped. An empty page,
        // or one whose first line has no time, sets the limit to infinity, so finite times all
        // pass.
        const double cut = page->isEmpty() ? std::numeric_limits<double>::infinity()
                                           : page->constFirst().timestampMs().value_or(
                                                 std::numeric_limits<double>::infinity());
        QSet<QString> inPage;
        for (const Entry& entry : std::as_const(*page))
            inPage.insert(entry.id);
        QList<Entry> merged;
        for (const Entry& entry : d->transcripts.value(chatId)) {
            if (inPage.contains(entry.id))
                continue;
            const auto time = entry.timestampMs();
            if ((time && *time < cut) || (!time && cut > 0))
                merged.append(entry);
        }
        merged.append(*page);
        // The chat still counts as having saved lines, so the set of ids is renewed to match the
        // merged list, the page's lines included.
        if (d->savedLines.contains(chatId)) {
            QSet<QString> ids;
            for (const Entry& entry : std::as_const(merged))
                ids.insert(entry.id);
            d->savedLines.insert(chatId, ids);
        }
        setTranscript(chatId, std::move(merged), false);
    }
    d->peeking.remove(chatId);
}

void AppStore::leaveChat(const QString& chatId)
{
    // Cleared only if this chat is still the open one: leaving A after B has been opened must not
    // close B.
    if (d->openChat == chatId)
        setOpenChat(std::nullopt);
    markChatSeen(chatId);
}

void AppStore::markChatSeen(const QString& chatId)
{
    if (const qsizetype index = agentIndex(chatId);
        index >= 0 && (std::as_const(d->agents)[index].hasUnread || std::as_const(d->agents)[index].unreadCount >= 1)) {
        Agent agent = std::as_const(d->agents)[index];
        agent.hasUnread = false;
        d->replaceAgent(index, std::move(agent));
        agent = std::as_const(d->agents)[index];
        agent.unreadCount = 0;
        d->replaceAgent(index, std::move(agent));
    }
    markRead(chatId);
}

void AppStore::markRead(const QString& chatId)
{
    const std::shared_ptr<AgentBackend> backend = d->backend;
    if (!backend)
        return;
    // One mark in flight per chat; any number asked meanwhile cost one more.
    if (d->marking.contains(chatId)) {
        d->markAgain.insert(chatId);
        return;
    }
    // Inserted before the loop starts, because the loop runs at once up to its first wait. If it
    // got to its end there, a later insert would leave the chat marked as in flight for good.
    d->marking.insert(chatId);
    AppStorePrivate::detach(AppStorePrivate::markLoop(QPointer<AppStore>(this), backend, chatId));
}

// --- Older lines ------------------------------------------------------------------------

QCoro::Task<> AppStore::loadOlderLines(QString chatId)
{
    QPointer<AppStore> self(this);
    const std::shared_ptr<AgentBackend> backend = d->backend;
    if (!backend || !d->olderBefore.contains(chatId) || d->loadingOlder.contains(chatId))
        co_return;
    d->loadingOlder.insert(chatId);
    Q_EMIT chatStateChanged(chatId);
    d->touch(StoreChange::ChatState);
    std::optional<TranscriptPage> page;
    try {
        auto call = backend->transcriptPage(chatId, d->olderBefore.value(chatId));
        page = co_await std::move(call);
    } catch (...) {
    }
    if (!self || d->backend != backend)
        co_return;
    if (page) {
        // Read after the wait, so lines that came meanwhile are kept. A page may overlap what is
        // held: with c, d held and a, b, c in the page, the result is a, b, c, d.
        const QList<Entry> current = d->transcripts.value(chatId);
        QSet<QString> held;
        for (const Entry& entry : current)
            held.insert(entry.id);
        d->paged.insert(chatId);
        d->setOlderBefore(chatId, page->olderBefore);
        QList<Entry> lines;
        for (const Entry& entry : std::as_const(page->entries))
            if (!held.contains(entry.id))
                lines.append(entry);
        lines.append(current);
        setTranscript(chatId, std::move(lines), false);
    }
    // Reached after a failed read as well, so that the load is ended. olderBefore is then
    // unchanged, and the next try asks for the same page.
    d->endOlderLoad(chatId);
}

// --- Drafts ---------------------------------------------------------------------------------

QHash<QString, QString> AppStore::drafts() const
{
    QHash<QString, QString> texts;
    for (auto it = d->drafts.cbegin(); it != d->drafts.cend(); ++it)
        texts.insert(it.key(), it->text);
    return texts;
}

void AppStore::saveDraft(const ComposerDraft& draft, const QString& chatId)
{
    const auto held = d->drafts.constFind(chatId);
    const std::optional<ComposerDraft> current = held == d->drafts.cend() ? std::nullopt : std::optional(*held);
    // A blank text means no draft, so saving one removes the entry. The trimming is for this test
    // alone: a kept text is stored with its spaces.
    const std::optional<ComposerDraft> next = draft.text.trimmed().isEmpty() ? std::nullopt : std::optional(draft);
    if (next == current)
        return;
    // A kept text is never blank, so an added or removed draft changes it.
    const bool textChanged = (next ? next->text : QString()) != (current ? current->text : QString());
    if (textChanged)
        Trace::mark(QStringLiteral("saving the draft of ") + chatId, *d->clock);
    if (next)
        d->drafts.insert(chatId, *next);
    else
        d->drafts.remove(chatId);
    Q_EMIT draftChanged(chatId);
    d->touch(StoreChange::Drafts);
    // Chips stay in memory: a change of them alone leaves the record as it was.
    if (!textChanged)
        return;
    // The record holds the texts of all chats with a draft, not just this one, since the saver is
    // handed the whole map.
    QVariantMap record;
    for (auto it = d->drafts.cbegin(); it != d->drafts.cend(); ++it)
        record.insert(it.key(), it->text);
    d->draftSaver->save(std::move(record));
}

void AppStore::saveDraft(const QString& text, const QString& chatId)
{
    const auto held = d->drafts.constFind(chatId);
    // Chips survive only when the text is exactly the held one; a single changed character drops
    // them.
    const bool same = held != d->drafts.cend() && held->text == text;
    saveDraft(ComposerDraft{text, same ? held->chips : QList<ComposerChip>()}, chatId);
}

void AppStore::moveDraft(const QString& from, const QString& to)
{
    // A copy, since saveDraft changes the map it came from. With no source text the target's draft
    // is left alone; otherwise it is replaced, and the source is cleared last.
    const ComposerDraft draft = d->drafts.value(from);
    if (draft.text.isEmpty())
        return;
    saveDraft(draft, to);
    saveDraft(ComposerDraft(), from);
}

void AppStore::flushDrafts()
{
    d->draftSaver->flush();
}

// --- Connected apps ----------------------------------------------------------------------------

QCoro::Task<> AppStore::loadApps(bool force)
{
    QPointer<AppStore> self(this);
    if (d->appsLoad) {
        // The running load is shared as it was started.
        const SharedTask<void> running = *d->appsLoad;
        // The local copy keeps the shared task usable here even after the first caller has reset
        // appsLoad. A caller with force set joins a running load too and starts none of its own.
        co_await running;
        co_return;
    }
    const SharedTask<void> load(refreshApps(force));
    // A load that finished before its first wait is not left as running.
    if (load.isFinished())
        co_return;
    // The number tells this load from a later one: appsLoad is reset only if no newer load has
    // been counted during the wait.
    const qint64 number = ++d->appsLoads;
    d->appsLoad = load;
    co_await load;
    if (self && d->appsLoads == number)
        d->appsLoad.reset();
}

// --- Lookups ------------------------------------------------------------------------------------

QCoro::Task<JSON> AppStore::agentWorkflows(QString agentId, bool wake)
{
    const std::shared_ptr<AgentBackend> backend = d->backend;
    if (!backend)
        co_return JSON(JSON::Array());
    try {
        auto call = backend->request(QStringLiteral("getAgentWorkflows"),
                                     JSON::object({{QStringLiteral("id"), agentId}}), wake);
        JSON answer = co_await std::move(call);
        co_return answer;
    } catch (...) {
    }
    // To the caller, a missing backend or a failed call looks the same as an agent without
    // workflows.
    co_return JSON(JSON::Array());
}

QCoro::Task<std::optional<CloudAgentInfo>> AppStore::cloudAgentInfo(QString codingAgentId)
{
    const std::shared_ptr<AgentBackend> backend = d->backend;
    if (!backend)
        co_return std::nullopt;
    try {
        auto call = backend->rpc(QStringLiteral("getCloudAgentInfo"),
                                 JSON::object({{QStringLiteral("bcId"), codingAgentId},
                                               {QStringLiteral("includeFiles"), false}}));
        const JSON answer = co_await std::move(call);
        co_return CloudAgentInfo::fromJSON(answer);
    } catch (...) {
    }
    co_return std::nullopt;
}

QCoro::Task<CloudAgentInfo::Read> AppStore::cloudAgentRead(QString codingAgentId)
{
    const std::shared_ptr<AgentBackend> backend = d->backend;
    if (!backend)
        co_return CloudAgentInfo::Failed{};
    // The same call as in cloudAgentInfo, which gives nullopt for every kind of miss; here the
    // causes stay apart. Failed means that there was no backend or the call failed, Empty that an
    // answer came but held no info that could be read.
    JSON answer;
    try {
        auto call = backend->rpc(QStringLiteral("getCloudAgentInfo"),
                                 JSON::object({{QStringLiteral("bcId"), codingAgentId},
                                               {QStringLiteral("includeFiles"), false}}));
        answer = co_await std::move(call);
    } catch (...) {
        co_return CloudAgentInfo::Failed{};
    }
    if (std::optional<CloudAgentInfo> info = CloudAgentInfo::fromJSON(answer))
        co_return std::move(*info);
    co_return CloudAgentInfo::Empty{};
}

} // namespace pelmar
