/*
 * Defines the virtual destructor that lets vaults be deleted through the base.
 */
#include "core/account/TokenVault.h"

namespace pelmar {

TokenVault::~TokenVault() = default;

} // namespace pelmar
