#pragma once

#include "core/base/Error.h"

namespace pelmar {

// A request that got no HTTP answer at all. `kind` sorts the platform's
// reasons so callers can tell a dropped network (worth one more try) from a
// time-out or a refused request.
class TransportError : public Error {
public:
    enum class Kind {
        NotConnected,           // no network
        ConnectionLost,         // the connection dropped mid-exchange
        CannotConnect,          // the host refused or could not be reached
        HostNotFound,           // the name did not resolve
        SecureConnectionFailed, // TLS handshake or certificate failure
        TimedOut,
        BadAddress,      // the address does not form a usable URL
        InsecureAddress, // credentials would travel unencrypted to another host
        TooLarge,        // the answer was longer than the request allows
        TooManyRedirects, // the server kept sending the request elsewhere
        Other,
    };

    TransportError(Kind kind, QString message);

    Kind kind() const { return m_kind; }
    // Whether a fresh connection might succeed where this one failed.
    bool isNetworkDrop() const;

private:
    Kind m_kind;
};

} // namespace pelmar
