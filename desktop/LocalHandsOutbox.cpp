#include "core/localexec/LocalExec.h"
#include "core/localexec/LocalExecWire.h"
#include "core/wire/HTTPClient.h"
#include "core/wire/TransportError.h"
#include "desktop/LocalExecGateway.h"
#include "desktop/LocalExecLog.h"
#include "desktop/LocalHandsProvider.h"

#include <QStringBuilder>

namespace pelmar {

namespace {

using namespace std::chrono_literals;

QString errorName(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const TransportError&) {
        return QStringLiteral("TransportError");
    } catch (const CancelledError&) {
        return QStringLiteral("CancelledError");
    } catch (const JSONError&) {
        return QStringLiteral("JSONError");
    } catch (...) {
    }
    return QStringLiteral("Error");
}

QString frameCount(qsizetype n)
{
    return QString::number(n) % u"-frame response batch";
}

} // namespace

void LocalHandsProvider::enqueue(const JSON& frame)
{
    m_outbox.append(frame);
    if (m_flushing)
        return;
    m_flushing = true;
    m_flushJob = SharedTask<void>(flush());
}

QCoro::Task<> LocalHandsProvider::flush()
{
    auto self = shared_from_this();
    for (;;) {
        if (m_outbox.isEmpty()) {
            m_flushing = false;
            co_return;
        }
        JSON::Array batch = std::exchange(m_outbox, {});
        int tries = 0;
        for (;;) {
            auto posting = post(batch, LocalExec::responsePostTimeout);
            if (co_await std::move(posting))
                break;
            if (tries < LocalExec::retryDelays.size()) {
                // The failed batch keeps its place ahead of newer frames.
                m_outbox = batch + m_outbox;
                try {
                    co_await m_sleeper.sleep(LocalExec::retryDelays.at(tries));
                } catch (const CancelledError&) {
                }
                if (m_outbox.isEmpty()) {
                    m_flushing = false;
                    co_return;
                }
                batch = std::exchange(m_outbox, {});
                ++tries;
                continue;
            }
            logLocalExec(u"[local-exec-provider] dropping " % frameCount(batch.size()) % u" after " %
                         QString::number(tries) % u" retries");
            break;
        }
    }
}

QCoro::Task<bool> LocalHandsProvider::post(JSON::Array frames, std::chrono::milliseconds timeout, CancelToken token)
{
    auto self = shared_from_this();
    const qsizetype count = frames.size();
    const QString noAddress = u"[local-exec-provider] " % frameCount(count) % u" not sent: no address for the computer";
    std::optional<GatewayConnection> connection;
    try {
        auto resolving = m_config.gateway->resolveConnection(token);
        connection = co_await std::move(resolving);
    } catch (...) {
    }
    if (token.isCancelled())
        co_return false;
    const QUrl url(connection ? connection->baseURL + LocalExecWire::responsesPath : QString());
    if (!connection || !url.isValid() || url.scheme().isEmpty() || url.host().isEmpty()) {
        logLocalExec(noAddress);
        co_return false;
    }
    HTTPRequest request;
    try {
        request = jsonPostRequest(url, LocalExecWire::batch(m_providerId, frames), connection->signHeaders());
    } catch (...) {
        // Frames that cannot be written out will never go: drop them.
        logLocalExec(u"[local-exec-provider] dropping " % frameCount(count) % u": it could not be encoded");
        co_return true;
    }
    request.timeoutSeconds = double(timeout.count()) / 1000.0;
    QString lastError;
    int lastStatus = 0;
    for (int send = 0; send < 3; ++send) {
        try {
            auto sending = m_config.http->send(request, token);
            const HTTPAnswer answer = co_await std::move(sending);
            if (answer.isSuccess())
                co_return true;
            lastError = u"Error (http_" % QString::number(answer.status) % u')';
            lastStatus = answer.status;
        } catch (...) {
            lastError = errorName(std::current_exception());
            lastStatus = 0;
        }
        if (token.isCancelled())
            co_return false;
        if (send < 2) {
            try {
                co_await m_sleeper.sleep(200ms, token);
            } catch (const CancelledError&) {
            }
        }
    }
    if (LocalExec::isRetryableStatus(lastStatus)) {
        logLocalExec(u"[local-exec-provider] " % frameCount(count) % u" failed 3 POSTs: " % lastError);
        co_return false;
    }
    logLocalExec(u"[local-exec-provider] dropping " % frameCount(count) % u" after 3 failed POSTs: " % lastError);
    co_return true;
}

} // namespace pelmar
