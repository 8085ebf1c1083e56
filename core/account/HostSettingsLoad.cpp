/*
 * Applies a read's answer only if no write began since its token: token 2 with writes at 3 leaves
 * both flags alone.
 */
#include "core/account/HostSettingsLoad.h"

namespace pelmar {

bool HostSettingsLoad::accept(const std::optional<JSON>& answer, int readToken)
{
    if (readToken != writes)
        return false;
    if (answer) {
        loaded = true;
        failed = false;
        return true;
    }
    if (!loaded)
        failed = true;
    return false;
}

} // namespace pelmar
