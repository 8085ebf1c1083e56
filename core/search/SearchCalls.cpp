/*
 * Asks the service behind the store's backend for search hits and feature flags, and pages a
 * chat's transcript back until a wanted entry turns up. The service calls share one path: copy the
 * backend pointer, send a named call, await the JSON answer and decode it. They differ in how
 * failure ends: the two text searches let an exception reach the caller, the others turn it into a
 * default. loadUntil works on the store alone, with hasEntry as its test.
 */
#include "core/search/SearchCalls.h"

#include "core/backend/AgentBackend.h"
#include "core/base/Clock.h"
#include "core/store/AppStore.h"
#include "core/wire/JSONRead.h"

#include <QPointer>

namespace pelmar::SearchCalls {

namespace {

// Elements that Hit::decode rejects are skipped, so one bad element costs one hit and the rest
// keep their order.
template <typename Hit>
QList<Hit> decodeHits(const JSON& answer)
{
    QList<Hit> hits;
    if (const JSON::Array* elements = answer.arrayPtr()) {
        for (const JSON& element : *elements) {
            if (auto hit = Hit::decode(element))
                hits.append(std::move(*hit));
        }
    }
    return hits;
}

JSON queryParams(const QString& query)
{
    return JSON::object({{QStringLiteral("query"), query}});
}

} // namespace

QCoro::Task<bool> isGlobalSearchEnabled(const AppStore& store)
{
    // The shared pointer lives in the coroutine's frame, so the backend stays alive while the call
    // is suspended; the store is not touched after the await.
    const std::shared_ptr<AgentBackend> backend = store.backend();
    if (!backend)
        co_return true;
    try {
        auto call = backend->rpc(QStringLiteral("isGlobalSearchEnabled"), JSON(JSON::Object()));
        const JSON answer = co_await std::move(call);
        // The answer may be a bare boolean or an object with an `enabled` field; another shape
        // falls through to the default, as a thrown failure does.
        if (const auto flag = answer.boolValue())
            co_return *flag;
        if (const auto enabled = JSONRead::boolean(answer, u"enabled"))
            co_return *enabled;
    } catch (...) {
    }
    co_return true;
}

QCoro::Task<QList<MessageHit>> searchAgents(const AppStore& store, QString query)
{
    const std::shared_ptr<AgentBackend> backend = store.backend();
    if (!backend)
        co_return {};
    // No try here: an exception from the await leaves through the returned task, so a caller can
    // tell a failed search from one without hits.
    auto call = backend->rpc(QStringLiteral("searchAgents"), queryParams(query));
    const JSON answer = co_await std::move(call);
    co_return decodeHits<MessageHit>(answer);
}

QCoro::Task<QList<FileHit>> searchMedia(const AppStore& store, QString query)
{
    const std::shared_ptr<AgentBackend> backend = store.backend();
    if (!backend)
        co_return {};
    auto call = backend->rpc(QStringLiteral("searchMedia"), queryParams(query));
    const JSON answer = co_await std::move(call);
    co_return decodeHits<FileHit>(answer);
}

QCoro::Task<QList<RoutineHit>> listAllAutomations(const AppStore& store)
{
    const std::shared_ptr<AgentBackend> backend = store.backend();
    if (!backend)
        co_return {};
    try {
        auto call = backend->rpc(QStringLiteral("listAllAutomations"), JSON(JSON::Object()));
        const JSON answer = co_await std::move(call);
        co_return decodeHits<RoutineHit>(answer);
    } catch (...) {
    }
    co_return {};
}

QCoro::Task<bool> isAgentNetworkEnabled(const AppStore& store, bool direct)
{
    const std::shared_ptr<AgentBackend> backend = store.backend();
    if (!backend)
        co_return false;
    try {
        auto call = backend->request(QStringLiteral("isAgentNetworkEnabled"), JSON(JSON::Object()), direct);
        const JSON answer = co_await std::move(call);
        if (const auto flag = answer.boolValue())
            co_return *flag;
        co_return JSONRead::boolean(answer, u"enabled").value_or(false);
    } catch (...) {
    }
    co_return false;
}

QCoro::Task<bool> getAgentChannels(const AppStore& store, QString agentId, bool direct)
{
    const std::shared_ptr<AgentBackend> backend = store.backend();
    if (!backend)
        co_return false;
    try {
        auto call = backend->request(QStringLiteral("getAgentChannels"), JSON::object({{QStringLiteral("id"), agentId}}),
                                     direct);
        const JSON answer = co_await std::move(call);
        // One available manifest settles it; without one, a non-empty `connections` list still
        // counts.
        for (const JSON& manifest : JSONRead::elements(answer, u"manifests")) {
            if (const QString* availability = JSONRead::string(manifest, u"availability");
                availability && *availability == u"available")
                co_return true;
        }
        co_return !JSONRead::elements(answer, u"connections").isEmpty();
    } catch (...) {
    }
    co_return false;
}

bool hasEntry(const AppStore& store, const QString& agentId, const QString& entryId)
{
    if (!store.hasTranscript(agentId))
        return false;
    const QList<Entry> entries = store.transcript(agentId);
    return std::any_of(entries.cbegin(), entries.cend(), [&](const Entry& e) { return e.id == entryId; });
}

QCoro::Task<bool> loadUntil(AppStore& store, QString entryId, QString agentId, int pages, double seconds,
                            const Clock& clock, Sleeper& sleeper)
{
    // The store may be destroyed while this is suspended, so the guard is tested after each await
    // before it is used again. The clock and sleeper have no such guard and must outlive the task.
    QPointer<AppStore> guard(&store);
    const double start = clock.nowMs();
    const auto elapsed = [&] { return (clock.nowMs() - start) / 1000.0; };
    while (!guard->hasTranscript(agentId) || guard->isFetching(agentId)) {
        if (elapsed() > seconds)
            co_return hasEntry(*guard, agentId, entryId);
        auto pause = sleeper.sleep(std::chrono::milliseconds(100));
        co_await std::move(pause);
        if (!guard)
            co_return false;
    }
    if (pages <= 0)
        co_return hasEntry(*guard, agentId, entryId);
    int loaded = 0;
    for (;;) {
        if (hasEntry(*guard, agentId, entryId))
            co_return true;
        if (!guard->olderBefore(agentId))
            co_return false;
        // The budget is tested between pages, so a load under way is finished even when it runs
        // past the limit.
        if (elapsed() >= seconds)
            co_return false;
        auto page = guard->loadOlderLines(agentId);
        co_await std::move(page);
        if (!guard)
            co_return false;
        // With pages = 2, the second load makes `loaded` 2 and ends the loop with a last look at
        // what that page brought.
        if (++loaded >= pages)
            co_return hasEntry(*guard, agentId, entryId);
    }
}

} // namespace pelmar::SearchCalls
