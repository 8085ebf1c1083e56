#include "core/wire/NetworkHTTPClient.h"

#include "core/base/Error.h"
#include "core/wire/NetworkReplies.h"

#include <QMetaObject>
#include <QNetworkAccessManager>

namespace pelmar {

namespace {

using namespace NetworkReplies;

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
        CancelCallback onCancel(token, [reply = QPointer<QNetworkReply>(m_reply.get())] {
            if (reply)
                QMetaObject::invokeMethod(reply, [reply] { if (reply->isRunning()) reply->abort(); }, Qt::QueuedConnection);
        });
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

QCoro::Task<HTTPAnswer> NetworkHTTPClient::send(HTTPRequest request)
{
    ReplyPtr reply = start(m_manager, request);
    while (!reply.alive()->isFinished()) {
        Progress progress{reply.get(), Progress::Until::Finished};
        co_await progress;
    }
    if (failedInTransport(reply.get()))
        throwTransportError(reply.get());
    co_return HTTPAnswer{NetworkReplies::status(reply.get()), NetworkReplies::headers(reply.get()), reply->readAll()};
}

QCoro::Task<std::unique_ptr<HTTPStream>> NetworkHTTPClient::open(HTTPRequest request, CancelToken token)
{
    token.throwIfCancelled();
    ReplyPtr reply = start(m_manager, request);
    {
        QNetworkReply* raw = reply.get();
        CancelCallback onCancel(token, [raw = QPointer<QNetworkReply>(raw)] {
            if (raw)
                QMetaObject::invokeMethod(raw, [raw] { if (raw->isRunning()) raw->abort(); }, Qt::QueuedConnection);
        });
        Progress headersArrived{raw, Progress::Until::Headers};
        co_await headersArrived;
    }
    token.throwIfCancelled();
    reply.alive();
    if (reply->isFinished() && failedInTransport(reply.get()))
        throwTransportError(reply.get());
    co_return std::make_unique<NetworkStream>(std::move(reply));
}

} // namespace pelmar
