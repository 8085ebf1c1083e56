#include "core/wire/TransportError.h"

namespace pelmar {

TransportError::TransportError(Kind kind, QString message) : Error(std::move(message)), m_kind(kind) {}

bool TransportError::isNetworkDrop() const
{
    switch (m_kind) {
    case Kind::NotConnected:
    case Kind::ConnectionLost:
    case Kind::CannotConnect:
    case Kind::HostNotFound:
    case Kind::SecureConnectionFailed:
        return true;
    default:
        return false;
    }
}

} // namespace pelmar
