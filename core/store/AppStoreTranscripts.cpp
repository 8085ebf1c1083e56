// Transcript synchronisation: pushed changes, stored transcripts with what
// depends on them, the newest page and its merge, the unread boundary.

#include "core/backend/AgentBackend.h"
#include "core/diagnostics/Trace.h"
#include "core/gateway/GatewayError.h"
#include "core/store/AppStorePrivate.h"
#include "core/wire/JSONRead.h"

#include <algorithm>
#include <cmath>

namespace pelmar {

namespace {

std::optional<LocalAsk> pendingAsk(const QList<Entry>& entries)
{
    for (const Entry& entry : entries)
        if (auto ask = LocalAsk::fromEntry(entry); ask && ask->status == u"pending")
            return ask;
    return std::nullopt;
}

bool isRestingFailure(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const GatewayError& error) {
        return error.resting();
    } catch (...) {
    }
    return false;
}

std::optional<qint64> rounded(const JSON& value)
{
    return value.intValue();
}

// Where two lists of lines first differ (the shorter's length when one
// begins the other). Lines that share their id and payload are one line,
// told at a glance; only the rest are compared member by member.
qsizetype firstDifference(const QList<Entry>& a, const QList<Entry>& b)
{
    // The same characters in the same place, literals too, are one string.
    auto same = [](const QString& x, const QString& y) { return x.size() == y.size() && x.constData() == y.constData(); };
    const qsizetype count = std::min(a.size(), b.size());
    // One list held twice is the same lines throughout.
    if (a.constData() == b.constData())
        return count;
    for (qsizetype i = 0; i < count; ++i) {
        const Entry& x = a[i];
        const Entry& y = b[i];
        const JSON::Object* p = x.raw.objectPtr();
        const JSON::Object* q = y.raw.objectPtr();
        if (p && q && p->size() == q->size() && p->begin() == q->begin() && same(x.id, y.id) && same(x.kind, y.kind))
            continue;
        if (!(x == y))
            return i;
    }
    return count;
}

} // namespace

// --- Reads ------------------------------------------------------------------------------

bool AppStore::hasTranscript(const QString& chatId) const { return d->transcripts.contains(chatId); }
QList<Entry> AppStore::transcript(const QString& chatId) const { return d->transcripts.value(chatId); }
qint64 AppStore::transcriptsVersion() const { return d->transcriptsVersion; }
bool AppStore::isFetching(const QString& chatId) const { return d->refreshing.contains(chatId); }
bool AppStore::loadFailed(const QString& chatId) const { return d->loadFailed.contains(chatId); }
bool AppStore::isLoadingOlder(const QString& chatId) const { return d->loadingOlder.contains(chatId); }

std::optional<double> AppStore::unreadAfter(const QString& chatId) const
{
    const auto it = d->unreadAfter.constFind(chatId);
    return it == d->unreadAfter.cend() ? std::nullopt : std::optional(*it);
}

std::optional<qint64> AppStore::olderBefore(const QString& chatId) const
{
    const auto it = d->olderBefore.constFind(chatId);
    return it == d->olderBefore.cend() ? std::nullopt : std::optional(*it);
}

// --- Small state of a chat -----------------------------------------------------------

void AppStorePrivate::setUnreadAfter(const QString& chatId, std::optional<double> boundary)
{
    const auto it = unreadAfter.constFind(chatId);
    const std::optional<double> held = it == unreadAfter.cend() ? std::nullopt : std::optional(*it);
    if (held == boundary)
        return;
    if (boundary)
        unreadAfter.insert(chatId, *boundary);
    else
        unreadAfter.remove(chatId);
    Q_EMIT q->unreadChanged(chatId);
    touch(StoreChange::ChatState);
}

void AppStorePrivate::setOlderBefore(const QString& chatId, std::optional<qint64> position)
{
    const auto it = olderBefore.constFind(chatId);
    const std::optional<qint64> held = it == olderBefore.cend() ? std::nullopt : std::optional(*it);
    if (held == position)
        return;
    if (position)
        olderBefore.insert(chatId, *position);
    else
        olderBefore.remove(chatId);
    Q_EMIT q->chatStateChanged(chatId);
    touch(StoreChange::ChatState);
}

void AppStorePrivate::setLoadFailed(const QString& chatId, bool failed)
{
    if (loadFailed.contains(chatId) == failed)
        return;
    if (failed)
        loadFailed.insert(chatId);
    else
        loadFailed.remove(chatId);
    Q_EMIT q->chatStateChanged(chatId);
    touch(StoreChange::ChatState);
}

