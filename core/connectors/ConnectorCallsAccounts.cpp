/*
 * Reads and changes the accounts of one connected app through the account API. Renaming and
 * removing both go through changeAppAccount, which, like loadAppAccounts, decodes the service's
 * answer and puts that list into the store. connectAnotherAccount instead yields an address for
 * the browser. Slugs and account ids are checked before they become part of a request path, and
 * the store and backend are held by shared pointers across each wait.
 */
#include "core/connectors/ConnectorCalls.h"

#include "core/agents/PlainWords.h"
#include "core/backend/AgentBackend.h"
#include "core/base/Error.h"
#include "core/common/L10n.h"
#include "core/connectors/Connecting.h"
#include "core/connectors/ConnectorStore.h"
#include "core/wire/JSONRead.h"
#include "core/wire/TransportPolicy.h"


namespace pelmar::ConnectorCalls {

namespace {

// The slug goes in unencoded, so callers must have checked it with AppAccounts::isSlug.
QString accountsPath(const QString& slug)
{
    return QStringLiteral("apps/") + slug + QStringLiteral("/accounts");
}

} // namespace

// The result holds no "/" or ".", so an id cannot add or climb path segments: "a/b.c" becomes
// "a%2Fb%2Ec".
std::optional<QString> accountPathSegment(const QString& id)
{
    // These ids would leave the segment empty or be read as steps within the path, so they are
    // refused outright.
    if (id.isEmpty() || id == u"." || id == u"..")
        return std::nullopt;
    // QUrl leaves ".", "~" alone unless asked; every other byte outside the
    // letters, digits, "-" and "_" is encoded anyway.
    return QString::fromLatin1(QUrl::toPercentEncoding(id, QByteArray(), QByteArrayLiteral(".~")));
}

QString cleanedName(const QString& name)
{
    return name.simplified();
}

// The server address is tried first because it needs no catalogue. Otherwise the first app with
// the id decides, and if its address gives no slug the search ends with none.
std::optional<QString> appSlug(const ConnectorStore& store, const std::optional<QString>& serverURL,
                               const std::optional<QString>& appId)
{
    if (auto slug = AppAccounts::slug(serverURL))
        return slug;
    if (!appId)
        return std::nullopt;
    const QList<CatalogApp> catalog = store.catalog();
    for (const CatalogApp& app : catalog) {
        if (app.id == *appId)
            return AppAccounts::slug(app.serverURL);
    }
    return std::nullopt;
}

// The parameters are taken by value because the coroutine outlives the call that starts it; a
// reference could dangle after the first wait.
QCoro::Task<bool> loadAppAccounts(std::shared_ptr<ConnectorStore> store, QString slug)
{
    const std::shared_ptr<AgentBackend> backend = store->backend();
    if (!backend || !AppAccounts::isSlug(slug))
        co_return false;
    JSON answer;
    try {
        auto call = backend->callAPI(accountsPath(slug), std::nullopt, std::nullopt);
        answer = co_await std::move(call);
    } catch (...) {
        // A failed read leaves the stored list and the problem text untouched; the caller learns
        // of it only through false.
        co_return false;
    }
    // Decoded in full before the store is touched, so an unreadable answer does not replace the
    // list already there.
    const auto accounts = AppAccounts::decode(answer);
    if (!accounts)
        co_return false;
    store->setAppAccounts(slug, *accounts);
    co_return true;
}

QCoro::Task<std::optional<QUrl>> connectAnotherAccount(std::shared_ptr<ConnectorStore> store, QString slug,
                                                       QString name)
{
    const std::shared_ptr<AgentBackend> backend = store->backend();
    if (!backend || !AppAccounts::isSlug(slug))
        co_return std::nullopt;
    JSON answer;
    std::exception_ptr failure;
    try {
        auto call = backend->callAPI(QStringLiteral("apps/") + slug + QStringLiteral("/connect"),
                                     QStringLiteral("POST"), JSON::object({{QStringLiteral("another"), true}}));
        answer = co_await std::move(call);
    } catch (...) {
        failure = std::current_exception();
    }
    // A failed call ends here with its reason in the problem text, so the code below deals only
    // with an answer that arrived.
    if (failure) {
        const QString reason =
            PlainWords::orFallback(describeFailure(failure).value_or(QString()), PlainWords::serviceUnavailable());
        store->setProblem(Connecting::failureText(name, reason));
        co_return std::nullopt;
    }
    if (const auto text = JSONRead::text(answer, u"url")) {
        // The address goes to the browser: only https, or http to this
        // machine, is handed on.
        const QUrl url(*text, QUrl::StrictMode);
        if (url.isValid() && TransportPolicy::mayOpenInBrowser(url))
            co_return url;
    }
    // Reached when the service did answer, but without an address that may be opened. There is no
    // reason to quote, so the text just says to try again.
    store->setProblem(Connecting::failureText(name, std::nullopt));
    co_return std::nullopt;
}

QCoro::Task<> renameAppAccount(std::shared_ptr<ConnectorStore> store, QString slug, AppAccount account,
                               QString newName)
{
    const QString cleaned = cleanedName(newName);
    // An account without a name compares as an empty one, so a blank entry for it sends nothing.
    // For an account named "Work mail", "  Work   mail " is also no change.
    if (cleaned == account.name.value_or(QString()))
        co_return;
    // The arguments are moved into the new coroutine and must not be used after this line.
    auto change = changeAppAccount(std::move(store), std::move(slug), std::move(account), QStringLiteral("PATCH"),
                                   JSON::object({{QStringLiteral("name"), cleaned}}),
                                   L10n::string("Couldn't rename the account"));
    co_await std::move(change);
}

QCoro::Task<> removeAppAccount(std::shared_ptr<ConnectorStore> store, QString slug, AppAccount account)
{
    // Removal carries no body; the account is named by the path alone.
    auto change = changeAppAccount(std::move(store), std::move(slug), std::move(account), QStringLiteral("DELETE"),
                                   std::nullopt, L10n::string("Couldn't remove the account"));
    co_await std::move(change);
}

QCoro::Task<> changeAppAccount(std::shared_ptr<ConnectorStore> store, QString slug, AppAccount account,
                               QString method, std::optional<JSON> body, QString failureText)
{
    const std::shared_ptr<AgentBackend> backend = store->backend();
    const auto segment = accountPathSegment(account.id);
    // Without a backend, or with an id or slug unfit for a path, nothing is sent and no problem is
    // shown.
    if (!backend || !segment || !AppAccounts::isSlug(slug))
        co_return;
    JSON answer;
    std::exception_ptr failure;
    try {
        auto call = backend->callAPI(accountsPath(slug) + u'/' + *segment, method, body);
        answer = co_await std::move(call);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        store->setProblem(failureText + QStringLiteral(": ") + describeFailure(failure).value_or(QString()));
        co_return;
    }
    // The answer is taken as the app's whole list and replaces the stored one, so the change shows
    // without another read. An answer that doesn't decode leaves the list as it was.
    if (const auto accounts = AppAccounts::decode(answer))
        store->setAppAccounts(slug, *accounts);
}

} // namespace pelmar::ConnectorCalls
