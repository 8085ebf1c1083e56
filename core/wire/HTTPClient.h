#pragma once

#include "core/base/CancelToken.h"
#include "core/wire/HTTPAnswer.h"
#include "core/wire/HTTPRequest.h"

#include <qcorotask.h>

namespace pelmar {

// Sends a prepared request and hands back the whole answer. Only a transport
// failure (no answer at all, or one longer than the request's
// `maxAnswerBytes`) throws, as `TransportError`; every status is an answer.
// Cancelling `token` abandons the transfer and throws `CancelledError`.
class HTTPClient {
public:
    virtual ~HTTPClient();
    virtual QCoro::Task<HTTPAnswer> send(HTTPRequest request, CancelToken token = {}) = 0;
};

} // namespace pelmar
