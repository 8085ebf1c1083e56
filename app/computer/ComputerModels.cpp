/*
 * Gathers the references that an agent's computer views work with from one AppContext.
 */
#include "app/computer/ComputerModels.h"

#include "app/state/AppContext.h"

namespace pelmar {

ComputerModels ComputerModels::of(AppContext& context)
{
    return {context.store(), context.window(), context.theme(), context.sleeper(), context.clock(),
            context.viewHooks()};
}

} // namespace pelmar
