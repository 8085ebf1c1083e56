#pragma once

#include "core/wire/JSONStream.h"

#include <QString>

namespace pelmar {

class AccountClient;
class HTTPStreamOpener;

// Calls a server-streaming method of the computer service ("WatchTarnBox-
// Migration"): a Connect-enveloped POST to the account API's base +
// "/pelmar.v1.ComputerService/" + method, authorised with the signed-in
// session, whose answer's message envelopes become the stream's values.
//
// The request starts at once. The stream ends normally at an end envelope
// without error; otherwise with `PelmarAPIError` (signed out: 401; a status
// outside 200 to 299; an end envelope's error, status 0), `ConnectStreamCut`
// (the body ended without an end envelope), `ConnectFrameTooLarge`, or the
// transport's own error. A 401 is not retried and refreshes nothing.
// Destroying the stream cancels the request. `api` and `opener` must outlive
// the stream.
JSONStream streamComputerService(AccountClient& api, HTTPStreamOpener& opener, const QString& method,
                                 const JSON& body);

} // namespace pelmar
