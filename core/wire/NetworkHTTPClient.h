#pragma once

#include "core/wire/HTTPClient.h"
#include "core/wire/HTTPStream.h"

#include <QPointer>

class QNetworkAccessManager;

namespace pelmar {

// The live HTTP client over a QNetworkAccessManager that it shares with other
// users and does not own; used on the manager's thread.
//
// Requests that carry a bearer or network token go only to https addresses,
// or to http on this machine's loopback address; their redirects must stay on
// the same origin. Other requests may follow redirects that do not downgrade
// from https. TLS errors are never ignored. An answer longer than its
// request's `maxAnswerBytes` is cut off with `TransportError::Kind::TooLarge`.
class NetworkHTTPClient : public HTTPClient, public HTTPStreamOpener {
public:
    explicit NetworkHTTPClient(QNetworkAccessManager* manager);

    QCoro::Task<HTTPAnswer> send(HTTPRequest request, CancelToken token = {}) override;
    QCoro::Task<std::unique_ptr<HTTPStream>> open(HTTPRequest request, CancelToken token) override;

private:
    QPointer<QNetworkAccessManager> m_manager;
};

} // namespace pelmar
