#pragma once

#include "core/account/AccountClient.h"
#include "core/base/Clock.h"

#include <QHash>
#include <QList>

#include <chrono>
#include <deque>
#include <exception>

namespace pelmar::test {

// An account client that answers from a script: a scope, tokens, headers, and
// for each computer-service method a queue of replies (a JSON answer or a
// failure, optionally after a delay on the given sleeper). A method with an
// empty queue answers its fallback, else fails as an unscripted call.
class ScriptedAccountClient : public AccountClient {
public:
    struct Reply {
        JSON answer = JSON::Object{};
        std::exception_ptr failure;
        std::chrono::milliseconds delay{0};
    };
    // One call: a computer-service call names its method and service; a
    // desktop-API call is recorded under its path, with the HTTP method in
    // `httpMethod`; a transcription under "transcribe".
    struct Call {
        QString method;
        JSON body;
        QString service;
        std::optional<QString> httpMethod = std::nullopt;
        QByteArray audio = {};
    };

    explicit ScriptedAccountClient(Sleeper* sleeper = nullptr) : m_sleeper(sleeper) {}

    std::optional<QString> scope = QStringLiteral("user-1");
    std::optional<SessionTokens> tokens = SessionTokens{QStringLiteral("access-1"), QStringLiteral("refresh-1"), 0};
    HTTPHeaders headers = {{QStringLiteral("x-pelmar-client-type"), QStringLiteral("tarn")}};
    QUrl baseURL = QUrl(QStringLiteral("https://api.example"));
    QList<Call> calls;

    void enqueue(const QString& method, Reply reply) { m_replies[method].push_back(std::move(reply)); }
    void answer(const QString& method, JSON answer, std::chrono::milliseconds delay = {})
    {
        enqueue(method, Reply{std::move(answer), nullptr, delay});
    }
    template <typename E>
    void fail(const QString& method, E error, std::chrono::milliseconds delay = {})
    {
        enqueue(method, Reply{JSON(), std::make_exception_ptr(std::move(error)), delay});
    }
    // The reply given once the queue of `method` is empty.
    void setFallback(const QString& method, Reply reply) { m_fallbacks.insert(method, std::move(reply)); }
    int callCount(const QString& method) const;

    std::optional<QString> accountScope() const override { return scope; }
    QCoro::Task<std::optional<SessionTokens>> validTokens() override;
    HTTPHeaders defaultHeaders() const override { return headers; }
    QCoro::Task<JSON> callComputerService(QString method, JSON body, QString service) override;
    // Desktop-API calls answer from the queue of their path (the query
    // included); transcriptions from the queue "transcribe", whose answer is
    // the text when it is a string.
    QCoro::Task<JSON> callJSON(QString path, std::optional<QString> method, std::optional<JSON> body,
                               std::optional<double> timeoutSeconds) override;
    QCoro::Task<QString> transcribeAudio(QByteArray audio, QString mimeType) override;
    QUrl base() const override { return baseURL; }

private:
    QCoro::Task<JSON> reply(QString key);

    Sleeper* m_sleeper;
    QHash<QString, std::deque<Reply>> m_replies;
    QHash<QString, Reply> m_fallbacks;
};

} // namespace pelmar::test
