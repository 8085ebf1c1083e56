/*
 * Handles sign-ins whose redirect returns to this machine, from recognising such an address to
 * finishing the connection. The state links the steps: loopbackState takes it from the sign-in
 * address, parseRequest reads it from the browser's request so that the two can be compared, and
 * completeMcpOAuth passes it on with the code. The replies are complete HTTP messages, ready to be
 * written to the socket as they are.
 */
#include "core/account/LoopbackSignIn.h"

#include "core/account/McpOAuthStore.h"
#include "core/base/Error.h"
#include "core/common/L10n.h"

#include <QRegularExpression>
#include <QUrlQuery>

namespace pelmar {

McpOAuthStore::~McpOAuthStore() = default;

namespace LoopbackSignIn {

namespace {

// The first item named `name`, none when missing or empty.
std::optional<QString> item(const QUrlQuery& query, const QString& name)
{
    if (!query.hasQueryItem(name))
        return std::nullopt;
    QString value = query.queryItemValue(name, QUrl::FullyDecoded);
    if (value.isEmpty())
        return std::nullopt;
    return value;
}

} // namespace

bool isLoopbackRedirect(const QString& redirect)
{
    const QUrl url(redirect, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("http"))
        return false;
    const QString host = url.host();
    // The port must be written out, since QUrl reports -1 for an address without one. An IPv6 host
    // such as [::1] does not match.
    return (host == QLatin1String("localhost") || host == QLatin1String("127.0.0.1")) && url.port() == port &&
           url.path() == path;
}

std::optional<QString> loopbackState(const QUrl& address)
{
    // None unless the address both redirects to the loopback listener and carries a non-empty
    // state, as there would be nothing to match the browser's return with.
    const QUrlQuery query(address);
    const std::optional<QString> redirect = item(query, QStringLiteral("redirect_uri"));
    if (!redirect || !isLoopbackRedirect(*redirect))
        return std::nullopt;
    return item(query, QStringLiteral("state"));
}

std::optional<Answer> parseRequest(const QString& request)
{
    static const QRegularExpression breaks(QStringLiteral("\\r\\n|[\\x{0A}-\\x{0D}\\x{85}\\x{2028}\\x{2029}]"));
    const QStringList lines = request.split(breaks, Qt::SkipEmptyParts);
    if (lines.isEmpty())
        return std::nullopt;
    // "GET /some/path?state=a HTTP/1.1" gives three pieces; the method and the target are enough,
    // and the headers on later lines are ignored.
    const QStringList pieces = lines.first().split(u' ', Qt::SkipEmptyParts);
    if (pieces.size() < 2 || pieces.at(0) != QLatin1String("GET"))
        return std::nullopt;
    // The request line holds only a path and query, so a fixed host is put in front to make an
    // address QUrl can parse.
    const QUrl url(QStringLiteral("http://localhost") + pieces.at(1), QUrl::StrictMode);
    if (!url.isValid() || url.path(QUrl::FullyDecoded) != path)
        return std::nullopt;
    const QUrlQuery query(url);
    const std::optional<QString> state = item(query, QStringLiteral("state"));
    if (!state)
        return std::nullopt;
    std::optional<QString> description = item(query, QStringLiteral("error_description"));
    // QUrlQuery leaves a plus as it is, so spaces sent in form encoding are restored here:
    // "not+allowed" reads "not allowed".
    if (description)
        description->replace(u'+', u' ');
    // Only the state is required; code and error may both be absent, and completeMcpOAuth then
    // returns without reporting a problem.
    return Answer{*state, item(query, QStringLiteral("code")), item(query, QStringLiteral("error")), description};
}

QByteArray redirectReply(const QString& finish)
{
    // The no-store header keeps the browser from replaying this redirect from its cache, and the
    // zero length tells it that no body follows.
    return "HTTP/1.1 302 Found\r\nLocation: " + finish.toUtf8() +
           "\r\nCache-Control: no-store\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
}

const QByteArray& notFoundReply()
{
    static const QByteArray reply("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    return reply;
}

QString portBusyMessage(const QString& name)
{
    return L10n::string("%1's sign-in comes back to localhost:8787, and another app is using it. Quit the other "
                        "Pelmar app and try again.")
        .arg(name);
}

QCoro::Task<> completeMcpOAuth(Answer answer, QString name, std::shared_ptr<McpOAuthStore> store)
{
    // An error wins even when a code came along, and the service's own description is preferred to
    // the general message.
    if (answer.error) {
        store->setProblem(answer.errorDescription.value_or(
            L10n::string("%1 refused the sign-in (%2).").arg(name, *answer.error)));
        co_return;
    }
    if (!answer.code || !store->hasBackend())
        co_return;
    std::exception_ptr failure;
    try {
        auto call = store->rpc(QStringLiteral("completeMcpOAuth"),
                               JSON::object({{QStringLiteral("stateId"), answer.state},
                                             {QStringLiteral("code"), *answer.code}}));
        co_await std::move(call);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        store->setProblem(
            L10n::string("Couldn't finish connecting %1: %2").arg(name, describeFailure(failure).value_or(QString())));
        // Returning here means the apps are reloaded only after the backend accepted the code.
        co_return;
    }
    try {
        auto load = store->loadApps(true);
        co_await std::move(load);
    } catch (...) {
        // The store's load reports its own failures.
    }
}

} // namespace LoopbackSignIn

} // namespace pelmar
