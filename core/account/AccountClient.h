#pragma once

#include "core/account/SessionTokens.h"
#include "core/wire/HTTPHeaders.h"
#include "core/wire/JSON.h"

#include <QString>
#include <QUrl>

#include <optional>

#include <qcorotask.h>

namespace pelmar {

// What the transport needs of the account-API client: the account scope that
// keys everything account-specific, the session's tokens and identification
// headers, and plain-JSON calls of the computer service. The live client
// (`PelmarAPI`) implements it; tests use a scripted one.
class AccountClient {
public:
    virtual ~AccountClient();

    // The subject of the stored access token; none when signed out or the
    // token carries no subject. Answers without waiting; callers read it
    // afresh at each use.
    virtual std::optional<QString> accountScope() const = 0;

    // The stored session tokens, refreshed first when they are about to
    // expire (concurrent callers share one refresh); none when signed out.
    virtual QCoro::Task<std::optional<SessionTokens>> validTokens() = 0;

    // The identification headers sent on every account-API call.
    virtual HTTPHeaders defaultHeaders() const = 0;

    // Posts `body` as plain JSON to base + "/" + service + "/" + method and
    // answers the parsed body (the empty object when it is not JSON). Fails
    // with `PelmarAPIError` (status and header fields of the answer) on a
    // status outside 200 to 299; a transport failure is passed on unchanged.
    virtual QCoro::Task<JSON> callComputerService(QString method, JSON body,
                                                  QString service = QStringLiteral("pelmar.v1.ComputerService")) = 0;

    // The account-API base address.
    virtual QUrl base() const = 0;
};

} // namespace pelmar
