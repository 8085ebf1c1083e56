#pragma once

#include "core/wire/HTTPAnswer.h"
#include "core/wire/HTTPRequest.h"

#include <qcorotask.h>

namespace pelmar {

// Sends a prepared request and hands back the whole answer. Only a transport
// failure (no answer at all) throws, as `TransportError`; every status is an
// answer.
class HTTPClient {
public:
    virtual ~HTTPClient();
    virtual QCoro::Task<HTTPAnswer> send(HTTPRequest request) = 0;
};

} // namespace pelmar
