#pragma once

#include <QString>
#include <QUrl>

namespace pelmar {

// Where credentials may travel: bearer and network tokens go only over TLS
// (https, wss), or unencrypted to this machine's own loopback address.
namespace TransportPolicy {

bool isLoopbackHost(const QString& host);
bool mayCarryCredentials(const QUrl& url);
// Whether an address from the service or an agent may be handed to the
// browser (a sign-in page, say): https to a named host, or http to this
// machine's loopback address; never file, javascript or other schemes.
bool mayOpenInBrowser(const QUrl& url);

// The header that carries the gateway's network token; a request holding it,
// or an authorization header, carries credentials.
inline const QString networkTokenHeader = QStringLiteral("x-kelvane-network-token");

} // namespace TransportPolicy

} // namespace pelmar
