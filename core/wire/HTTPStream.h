#pragma once

#include "core/base/CancelToken.h"
#include "core/wire/HTTPHeaders.h"
#include "core/wire/HTTPRequest.h"

#include <QByteArray>

#include <memory>
#include <optional>

#include <qcorotask.h>

namespace pelmar {

// An HTTP answer whose body is read as it arrives, for long-lived streams.
class HTTPStream {
public:
    virtual ~HTTPStream();

    int status() const { return m_status; }
    const HTTPHeaders& headers() const { return m_headers; }
    bool isSuccess() const { return m_status >= 200 && m_status < 300; }

    // The next piece of the body; none once the body has ended. Throws
    // `TransportError` when the connection fails and `CancelledError` when
    // `token` is cancelled.
    virtual QCoro::Task<std::optional<QByteArray>> read(CancelToken token) = 0;

protected:
    int m_status = 0;
    HTTPHeaders m_headers;
};

// Opens streams. Throws `TransportError` when no answer arrives and
// `CancelledError` when `token` is cancelled first.
class HTTPStreamOpener {
public:
    virtual ~HTTPStreamOpener();
    virtual QCoro::Task<std::unique_ptr<HTTPStream>> open(HTTPRequest request, CancelToken token) = 0;
};

} // namespace pelmar
