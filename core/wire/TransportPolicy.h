#pragma once

#include <QUrl>

namespace pelmar {

// Where credentials may travel: bearer and network tokens go only over TLS
// (https, wss), or unencrypted to this machine's own loopback address.
namespace TransportPolicy {

bool isLoopbackHost(const QString& host);
bool mayCarryCredentials(const QUrl& url);

} // namespace TransportPolicy

} // namespace pelmar
