// What the user actions share: their part of the reset, the card
// announcement and the gateway call for answers that carry secrets.

#include "core/agents/PlainWords.h"
#include "core/backend/AgentBackend.h"
#include "core/base/Error.h"
#include "core/store/AppStorePrivate.h"

namespace pelmar {

void AppStorePrivate::resetActions()
{
    const QList<QString> cards = answeredApprovals.keys() + pickedPurchaseCards.keys();
    answeredApprovals.clear();
    pickedPurchaseCards.clear();
    watchedPurchases.clear();
    for (const QString& entryId : cards)
        Q_EMIT q->cardStateChanged(entryId);
    fileLines.clear();
    fileReadsAsText.clear();
    catalogFresh = false;
    setApps({});
    setCatalog({}, {});
    setAppsComingSoon(AppsComingSoon::ids());
}

void AppStorePrivate::cardChanged(const QString& entryId)
{
    Q_EMIT q->cardStateChanged(entryId);
    touch(StoreChange::Cards);
}

std::optional<QUrl> AppStorePrivate::serviceAddress(const QString& text)
{
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().compare(u"https", Qt::CaseInsensitive) != 0 || url.host().isEmpty())
        return std::nullopt;
    return url;
}

QString AppStorePrivate::errorText(const std::exception_ptr& error)
{
    return describeFailure(error).value_or(QString());
}

QCoro::Task<std::optional<JSON>> AppStorePrivate::secretRpc(QPointer<AppStore> store, QString method, JSON params,
                                                            QString failureText, QStringList secrets)
{
    if (!store)
        co_return std::nullopt;
    const std::shared_ptr<AgentBackend> backend = store->d->backend;
    if (!backend)
        co_return std::nullopt;
    std::exception_ptr failure;
    try {
        auto call = backend->rpc(method, params);
        JSON answer = co_await std::move(call);
        co_return answer;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!store)
        co_return std::nullopt;
    // A service that repeats what it was sent would put the secret on the
    // banner: such a reason is not shown.
    QString reason = errorText(failure);
    for (const QString& secret : std::as_const(secrets)) {
        if (!secret.isEmpty() && reason.contains(secret)) {
            reason = PlainWords::serviceUnavailable();
            break;
        }
    }
    store->setProblem(failureText + QStringLiteral(": ") + reason);
    co_return std::nullopt;
}

} // namespace pelmar
