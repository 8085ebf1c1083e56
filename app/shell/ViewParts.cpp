#include "app/shell/ViewParts.h"

#include "app/state/AppContext.h"

namespace pelmar {

ViewBasics viewBasics(AppContext& context)
{
    return {context.theme(), context.clock(), context.sleeper(), context.window(), context.flags()};
}

FirstRunScreen::Parts firstRunParts(AppContext& context)
{
    return {context.store(),   context.theme(),   context.clock(),
            context.sleeper(), context.session(), context.window()};
}

PluginsParts pluginsParts(AppContext& context)
{
    return {context.store(), context.theme(), context.plugins(), context.window(), context.connector(),
            context.viewHooks()};
}

SearchParts searchParts(AppContext& context)
{
    return {context.store(),  context.theme(),  context.clock(),  context.sleeper(),
            context.search(), context.window(), context.sidebar()};
}

} // namespace pelmar
