#include "core/connectors/ConnectorCalls.h"

#include "core/backend/AgentBackend.h"
#include "core/common/L10n.h"
#include "core/connectors/AppReturnSignIn.h"
#include "core/connectors/ConnectorStore.h"

namespace pelmar::ConnectorCalls {

namespace {

// Whether a sign-in that began at `at` is past its return window at `now`;
// one dated after `now` is not.
bool tooOld(const QDateTime& at, const QDateTime& now)
{
    return at.msecsTo(now) > std::chrono::milliseconds(AppReturnSignIn::returnWindow).count();
}

} // namespace

QCoro::Task<bool> finishAppSignIn(std::shared_ptr<ConnectorStore> store, QString state, QString back, QString name,
                                  QDateTime now)
{
    const std::shared_ptr<AgentBackend> backend = store->backend();
    if (!backend)
        co_return false;
    // Remembered before the call, so a return link that arrives while the
    // service is still answering finds it.
    auto& waiting = store->returnedSignIns();
    for (auto it = waiting.begin(); it != waiting.end();)
        it = tooOld(it->at, now) ? waiting.erase(it) : std::next(it);
    waiting.insert(state, ReturnedSignIn{name, now});
    try {
        auto call = backend->callAPI(QStringLiteral("mcp-oauth/return"), QStringLiteral("POST"),
                                     JSON::object({{QStringLiteral("state"), state}, {QStringLiteral("back"), back}}));
        co_await std::move(call);
    } catch (...) {
        co_return false;
    }
    co_return true;
}

QCoro::Task<bool> completeAppSignIn(std::shared_ptr<ConnectorStore> store, LoopbackSignIn::Answer answer,
                                    QDateTime now)
{
    auto& waiting = store->returnedSignIns();
    const auto entry = waiting.constFind(answer.state);
    if (entry == waiting.cend())
        co_return false;
    // A stale entry stays for the next remembered sign-in to sweep away.
    if (tooOld(entry->at, now) || !store->hasBackend())
        co_return false;
    const QString name = entry->name;
    waiting.erase(entry);
    if (answer.error) {
        // The provider's own description may be anything a web page put
        // into the link, so it is not shown.
        store->setProblem(L10n::string("%1 didn't connect. Try again.").arg(name));
        co_return true;
    }
    auto finish = LoopbackSignIn::completeMcpOAuth(LoopbackSignIn::Answer{answer.state, answer.code, {}, {}}, name,
                                                   store);
    co_await std::move(finish);
    co_return true;
}

} // namespace pelmar::ConnectorCalls