void AppStorePrivate::endRefresh(const QString& chatId)
{
    if (!refreshing.remove(chatId))
        return;
    Q_EMIT q->chatStateChanged(chatId);
    touch(StoreChange::ChatState);
}

void AppStorePrivate::endOlderLoad(const QString& chatId)
{
    if (!loadingOlder.remove(chatId))
        return;
    Q_EMIT q->chatStateChanged(chatId);
    touch(StoreChange::ChatState);
}

// --- Pushed changes -------------------------------------------------------------------

void AppStorePrivate::applyTranscriptChange(const TranscriptChange& change)
{
    const QString chatId = change.agentId();
    const auto held = transcripts.find(chatId);
    if (held == transcripts.end())
        return; // a chat whose lines were never loaded

    QList<Entry> entries = std::move(*held);
    bool streaming = false;
    changedFrom.reset();
    // The one line an upsert changed, when it changed one.
    std::optional<qsizetype> changedAt;
    if (const auto* upsert = std::get_if<TranscriptChange::Upsert>(&change.value)) {
        const Entry& entry = upsert->entry;
        streaming = entry.isStreaming();
        // The first entry of that id; a streaming line is nearly always the
        // last one, so look there first.
        qsizetype index = -1;
        if (!entries.isEmpty() && entries.constLast().id == entry.id) {
            index = entries.size() - 1;
            const auto alone = lastIdAlone.constFind(chatId);
            if (alone == lastIdAlone.cend() || *alone != entry.id) {
                const Entry* const all = entries.constData();
                for (qsizetype i = 0; i + 1 < entries.size(); ++i)
                    if (all[i].id == entry.id) {
                        index = i;
                        break;
                    }
            }
        } else {
            for (qsizetype i = 0; i < entries.size(); ++i)
                if (std::as_const(entries)[i].id == entry.id) {
                    index = i;
                    break;
                }
        }
        // The outbox's rows, if any, stand below the line's bubble and stay.
        bool qualifies = false;
        if (index >= 0)
            qualifies = streaming && index == entries.size() - 1;
        else if (openChat == chatId)
            arrived.insert(entry.id);
        if (qualifies && (!pendingLayout.contains(chatId) || streamingOnly.contains(chatId)))
            streamingOnly.insert(chatId, entry);
        else
            streamingOnly.remove(chatId);
        changedAt = index >= 0 ? index : entries.size();
        if (index >= 0)
            entries[index] = entry;
        else
            entries.append(entry);
    } else {
        streamingOnly.remove(chatId);
        // A removal changes the lines from the first it takes on.
        if (const auto* remove = std::get_if<TranscriptChange::Remove>(&change.value)) {
            const auto first = std::find_if(entries.cbegin(), entries.cend(),
                                            [&](const Entry& entry) { return entry.id == remove->entryId; });
            changedFrom = first - entries.cbegin();
        }
        entries = change.applied(std::move(entries));
    }

    if (streamingOnly.contains(chatId)) {
        // The fast path: only the last, still streaming line grew. Nothing
        // that depends on the lines needs deriving again.
        lastIdAlone.insert(chatId, entries.constLast().id);
        heldMerges.remove(chatId);
        noteLinesChanged(chatId, entries.size() - 1);
        *held = std::move(entries);
        ++transcriptsVersion;
        Q_EMIT q->transcriptChanged(chatId);
        touch(StoreChange::Transcripts);
        chatsToSave.insert(chatId);
        saveChatsSoon();
        patchSoon(chatId);
        return;
    }
    changedLine = changedAt;
    changedFrom = changedFrom ? changedFrom : changedAt;
    q->setTranscript(chatId, std::move(entries), streaming);
}

// --- Storing a transcript -------------------------------------------------------------

