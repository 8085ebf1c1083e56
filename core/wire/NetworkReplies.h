#pragma once

#include "core/wire/HTTPHeaders.h"
#include "core/wire/HTTPRequest.h"

#include <QNetworkReply>

#include <coroutine>
#include <memory>

class QNetworkAccessManager;

namespace pelmar::NetworkReplies {

// Deletes a reply through the event loop, aborting it first when it still runs.
struct Disposer {
    void operator()(QNetworkReply* reply) const;
};
using ReplyPtr = std::unique_ptr<QNetworkReply, Disposer>;

// Starts `request` on `manager`, after checking its address and where its
// credentials may go. Throws `TransportError`.
ReplyPtr start(QNetworkAccessManager* manager, const HTTPRequest& request);

// Whether the reply's error means no usable HTTP answer (rather than an
// HTTP status Qt also reports as an error).
bool failedInTransport(const QNetworkReply* reply);
// Throws the `TransportError` of a reply that failed in transport.
[[noreturn]] void throwTransportError(const QNetworkReply* reply);

int status(const QNetworkReply* reply);
HTTPHeaders headers(const QNetworkReply* reply);

// Suspends until the reply has data to read (or its header fields, or has
// merely finished, as asked) or has finished.
struct Progress {
    enum class Until { Data, Headers, Finished };
    QNetworkReply* reply;
    Until until = Until::Data;
    QList<QMetaObject::Connection> connections{};

    bool await_ready() const;
    void await_suspend(std::coroutine_handle<> handle);
    void await_resume();
};

} // namespace pelmar::NetworkReplies
