#include "core/requests/OwnerAuthenticator.h"

namespace pelmar {

OwnerAuthenticator::~OwnerAuthenticator() = default;

} // namespace pelmar