void AppStore::setTranscript(const QString& chatId, QList<Entry> entries, bool streaming)
{
    d->lastIdAlone.remove(chatId);
    // A pushed change names where it changed the lines; any other store of
    // the lines may have changed every one.
    d->noteLinesChanged(chatId, std::exchange(d->changedFrom, std::nullopt).value_or(0));
    d->transcripts.insert(chatId, entries);
    ++d->transcriptsVersion;
    if (const auto merge = d->heldMerges.constFind(chatId);
        merge != d->heldMerges.cend() && merge->lines.constData() != entries.constData())
        d->heldMerges.remove(chatId);
    // A copy shares the list: what a listener does meanwhile cannot pull it
    // from under the derivations below.
    const QList<Entry> lines = std::move(entries);
    d->touch(StoreChange::Transcripts);
    d->chatsToSave.insert(chatId);
    d->saveChatsSoon();
    d->streamingOnly.remove(chatId);

    const auto heldAsk = d->localAsks.constFind(chatId);
    const std::optional<LocalAsk> held = heldAsk == d->localAsks.cend() ? std::nullopt : std::optional(*heldAsk);
    // With one line changed, only that line can bring or end the first
    // pending ask, unless a second one comes beside the one held.
    std::optional<LocalAsk> ask;
    const std::optional<qsizetype> changed = std::exchange(d->changedLine, std::nullopt);
    if (changed && *changed < lines.size()) {
        std::optional<LocalAsk> line = LocalAsk::fromEntry(lines[*changed]);
        if (line && line->status != u"pending")
            line.reset();
        if ((held && held->entryId == lines[*changed].id) || (held && line))
            ask = pendingAsk(lines);
        else
            ask = held ? held : line;
    } else {
        ask = pendingAsk(lines);
    }
    if (ask != held) {
        if (ask)
            d->localAsks.insert(chatId, *ask);
        else
            d->localAsks.remove(chatId);
        Q_EMIT localAskChanged(chatId);
        d->touch(StoreChange::Cards);
    }

    // Local card answers leave once the lines show the service took them.
    if (!d->pendingAnswers.isEmpty() || !d->answeredPurchases.isEmpty() || !d->pressedProducts.isEmpty()) {
        QStringList settled;
        for (const Entry& entry : lines) {
            if (d->pendingAnswers.contains(entry.id)
                && (JSONRead::text(entry.raw, u"respondedValue") || JSONRead::flag(entry.raw, u"widgetDismissed"))) {
                d->pendingAnswers.remove(entry.id);
                settled.append(entry.id);
            }
            if (d->answeredPurchases.contains(entry.id)) {
                const auto state = JSONRead::text(entry.raw, u"purchaseState");
                if (state && *state != u"review") {
                    d->answeredPurchases.remove(entry.id);
                    settled.append(entry.id);
                }
            }
            if (const auto pressed = d->pressedProducts.constFind(entry.id); pressed != d->pressedProducts.cend()) {
                const qint64 index = *pressed;
                bool done = false;
                if (const JSON* buying = entry.raw.find(u"productsBuying"); buying && rounded(*buying) == index)
                    done = true;
                else if (const JSON* bought = entry.raw.find(u"productsBought"); bought && bought->arrayPtr())
                    for (const JSON& number : *bought->arrayPtr())
                        if (number.numberValue() && rounded(number) == index) {
                            done = true;
                            break;
                        }
                if (done) {
                    d->pressedProducts.remove(entry.id);
                    settled.append(entry.id);
                }
            }
        }
        for (const QString& entryId : std::as_const(settled))
            Q_EMIT cardStateChanged(entryId);
        if (!settled.isEmpty())
            d->touch(StoreChange::Cards);
    }

    d->pruneOutbox(chatId, lines);
    Q_EMIT transcriptChanged(chatId);
    if (streaming)
        scheduleRows(chatId);
    else
        rebuildRows(chatId);
}

// --- Fetching the newest lines --------------------------------------------------------

