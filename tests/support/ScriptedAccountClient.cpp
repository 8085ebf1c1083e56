#include "support/ScriptedAccountClient.h"

#include "core/account/PelmarAPIError.h"

namespace pelmar::test {

int ScriptedAccountClient::callCount(const QString& method) const
{
    int count = 0;
    for (const Call& call : calls)
        count += call.method == method ? 1 : 0;
    return count;
}

QCoro::Task<std::optional<SessionTokens>> ScriptedAccountClient::validTokens()
{
    // A copy: QCoro moves from what `co_return` names.
    co_return std::optional<SessionTokens>(tokens);
}

QCoro::Task<JSON> ScriptedAccountClient::callComputerService(QString method, JSON body, QString service)
{
    calls.append({method, body, service});
    auto answer = reply(method);
    co_return co_await std::move(answer);
}

QCoro::Task<JSON> ScriptedAccountClient::callJSON(QString path, std::optional<QString> method,
                                                  std::optional<JSON> body, std::optional<double>)
{
    calls.append({path, body.value_or(JSON()), QString(), method});
    auto answer = reply(path);
    co_return co_await std::move(answer);
}

QCoro::Task<QString> ScriptedAccountClient::transcribeAudio(QByteArray audio, QString mimeType)
{
    const QString key = QStringLiteral("transcribe");
    calls.append({key, JSON(mimeType), QString(), std::nullopt, audio});
    auto answer = reply(key);
    const JSON text = co_await std::move(answer);
    co_return text.stringValue().value_or(QString());
}

QCoro::Task<JSON> ScriptedAccountClient::reply(QString method)
{
    Reply reply;
    if (auto queue = m_replies.find(method); queue != m_replies.end() && !queue->empty()) {
        reply = std::move(queue->front());
        queue->pop_front();
    } else if (auto fallback = m_fallbacks.find(method); fallback != m_fallbacks.end()) {
        reply = *fallback;
    } else {
        reply.failure = std::make_exception_ptr(
            PelmarAPIError(QStringLiteral("No scripted answer for ") + method, 500));
    }
    if (reply.delay.count() > 0 && m_sleeper)
        co_await m_sleeper->sleep(reply.delay);
    if (reply.failure)
        std::rethrow_exception(reply.failure);
    co_return reply.answer;
}

} // namespace pelmar::test
