#pragma once

#include "core/account/AccountClient.h"
#include "core/account/TokenVault.h"
#include "core/base/Clock.h"
#include "core/base/SharedTask.h"
#include "core/wire/HTTPAnswer.h"
#include "core/wire/HTTPClient.h"

#include <chrono>
#include <functional>
#include <memory>

namespace pelmar {

// The account-API client: every signed call of the application passes
// through it. It keeps the session in a `TokenVault`, refreshes the tokens
// shortly before they expire with one refresh shared by every caller, ends
// the session when the service says so, signs and logs requests, and runs
// the desktop API's JSON calls with the service's answer envelope.
//
// Confined to the thread that creates it. Made through `create`: a running
// call keeps it alive, so the sleeper it is given must outlive its calls.
class PelmarAPI : public AccountClient, public std::enable_shared_from_this<PelmarAPI> {
public:
    inline static const QString computerService = QStringLiteral("pelmar.v1.ComputerService");
    static constexpr double deletionTimeout = 300; // seconds

    // `now` gives milliseconds since 1970 (the system clock when empty);
    // `sleeper` paces the profile checks after an unanswered deletion.
    static std::shared_ptr<PelmarAPI> create(QUrl base, QString clientVersion, std::shared_ptr<TokenVault> vault,
                                             std::shared_ptr<HTTPClient> http, QString language,
                                             std::function<double()> now = {}, Sleeper& sleeper = Sleeper::system());

    // Run when a refresh ends the session (not while the account is being
    // deleted); replaces the previous handler.
    void setOnEnded(std::function<void()> onEnded) { m_onEnded = std::move(onEnded); }

    bool isSignedIn() const;
    std::optional<QString> accountScope() const override;
    void storeTokens(const QString& accessToken, const QString& refreshToken);
    // The four identification headers of every signed call.
    HTTPHeaders defaultHeaders() const override;
    QUrl base() const override { return m_base; }
    QString clientVersion() const { return m_clientVersion; }
    QString language() const { return m_language; }

    // The stored tokens, refreshed first when they are within five minutes
    // of their expiry; none once signed out. A refresh that learned nothing
    // (a failed request, 5xx, 429) leaves the old tokens in use.
    QCoro::Task<std::optional<SessionTokens>> validTokens() override;
    // Refreshes now whatever the expiry, joining a refresh in flight.
    QCoro::Task<> forceRefresh();
    // Asks the service for new tokens and applies its answer; the tokens to
    // use from now on, or none when the session ended. Never throws.
    QCoro::Task<std::optional<SessionTokens>> refreshTokens(SessionTokens tokens);
    // `request` with the bearer, "accept" and the identification headers;
    // "Sign in to Pelmar first." (401) when signed out.
    QCoro::Task<HTTPRequest> authorizedRequest(HTTPRequest request);
    // Sends `request` and logs it to the activity log when it failed or took
    // more than 3 s, named by its method and `label` up to any "?".
    QCoro::Task<HTTPAnswer> sendLogged(HTTPRequest request, QString label);
    QCoro::Task<JSON> callJSON(QString path, std::optional<QString> method = std::nullopt,
                               std::optional<JSON> body = std::nullopt,
                               std::optional<double> timeoutSeconds = std::nullopt) override;

    // Registers (or removes) a phone's push token.
    QCoro::Task<> registerPushDevice(QString token, bool development, bool remove);
    QCoro::Task<QString> transcribeAudio(QByteArray audio, QString mimeType) override;
    QCoro::Task<JSON> callComputerService(QString method, JSON body, QString service = computerService) override;
    QCoro::Task<JSON> loadProfile();
    // Deletes the account; answers whether a subscription bought through
    // Apple keeps running. A lost answer is settled by profile checks spaced
    // `pause` apart: the deletion counts only after a successful answer or
    // once the profile answers 401.
    QCoro::Task<bool> deleteAccount(std::chrono::nanoseconds pause);
    // Whether the profile answers 401 within `attempts` checks.
    QCoro::Task<bool> waitForAccountGone(int attempts, std::chrono::nanoseconds pause);
    // Empties the vault at once, then tells the service; never throws.
    QCoro::Task<> logout();

    // "audio." + the content type's subtype up to any "+" ("webm" when none).
    static QString audioFileName(const QString& contentType);
    // The multipart/form-data body of a dictation: the language part when
    // one is given, then the file part.
    static QByteArray dictationBody(const QString& boundary, const std::optional<QString>& language,
                                    const QString& fileName, const QString& contentType, const QByteArray& audio);

private:
    PelmarAPI(QUrl base, QString clientVersion, std::shared_ptr<TokenVault> vault, std::shared_ptr<HTTPClient> http,
              QString language, std::function<double()> now, Sleeper& sleeper);

    enum class AccountCheck { Gone, StillAnswers, SignedOut };

    // Awaits the refresh in flight, or starts one from `tokens`.
    QCoro::Task<std::optional<SessionTokens>> sharedRefresh(SessionTokens tokens);
    QCoro::Task<AccountCheck> checkAccountGone(int attempts, std::chrono::nanoseconds pause);
    QUrl address(const QString& path) const;

    struct Refresh {
        quint64 id = 0;
        SharedTask<std::optional<SessionTokens>> task;
    };

    const QUrl m_base;
    const QString m_clientVersion;
    const QString m_language;
    const std::shared_ptr<TokenVault> m_vault;
    const std::shared_ptr<HTTPClient> m_http;
    const std::function<double()> m_now;
    Sleeper& m_sleeper;
    std::optional<Refresh> m_refreshing;
    quint64 m_refreshCount = 0;
    std::function<void()> m_onEnded;
    bool m_deleting = false;
};

} // namespace pelmar
