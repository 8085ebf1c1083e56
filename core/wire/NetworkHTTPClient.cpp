#include "core/wire/NetworkHTTPClient.h"

#include "core/base/Error.h"
#include "core/wire/TransportError.h"
#include "core/wire/NetworkReplies.h"

#include <QMetaObject>
#include <QNetworkAccessManager>
#include <QNetworkRequest>

namespace pelmar {

namespace {

using namespace NetworkReplies;

// Aborts the reply from the event loop, so the abort never runs inside the
// canceller's own call (nor on the canceller's thread).
std::function<void()> abortLater(QNetworkReply* reply)
{
    return [reply = QPointer<QNetworkReply>(reply)] {
        if (reply)
            QMetaObject::invokeMethod(reply, [reply] { abortIfRunning(reply); }, Qt::QueuedConnection);
    };
}

[[noreturn]] void throwTooLarge(qint64 limit)
{
    const QString size = limit >= 1024 * 1024 ? QStringLiteral("%1 MiB").arg(limit / (1024 * 1024))
                         : limit >= 1024      ? QStringLiteral("%1 KiB").arg(limit / 1024)
                                              : QStringLiteral("%1 bytes").arg(limit);
    throw TransportError(TransportError::Kind::TooLarge,
                         QStringLiteral("The server's answer is larger than the %1 allowed; it was not read.").arg(size));
}

// An answer shorter than the length it announced. Under load, Qt has been
// seen to finish a reply whose connection closed early without an error, as
// if the part that came were the whole. A compressed answer announces its
// compressed length, and an answer to HEAD, a 204 or a 304 has no body.
bool cutShort(const QNetworkReply* reply, const QByteArray& method, int status, qint64 received)
{
    const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
    if (!announced.isValid() || method == "HEAD" || status == 204 || status == 304)
        return false;
    const QByteArray encoding = reply->rawHeader("Content-Encoding").trimmed().toLower();
    if (!encoding.isEmpty() && encoding != "identity")
        return false;
    return received < announced.toLongLong();
}

// A stream over a running reply. Cancelling its token aborts the reply from
// the event loop, so the abort never runs inside the canceller's own call.
class NetworkStream : public HTTPStream {
public:
    explicit NetworkStream(ReplyPtr reply) : m_reply(std::move(reply))
    {
        m_status = NetworkReplies::status(m_reply.get());
        m_headers = NetworkReplies::headers(m_reply.get());
    }

    QCoro::Task<std::optional<QByteArray>> read(CancelToken token) override
    {
        CancelCallback onCancel(token, abortLater(m_reply.get()));
        for (;;) {
            token.throwIfCancelled();
            QNetworkReply* reply = m_reply.alive();
            if (reply->bytesAvailable() > 0)
                co_return reply->readAll();
            if (reply->isFinished()) {
                if (failedInTransport(reply))
                    throwTransportError(reply);
                co_return std::nullopt;
            }
            Progress progress{reply};
            co_await progress;
        }
    }

private:
    ReplyPtr m_reply;
};

} // namespace

HTTPStream::~HTTPStream() = default;
HTTPStreamOpener::~HTTPStreamOpener() = default;

NetworkHTTPClient::NetworkHTTPClient(QNetworkAccessManager* manager) : m_manager(manager) {}

QCoro::Task<HTTPAnswer> NetworkHTTPClient::send(HTTPRequest request, CancelToken token)
{
    token.throwIfCancelled();
    const qint64 limit = std::max<qint64>(request.maxAnswerBytes, 0);
    ReplyPtr reply = start(m_manager, request);
    CancelCallback onCancel(token, abortLater(reply.get()));
    {
        // An answer that announces more than the limit fails before its
        // body is read.
        Progress headersArrived{reply.get(), Progress::Until::Headers};
        co_await headersArrived;
    }
    // The body is taken as it arrives, so a long one is stopped at the limit
    // instead of being buffered whole first.
    QByteArray body;
    for (;;) {
        QNetworkReply* raw = reply.alive();
        token.throwIfCancelled();
        const QVariant announced = raw->header(QNetworkRequest::ContentLengthHeader);
        if (announced.isValid() && announced.toLongLong() > limit)
            throwTooLarge(limit);
        if (const qint64 available = raw->bytesAvailable(); available > 0) {
            if (available > limit - body.size())
                throwTooLarge(limit);
            body += raw->read(available);
            continue;
        }
        if (raw->isFinished())
            break;
        Progress progress{raw, Progress::Until::Data};
        co_await progress;
    }
    if (failedInTransport(reply.get()))
        throwTransportError(reply.get());
    const int status = NetworkReplies::status(reply.get());
    if (cutShort(reply.get(), request.method, status, body.size()))
        throw TransportError(TransportError::Kind::ConnectionLost,
                             QStringLiteral("The connection closed before the server's whole answer arrived."));
    co_return HTTPAnswer{status, NetworkReplies::headers(reply.get()), body};
}

QCoro::Task<std::unique_ptr<HTTPStream>> NetworkHTTPClient::open(HTTPRequest request, CancelToken token)
{
    token.throwIfCancelled();
    ReplyPtr reply = start(m_manager, request);
    {
        CancelCallback onCancel(token, abortLater(reply.get()));
        Progress headersArrived{reply.get(), Progress::Until::Headers};
        co_await headersArrived;
    }
    token.throwIfCancelled();
    reply.alive();
    if (reply->isFinished() && failedInTransport(reply.get()))
        throwTransportError(reply.get());
    co_return std::make_unique<NetworkStream>(std::move(reply));
}

} // namespace pelmar
