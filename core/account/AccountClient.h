#pragma once

#include "core/account/SessionTokens.h"
#include "core/wire/HTTPHeaders.h"
#include "core/wire/JSON.h"

#include <QByteArray>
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

    // Calls the desktop API: `path` is relative to it and may carry a query.
    // Without a method, GET when there is no body and POST with a JSON body
    // when there is one. Answers the parsed JSON result; fails with
    // `PelmarAPIError` on a refused or unreadable call, or with the
    // transport's error.
    virtual QCoro::Task<JSON> callJSON(QString path, std::optional<QString> method = std::nullopt,
                                       std::optional<JSON> body = std::nullopt,
                                       std::optional<double> timeoutSeconds = std::nullopt) = 0;

    // Sends recorded audio of the given mime type for transcription in the
    // client's language; answers the text, possibly empty.
    virtual QCoro::Task<QString> transcribeAudio(QByteArray audio, QString mimeType) = 0;

    // The account-API base address.
    virtual QUrl base() const = 0;
};

} // namespace pelmar
