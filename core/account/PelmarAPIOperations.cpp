// The account API's single-endpoint operations: push devices, dictation,
// computer-service calls, the profile, account deletion and sign-out.

#include "core/account/PelmarAPI.h"

#include "core/account/PelmarAPIError.h"
#include "core/account/PelmarConfig.h"
#include "core/account/SecureRandom.h"
#include "core/common/AppLanguage.h"
#include "core/common/L10n.h"
#include "core/wire/JSONRead.h"

#include <algorithm>

namespace pelmar {

namespace {

// Rounds up so that a tiny pause does not vanish: 1 ns becomes 1 ms and 1.5 ms becomes 2 ms. A
// negative pause becomes 0.
std::chrono::milliseconds pauseOf(std::chrono::nanoseconds pause)
{
    return std::chrono::ceil<std::chrono::milliseconds>(std::max(pause, std::chrono::nanoseconds(0)));
}

// Clears `flag` on every way out of the scope it guards.
struct ClearOnExit {
    // A reference, so the guard changes the owner's flag and must not outlive it. deleteAccount
    // declares `self` before the guard; locals are destroyed in reverse order, so the client is
    // still there when the flag is cleared.
    bool& flag;
    ~ClearOnExit() { flag = false; }
};

} // namespace

QCoro::Task<> PelmarAPI::registerPushDevice(QString token, bool development, bool remove)
{
    auto self = shared_from_this();
    HTTPRequest request(address(QStringLiteral("/desktop/push-devices")),
                        remove ? QByteArrayLiteral("DELETE") : QByteArrayLiteral("POST"), 60);
    // Registering and removing send the same body; the method alone tells them apart.
    request.body = JSON::object({{QStringLiteral("apns_environment"),
                                  development ? QStringLiteral("sandbox") : QStringLiteral("production")},
                                 {QStringLiteral("apns_token"), token},
                                 {QStringLiteral("platform"), QStringLiteral("ios")}})
                       .encodedData();
    request.setHeader(QStringLiteral("content-type"), QStringLiteral("application/json"));
    auto sign = authorizedRequest(std::move(request));
    HTTPRequest signedRequest = co_await std::move(sign);
    auto send = m_http->send(std::move(signedRequest));
    const HTTPAnswer answer = co_await std::move(send);
    // The refresh serves the next call. This one still ends in the exception below.
    if (answer.status == 401) {
        auto refresh = forceRefresh();
        co_await std::move(refresh);
    }
    if (!answer.isSuccess()) {
        throw PelmarAPIError(
            L10n::string("Quillfen' server answered push-devices with %1.").arg(answer.status), answer.status);
    }
}

QString PelmarAPI::audioFileName(const QString& contentType)
{
    // "audio/mp4" gives "audio.mp4" and "audio/a+b" gives "audio.a". Empty pieces are skipped, so
    // "audio/" and "audio" both fall back to "audio.webm".
    const QStringList pieces = contentType.split(u'/', Qt::SkipEmptyParts);
    const QString subtype = pieces.size() >= 2 ? pieces.at(1) : QStringLiteral("webm");
    const QStringList parts = subtype.split(u'+', Qt::SkipEmptyParts);
    return QStringLiteral("audio.") + (parts.isEmpty() ? QStringLiteral("webm") : parts.first());
}

QByteArray PelmarAPI::dictationBody(const QString& boundary, const std::optional<QString>& language,
                                    const QString& fileName, const QString& contentType, const QByteArray& audio)
{
    // Each part is this line, its header lines, an empty line and the content. The boundary must
    // not occur within the audio; transcribeAudio puts a fresh UUID in it for that.
    const QByteArray delimiter = "--" + boundary.toUtf8() + "\r\n";
    QByteArray body;
    if (language) {
        body += delimiter;
        body += "Content-Disposition: form-data; name=\"language\"\r\n\r\n";
        body += language->toUtf8() + "\r\n";
    }
    body += delimiter;
    body += "Content-Disposition: form-data; name=\"file\"; filename=\"" + fileName.toUtf8() + "\"\r\n";
    body += "Content-Type: " + contentType.toUtf8() + "\r\n\r\n";
    body += audio;
    // The line break before the closing boundary belongs to the boundary, not to the audio, and
    // the two trailing dashes end the whole body.
    body += "\r\n--" + boundary.toUtf8() + "--\r\n";
    return body;
}

QCoro::Task<QString> PelmarAPI::transcribeAudio(QByteArray audio, QString mimeType)
{
    auto self = shared_from_this();
    // Parameters are cut off: "audio/webm;codecs=opus" becomes "audio/webm". An empty type is
    // taken as "audio/webm".
    const QStringList pieces = mimeType.split(u';', Qt::SkipEmptyParts);
    const QString contentType = pieces.isEmpty() ? QStringLiteral("audio/webm") : pieces.first().trimmed();
    const QString base = AppLanguage::baseCode(m_language);
    // For the base code "en" the language part is left out of the body; another code such as "de"
    // is sent.
    const std::optional<QString> language = base == QLatin1String("en") ? std::nullopt : std::optional(base);
    const QString boundary = QStringLiteral("pelmar-") + SecureRandom::uuid();

    HTTPRequest request(address(QStringLiteral("/desktop/api/proxy/v1/audio/transcriptions")),
                        QByteArrayLiteral("POST"), 60);
    // The body is built with the same boundary that the content type names below; if the two
    // differed, the parts could not be separated.
    request.body = dictationBody(boundary, language, audioFileName(contentType), contentType, audio);
    auto sign = authorizedRequest(std::move(request));
    HTTPRequest signedRequest = co_await std::move(sign);
    // Signing sets "accept"; the body's own type is set after it.
    signedRequest.setHeader(QStringLiteral("content-type"), QStringLiteral("multipart/form-data; boundary=") + boundary);
    auto send = m_http->send(std::move(signedRequest));
    const HTTPAnswer answer = co_await std::move(send);
    if (answer.status == 401) {
        auto refresh = forceRefresh();
        co_await std::move(refresh);
    }
    // Parsed before the status is checked, because the error text and the transcript are both read
    // from it.
    const std::optional<JSON> json = JSON::tryParse(answer.body);
    if (!answer.isSuccess()) {
        const JSON* error = json ? JSONRead::object(*json, u"error") : nullptr;
        const std::optional<QString> message = error ? JSONRead::text(*error, u"message") : std::nullopt;
        throw PelmarAPIError(
            message.value_or(L10n::string("Quillfen' server answered dictation with %1.").arg(answer.status)),
            answer.status);
    }
    // A successful answer without readable text gives an empty string, not an exception.
    co_return json ? JSONRead::text(*json, u"text").value_or(QString()) : QString();
}

QCoro::Task<JSON> PelmarAPI::callComputerService(QString method, JSON body, QString service)
{
    auto self = shared_from_this();
    // The address is the service and the method as two path segments, such as
    // "/pelmar.v1.ComputerService/" followed by the method.
    HTTPRequest request = jsonPostRequest(address(u'/' + service + u'/' + method), body,
                                          {{QStringLiteral("connect-protocol-version"), QStringLiteral("1")}});
    auto sign = authorizedRequest(std::move(request));
    HTTPRequest signedRequest = co_await std::move(sign);
    auto send = sendLogged(std::move(signedRequest), method);
    const HTTPAnswer answer = co_await std::move(send);
    if (answer.status == 401) {
        auto refresh = forceRefresh();
        co_await std::move(refresh);
    }
    const std::optional<JSON> json = JSON::tryParse(answer.body);
    if (!answer.isSuccess()) {
        const std::optional<QString> message = json ? JSONRead::text(*json, u"message") : std::nullopt;
        // The answer's headers travel with the error here, unlike in callJSON.
        throw PelmarAPIError(message.value_or(L10n::string("Pelmar's cloud computer answered %1 with %2.")
                                                  .arg(method, QString::number(answer.status))),
                             answer.status, std::nullopt, answer.headers);
    }
    // The answer is returned as it stands, with no "code" envelope unwrapped. A success that is
    // not JSON becomes an empty object, where callJSON would throw.
    co_return json.value_or(JSON(JSON::Object{}));
}

QCoro::Task<JSON> PelmarAPI::loadProfile()
{
    auto self = shared_from_this();
    auto call = callJSON(QStringLiteral("user/profile"));
    co_return co_await std::move(call);
}

QCoro::Task<bool> PelmarAPI::deleteAccount(std::chrono::nanoseconds pause)
{
    auto self = shared_from_this();
    if (!m_vault->load())
        throw PelmarAPIError::signInFirst();
    // Set before the call, because a 401 makes callJSON refresh, and a refresh that ends the
    // session would otherwise run the ended handler in the middle of the deletion.
    m_deleting = true;
    const ClearOnExit clear{m_deleting};

    std::exception_ptr failure;
    try {
        auto call = callJSON(QStringLiteral("account"), QStringLiteral("DELETE"), std::nullopt, deletionTimeout);
        const JSON answer = co_await std::move(call);
        // Reached only on success, since callJSON throws otherwise. The session goes locally,
        // without a logout request.
        m_vault->save(std::nullopt);
        // {"appleSubscription":true} gives true; a missing or non-boolean value gives false.
        co_return answer.value(u"appleSubscription").value_or(JSON()).boolValue().value_or(false);
    } catch (const PelmarAPIError& error) {
        // Status 0, 401, 502 and 504 leave open whether the deletion happened. Others, such as 403
        // or 500, are taken as a definite failure and rethrown with the session still in the
        // vault.
        const int status = error.status();
        if (status != 0 && status != 401 && status != 502 && status != 504)
            throw;
        // Kept for later, as C++ does not allow co_await inside a catch handler and the checks
        // have to wait.
        failure = std::current_exception();
    } catch (...) {
        failure = std::current_exception();
    }

    // The answer was lost or ambiguous: the account counts as gone only when
    // its profile answers 401. A session that ended meanwhile proves nothing,
    // so it is reported as an unconfirmed deletion, never as a success.
    auto check = checkAccountGone(6, pause);
    // Six checks have five pauses between them, so a pause of 2 s adds up to 10 s of waiting
    // besides the requests themselves.
    const AccountCheck outcome = co_await std::move(check);
    switch (outcome) {
    case AccountCheck::Gone:
        m_vault->save(std::nullopt);
        // The answer that would have told about the subscription was lost, so false here does not
        // prove that none is running.
        co_return false;
    case AccountCheck::SignedOut:
        m_vault->save(std::nullopt);
        throw PelmarAPIError(L10n::string("Signed out; account deletion not confirmed."), 401);
    case AccountCheck::StillAnswers:
        break;
    }
    // The profile still answers, so the caller gets the first failure and the session is kept.
    std::rethrow_exception(failure);
}

QCoro::Task<bool> PelmarAPI::waitForAccountGone(int attempts, std::chrono::nanoseconds pause)
{
    auto self = shared_from_this();
    auto check = checkAccountGone(attempts, pause);
    // False also covers a session that ended during the checks, so it does not mean that the
    // account still exists.
    co_return co_await std::move(check) == AccountCheck::Gone;
}

QCoro::Task<PelmarAPI::AccountCheck> PelmarAPI::checkAccountGone(int attempts, std::chrono::nanoseconds pause)
{
    auto self = shared_from_this();
    for (int attempt = 0; attempt < attempts; ++attempt) {
        // Asked for anew in each round, since the pauses may carry the tokens into their refresh
        // window.
        auto valid = validTokens();
        const std::optional<SessionTokens> tokens = co_await std::move(valid);
        if (!tokens)
            co_return AccountCheck::SignedOut;
        try {
            // Built by hand because callJSON would answer a 401 with a refresh and an exception,
            // while here 401 is the result being waited for.
            HTTPRequest request(address(QStringLiteral("/desktop/api/user/profile")), QByteArrayLiteral("GET"), 60);
            request.setHeader(QStringLiteral("authorization"), QStringLiteral("Bearer ") + tokens->accessToken);
            request.setHeader(QStringLiteral("accept"), QStringLiteral("application/json"));
            const HTTPHeaders headers = defaultHeaders();
            for (auto it = headers.cbegin(); it != headers.cend(); ++it)
                request.setHeader(it.key(), it.value());
            auto send = m_http->send(std::move(request));
            const HTTPAnswer answer = co_await std::move(send);
            // Any other status, a 500 as much as a 200, leads to the next attempt.
            if (answer.status == 401)
                co_return AccountCheck::Gone;
        } catch (...) {
            // No answer: try again after the pause.
        }
        // No pause follows the last check: three attempts pause twice.
        if (attempt + 1 < attempts) {
            auto sleep = m_sleeper.sleep(pauseOf(pause));
            co_await std::move(sleep);
        }
    }
    // Also the result when `attempts` is 0 or less, in which case no request is made.
    co_return AccountCheck::StillAnswers;
}

QCoro::Task<> PelmarAPI::logout()
{
    auto self = shared_from_this();
    // Copied out before the vault is emptied, because the notice to the service still needs the
    // bearer.
    const std::optional<SessionTokens> tokens = m_vault->load();
    m_vault->save(std::nullopt);
    if (!tokens)
        co_return;
    try {
        // Signed by hand: authorizedRequest would find the vault empty and throw.
        HTTPRequest request(address(QStringLiteral("/desktop/api/auth/logout")), QByteArrayLiteral("POST"), 60);
        request.body = QByteArray(); // no content, but a length of 0, which servers want on a POST
        request.setHeader(QStringLiteral("authorization"), QStringLiteral("Bearer ") + tokens->accessToken);
        request.setHeader(PelmarConfig::languageHeader, m_language);
        auto send = m_http->send(std::move(request));
        // The answer is ignored, so a 401 starts no refresh.
        co_await std::move(send);
    } catch (...) {
        // The session is already gone here; the notice is a courtesy.
    }
}

} // namespace pelmar
