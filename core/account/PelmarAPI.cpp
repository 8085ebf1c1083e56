/*
 * Keeps the session's tokens fresh and runs the service's JSON calls with them. callJSON builds a
 * request, authorizedRequest fetches tokens through validTokens and adds the headers, sendLogged
 * transmits and times it, and callJSON then unwraps the answer's envelope. The vault is the shared
 * state: it is read again for each call, so tokens saved by a refresh reach the next one.
 * validTokens and forceRefresh both go through sharedRefresh, where concurrent callers wait on a
 * single request. The coroutines hold a shared pointer to the client, which keeps it alive while
 * they are suspended.
 */
#include "core/account/PelmarAPI.h"

#include "core/account/PelmarAPIError.h"
#include "core/account/PelmarConfig.h"
#include "core/account/Tokens.h"
#include "core/common/L10n.h"
#include "core/diagnostics/RecentActivity.h"
#include "core/wire/JSONRead.h"
#include "core/wire/TransportError.h"

#include <cmath>

namespace pelmar {

namespace {

QString kindName(TransportError::Kind kind)
{
    using Kind = TransportError::Kind;
    // There is no default label, so a compiler that checks enum switches can warn when a kind is
    // added. A value that is not listed still ends at "Other".
    switch (kind) {
    case Kind::NotConnected: return QStringLiteral("NotConnected");
    case Kind::ConnectionLost: return QStringLiteral("ConnectionLost");
    case Kind::CannotConnect: return QStringLiteral("CannotConnect");
    case Kind::HostNotFound: return QStringLiteral("HostNotFound");
    case Kind::SecureConnectionFailed: return QStringLiteral("SecureConnectionFailed");
    case Kind::TimedOut: return QStringLiteral("TimedOut");
    case Kind::BadAddress: return QStringLiteral("BadAddress");
    case Kind::InsecureAddress: return QStringLiteral("InsecureAddress");
    case Kind::TooLarge: return QStringLiteral("TooLarge");
    case Kind::TooManyRedirects: return QStringLiteral("TooManyRedirects");
    case Kind::Other: break;
    }
    return QStringLiteral("Other");
}

// How a failed send is named in the activity log. A transport failure is
// named by its kind: the platform's description spells out the whole
// address, query included.
QString failureText(const std::exception_ptr& failure)
{
    // Rethrowing recovers the type behind the pointer. Handlers are tried in order, so the
    // transport one has to stay ahead of the general one for a failure to be named by its kind.
    try {
        std::rethrow_exception(failure);
    } catch (const TransportError& error) {
        return kindName(error.kind());
    } catch (const Error& error) {
        return error.description();
    } catch (...) {
    }
    return QStringLiteral("unknown failure");
}

// Keeps query values out of the activity log: "user/profile?x=1" becomes "user/profile", and a
// path without "?" comes back whole.
QString withoutQuery(const QString& path)
{
    const qsizetype mark = path.indexOf(u'?');
    return mark < 0 ? path : path.left(mark);
}

} // namespace

std::shared_ptr<PelmarAPI> PelmarAPI::create(QUrl base, QString clientVersion, std::shared_ptr<TokenVault> vault,
                                             std::shared_ptr<HTTPClient> http, QString language,
                                             std::function<double()> now, Sleeper& sleeper)
{
    // Calling an empty std::function throws, so the system clock is put in here and m_now can be
    // called without a check.
    if (!now)
        now = [] { return Clock::system().nowMs(); };
    // The constructor is private, which rules out std::make_shared. The object must be owned by a
    // shared_ptr from the start, because the coroutines call shared_from_this.
    return std::shared_ptr<PelmarAPI>(new PelmarAPI(std::move(base), std::move(clientVersion), std::move(vault),
                                                    std::move(http), std::move(language), std::move(now), sleeper));
}

PelmarAPI::PelmarAPI(QUrl base, QString clientVersion, std::shared_ptr<TokenVault> vault,
                     std::shared_ptr<HTTPClient> http, QString language, std::function<double()> now,
                     Sleeper& sleeper)
    : m_base(std::move(base)), m_clientVersion(std::move(clientVersion)), m_language(std::move(language)),
      m_vault(std::move(vault)), m_http(std::move(http)), m_now(std::move(now)), m_sleeper(sleeper)
{
}

QUrl PelmarAPI::address(const QString& path) const
{
    return PelmarConfig::address(m_base, path);
}

bool PelmarAPI::isSignedIn() const
{
    return m_vault->load().has_value();
}

// Reads the stored access token without checking its expiry or starting a refresh, so it answers
// at once.
std::optional<QString> PelmarAPI::accountScope() const
{
    const std::optional<SessionTokens> tokens = m_vault->load();
    return tokens ? Tokens::subject(tokens->accessToken) : std::nullopt;
}

void PelmarAPI::storeTokens(const QString& accessToken, const QString& refreshToken)
{
    // The time comes from the same clock that validTokens later passes to needsRefresh, so both
    // sides of the expiry test agree.
    m_vault->save(SessionTokens::fromPair(accessToken, refreshToken, m_now()));
}

HTTPHeaders PelmarAPI::defaultHeaders() const
{
    return {{QStringLiteral("x-pelmar-client-type"), QStringLiteral("tarn")},
            {PelmarConfig::clientVersionHeader, m_clientVersion},
            {QStringLiteral("x-tarn-box-namespace"), QStringLiteral("prod")},
            {PelmarConfig::languageHeader, m_language}};
}

QCoro::Task<std::optional<SessionTokens>> PelmarAPI::validTokens()
{
    auto self = shared_from_this();
    const std::optional<SessionTokens> tokens = m_vault->load();
    // Being signed out and holding tokens not yet due both return here without a request. Callers
    // must handle none as well as tokens.
    if (!tokens || !tokens->needsRefresh(m_now()))
        co_return tokens;
    auto refresh = sharedRefresh(*tokens);
    co_return co_await std::move(refresh);
}

// Serves the calls that were answered 401, where the stored expiry can no longer be relied on. The
// result is dropped because refreshTokens has already applied it to the vault; signed out, this
// does nothing.
QCoro::Task<> PelmarAPI::forceRefresh()
{
    auto self = shared_from_this();
    const std::optional<SessionTokens> tokens = m_vault->load();
    if (!tokens)
        co_return;
    auto refresh = sharedRefresh(*tokens);
    co_await std::move(refresh);
}

QCoro::Task<std::optional<SessionTokens>> PelmarAPI::sharedRefresh(SessionTokens tokens)
{
    auto self = shared_from_this();
    Refresh current;
    // A caller that joins gets the outcome of the running refresh; its own `tokens` argument goes
    // unused.
    if (m_refreshing) {
        current = *m_refreshing;
    } else {
        // Stored before anything suspends, so that every caller arriving
        // meanwhile joins this refresh; one that finished at once is never
        // stored as in flight.
        current = Refresh{++m_refreshCount, SharedTask<std::optional<SessionTokens>>(refreshTokens(tokens))};
        if (!current.task.isFinished())
            m_refreshing = current;
    }
    // Several callers may resume from one refresh. Say A and B wait on refresh 1: A resumes and
    // clears it, C starts refresh 2, then B resumes, finds id 2 instead of 1 and leaves it alone.
    std::optional<SessionTokens> result = co_await current.task;
    // Only this refresh is cleared: a newer one started meanwhile stays shared.
    if (m_refreshing && m_refreshing->id == current.id)
        m_refreshing.reset();
    co_return result;
}

QCoro::Task<std::optional<SessionTokens>> PelmarAPI::refreshTokens(SessionTokens tokens)
{
    auto self = shared_from_this();
    std::optional<int> status;
    std::optional<JSON> body;
    // If anything here throws, `status` and `body` stay none, and refreshOutcome judges the
    // failure from that instead of an exception reaching the callers who share this refresh.
    try {
        HTTPRequest request = jsonPostRequest(
            address(Tokens::refreshPath),
            JSON::object({{QStringLiteral("grant_type"), QStringLiteral("refresh_token")},
                          {QStringLiteral("refresh_token"), tokens.refreshToken}}),
            {{PelmarConfig::languageHeader, m_language}});
        // The body carries the refresh token, hence the mark.
        request.secretBody = true;
        auto send = m_http->send(std::move(request));
        const HTTPAnswer answer = co_await std::move(send);
        status = answer.status;
        body = JSON::tryParse(answer.body);
    } catch (...) {
        // No answer: nothing learned.
    }
    const Tokens::RefreshOutcome outcome = Tokens::refreshOutcome(status, body, m_now());
    switch (outcome.kind) {
    case Tokens::RefreshOutcome::Kind::Refreshed:
        // Saved before the task finishes, so whoever awaited the refresh already finds the new
        // tokens in the vault.
        m_vault->save(outcome.tokens);
        co_return outcome.tokens;
    // The vault is left untouched and the caller goes on with the tokens it passed in.
    case Tokens::RefreshOutcome::Kind::Kept:
        co_return tokens;
    case Tokens::RefreshOutcome::Kind::Ended:
        break;
    }
    // Emptied before the handler runs, so isSignedIn() is already false inside it. During an
    // account deletion the handler is skipped, since deleteAccount reports the end of the session
    // itself.
    m_vault->save(std::nullopt);
    if (!m_deleting && m_onEnded) {
        const auto onEnded = m_onEnded; // the handler may replace itself
        onEnded();
    }
    co_return std::nullopt;
}

QCoro::Task<HTTPRequest> PelmarAPI::authorizedRequest(HTTPRequest request)
{
    auto self = shared_from_this();
    auto valid = validTokens();
    // May wait for a refresh. If that refresh ends the session, the result is none and the call
    // fails below before anything is sent.
    const std::optional<SessionTokens> tokens = co_await std::move(valid);
    if (!tokens)
        throw PelmarAPIError::signInFirst();
    request.setHeader(QStringLiteral("authorization"), QStringLiteral("Bearer ") + tokens->accessToken);
    request.setHeader(QStringLiteral("accept"), QStringLiteral("application/json"));
    const HTTPHeaders headers = defaultHeaders();
    for (auto it = headers.cbegin(); it != headers.cend(); ++it)
        request.setHeader(it.key(), it.value());
    co_return request;
}

QCoro::Task<HTTPAnswer> PelmarAPI::sendLogged(HTTPRequest request, QString label)
{
    auto self = shared_from_this();
    const QString method = request.method.isEmpty() ? QStringLiteral("GET") : QString::fromLatin1(request.method);
    const QString name = method + u' ' + withoutQuery(label);
    const double start = m_now();
    // The failure is held back so that both outcomes are timed by the same code, then rethrown
    // unchanged after logging.
    std::exception_ptr failure;
    std::optional<HTTPAnswer> answer;
    try {
        auto send = m_http->send(std::move(request));
        answer = co_await std::move(send);
    } catch (...) {
        failure = std::current_exception();
    }
    const double end = m_now();
    const qint64 elapsed = qint64(end - start);
    const QDateTime stamp = QDateTime::fromMSecsSinceEpoch(qint64(end), Qt::UTC);
    if (failure) {
        RecentActivity::record(QStringLiteral("api %1 failed after %2 ms: %3")
                                   .arg(name, QString::number(elapsed), failureText(failure)),
                               stamp);
        std::rethrow_exception(failure);
    }
    // A quick success leaves no entry: status 200 in 3000 ms is not recorded, 200 in 3001 ms is,
    // and so is 404 in 20 ms.
    if (!answer->isSuccess() || elapsed > 3000) {
        RecentActivity::record(QStringLiteral("api %1 %2 in %3 ms")
                                   .arg(name, QString::number(answer->status), QString::number(elapsed)),
                               stamp);
    }
    co_return *answer;
}

QCoro::Task<JSON> PelmarAPI::callJSON(QString path, std::optional<QString> method, std::optional<JSON> body,
                                      std::optional<double> timeoutSeconds)
{
    auto self = shared_from_this();
    // An explicit method wins. Otherwise a body makes the call a POST and its absence a GET.
    const QString verb = method.value_or(body ? QStringLiteral("POST") : QStringLiteral("GET"));
    HTTPRequest request(address(QStringLiteral("/desktop/api/") + path), verb.toLatin1(), timeoutSeconds.value_or(60));
    if (body) {
        request.body = body->encodedData();
        request.setHeader(QStringLiteral("content-type"), QStringLiteral("application/json"));
    } else if (verb == QLatin1String("POST") || verb == QLatin1String("PUT") || verb == QLatin1String("PATCH")) {
        // No content, but a length of 0: servers refuse such a request
        // without one, and the transport sends none for a missing body.
        request.body = QByteArray();
    }
    auto sign = authorizedRequest(std::move(request));
    HTTPRequest signedRequest = co_await std::move(sign);
    auto send = sendLogged(std::move(signedRequest), path);
    const HTTPAnswer answer = co_await std::move(send);

    // After the refresh the code falls through to the throw below, so the caller still sees a 401
    // even when new tokens were obtained.
    if (answer.status == 401) {
        // The call is not repeated: the caller's next call uses the new token.
        auto refresh = forceRefresh();
        co_await std::move(refresh);
    }
    if (!answer.isSuccess()) {
        const std::optional<JSON> json = JSON::tryParse(answer.body);
        const JSON* error = json ? JSONRead::object(*json, u"error") : nullptr;
        // The text is looked for in "error.message", then in a top-level "message", and last
        // replaced by a general sentence with path and status.
        std::optional<QString> message = error ? JSONRead::text(*error, u"message") : std::nullopt;
        if (!message && json)
            message = JSONRead::text(*json, u"message");
        throw PelmarAPIError(message.value_or(L10n::string("Quillfen' server answered %1 with %2.")
                                                  .arg(path, QString::number(answer.status))),
                             answer.status, error ? JSONRead::text(*error, u"code") : std::nullopt);
    }
    const std::optional<JSON> json = JSON::tryParse(answer.body);
    if (!json) {
        throw PelmarAPIError(L10n::string("Quillfen' server answered %1 with something that is not JSON.").arg(path),
                             answer.status);
    }
    // The envelope is optional. {"a":1} has no "code" and is returned whole,
    // {"code":0,"data":{"a":1}} gives {"a":1}, and {"code":7,"message":"no"} throws "no".
    const JSON* code = json->find(u"code");
    if (!code)
        co_return *json;
    // The code is rounded before the comparison, so 0.4 also counts as success. Without "data" the
    // result is a default JSON value, not an error.
    if (const std::optional<double> number = code->numberValue(); number && std::round(*number) == 0)
        co_return json->value(u"data").value_or(JSON());
    // Logged here because sendLogged saw a successful status and recorded nothing unless the call
    // was slow.
    RecentActivity::record(QStringLiteral("api %1 refused with code %2")
                               .arg(withoutQuery(path), QString::number(code->intValue().value_or(0))),
                           QDateTime::fromMSecsSinceEpoch(qint64(m_now()), Qt::UTC));
    // The refusal is in the body alone, so the error's status is a successful one such as 200.
    // Callers cannot recognise a refusal by status.
    throw PelmarAPIError(JSONRead::text(*json, u"message").value_or(L10n::string("Quillfen' server refused %1.").arg(path)),
                         answer.status);
}

} // namespace pelmar
