#pragma once

#include "core/wire/HTTPHeaders.h"
#include "core/wire/JSON.h"

#include <QByteArray>

namespace pelmar {

// One complete HTTP answer. Any status is an answer, not a failure: callers
// decide what a 404 or a 500 means.
struct HTTPAnswer {
    // 0 when the response was not an HTTP response.
    int status = 0;
    // Names exactly as delivered.
    HTTPHeaders headers;
    QByteArray body;

    bool isSuccess() const { return status >= 200 && status < 300; }
    // The first field whose name equals `name` ignoring case.
    std::optional<QString> header(QStringView name) const { return headerValue(headers, name); }
    // The body as JSON, bare scalars allowed; throws `JSONError` when it is not.
    JSON json() const { return JSON::parseData(body); }

    bool operator==(const HTTPAnswer&) const = default;
};

} // namespace pelmar
