/*
 * Defines the destructor out of line, anchoring the abstract class's vtable here.
 */
#include "core/account/AccountClient.h"

namespace pelmar {

AccountClient::~AccountClient() = default;

} // namespace pelmar