QCoro::Task<> AppStore::fetchTranscript(QString chatId, std::optional<qint64> unreadCount)
{
    QPointer<AppStore> self(this);
    const std::shared_ptr<AgentBackend> backend = d->backend;
    if (!backend || d->refreshing.contains(chatId))
        co_return;
    d->refreshing.insert(chatId);
    Q_EMIT chatStateChanged(chatId);
    d->touch(StoreChange::ChatState);
    Trace::mark(QStringLiteral("waiting for ") + chatId + QStringLiteral("'s lines"), *d->clock);

    std::optional<TranscriptPage> page;
    std::exception_ptr failure;
    try {
        auto call = backend->transcriptPage(chatId, std::nullopt);
        page = co_await std::move(call);
    } catch (...) {
        failure = std::current_exception();
    }
    // A page of a backend the store no longer holds belongs to another
    // connection (perhaps another account): it is dropped, and the fetch
    // marks of the new connection are not this fetch's to clear.
    if (!self || d->backend != backend)
        co_return;

    if (page) {
        const QSet<QString> cached = d->savedLines.take(chatId);
        d->savedOlder.remove(chatId);
        const QList<Entry> current = d->transcripts.value(chatId);
        // With no saved lines to drop, the lines kept are the lines held.
        QList<Entry> kept;
        if (cached.isEmpty()) {
            kept = current;
        } else {
            kept.reserve(current.size());
            for (const Entry& entry : current)
                if (!cached.contains(entry.id))
                    kept.append(entry);
        }
        const auto held = cached.isEmpty() ? d->heldMerges.constFind(chatId) : d->heldMerges.cend();
        const bool same = held != d->heldMerges.cend() && held->lines.constData() == kept.constData()
                          && held->lines.size() == kept.size() && held->page == page->entries;
        QList<Entry> merged = same ? kept : mergeEntries(page->entries, kept);
        if (!same && cached.isEmpty() && !merged.isEmpty() && merged.constData() == kept.constData())
            d->heldMerges.insert(chatId, {page->entries, kept});
        QList<Entry> result;
        const std::optional<double> firstTime =
            page->entries.isEmpty() ? std::nullopt : page->entries.constFirst().timestampMs();
        if (d->paged.contains(chatId) && firstTime) {
            // Older pages were read in: they stay in front of the new page.
            const double cut = *firstTime;
            QSet<QString> inMerged;
            for (const Entry& entry : std::as_const(merged))
                inMerged.insert(entry.id);
            for (const Entry& entry : current) {
                if (inMerged.contains(entry.id))
                    continue;
                const auto time = entry.timestampMs();
                if ((time && *time < cut) || (!time && cut > 0))
                    result.append(entry);
            }
            result.append(merged);
        } else {
            result = std::move(merged);
            d->setOlderBefore(chatId, page->olderBefore);
        }
        if (unreadCount)
            d->setUnreadAfter(chatId, unreadBoundary(result, *unreadCount));
        d->setLoadFailed(chatId, false);
        // A page that brings nothing new leaves the lines above its first
        // new one as they were: only what follows is laid out again.
        d->changedFrom = firstDifference(d->transcripts.value(chatId), result);
        setTranscript(chatId, std::move(result), false);
    } else if (!isRestingFailure(failure)) {
        const auto held = d->transcripts.constFind(chatId);
        if (held == d->transcripts.cend() || held->isEmpty()) {
            d->setLoadFailed(chatId, true);
            setTranscript(chatId, {}, false);
        }
    }
    d->endRefresh(chatId);
}

QList<Entry> ChatTranscripts::mergeEntries(const QList<Entry>& fetched, const QList<Entry>& kept)
{
    if (fetched.isEmpty())
        return kept;
    double newest = 0;
    bool any = false;
    QSet<QString> ids;
    ids.reserve(fetched.size());
    for (const Entry& entry : fetched) {
        ids.insert(entry.id);
        if (const auto time = entry.timestampMs()) {
            newest = any ? std::max(newest, *time) : *time;
            any = true;
        }
    }
    // A long chat's lines lie scattered over the heap: each line's members
    // and id are asked for some lines ahead, so the reads seldom wait.
    constexpr qsizetype ahead = 8;
    const Entry* const lines = kept.constData();
    auto stays = [&](qsizetype i) {
        if (i + ahead < kept.size()) {
            if (const JSON::Object* members = lines[i + ahead].raw.objectPtr())
                __builtin_prefetch(members->begin());
            __builtin_prefetch(lines[i + ahead].id.constData());
        }
        const Entry& entry = lines[i];
        if (ids.contains(entry.id))
            return false;
        const auto time = entry.timestampMs();
        return !time || *time >= newest;
    };
    // A page that is the head of the lines held, with every later line
    // staying, merges into the list held: it is kept as it is, not copied
    // line by line (nor the old copy freed line by line after).
    const qsizetype head = fetched.size();
    if (kept.size() >= head && std::equal(fetched.cbegin(), fetched.cend(), kept.cbegin())) {
        qsizetype i = head;
        while (i < kept.size() && stays(i))
            ++i;
        if (i == kept.size())
            return kept;
    }
    QList<Entry> result = fetched;
    result.reserve(fetched.size() + kept.size());
    for (qsizetype i = 0; i < kept.size(); ++i) {
        if (stays(i))
            result.append(lines[i]);
    }
    return result;
}

std::optional<double> ChatTranscripts::unreadBoundary(const QList<Entry>& entries, qint64 count)
{
    if (count <= 0)
        return std::nullopt;
    // The newest `count` lines an agent wrote to the user; the divider
    // stands just before the first of them.
    QList<double> times;
    for (const Entry& entry : entries) {
        if (!entry.is(EntryKind::Message) && !entry.is(EntryKind::SendMessage))
            continue;
        const auto time = entry.timestampMs();
        if (!time || entry.toAgent() || entry.fromAgent())
            continue;
        if (entry.is(EntryKind::Message) && entry.role() == u"user")
            continue;
        times.append(*time);
    }
    if (times.isEmpty())
        return std::nullopt;
    const qsizetype first = std::max<qsizetype>(0, times.size() - count);
    return times[first] - 1;
}

} // namespace pelmar
