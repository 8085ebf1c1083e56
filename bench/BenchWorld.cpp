#include "BenchWorld.h"

#include "app/shell/WindowWiring.h"
#include "app/shell/AppContext.h"

namespace pelmar::bench {

AppWorld::AppWorld(bool demo)
{
    AppContext::Setup setup;
    setup.demo = demo;
    setup.settings = &settings;
    setup.demoDrafts = &drafts;
    setup.clock = &time;
    setup.sleeper = &time;
    setup.followDesktopScheme = false;
    context = std::make_unique<AppContext>(setup);
    wiring = std::make_unique<WindowWiring>(*context);
}

AppWorld::~AppWorld() = default;

} // namespace pelmar::bench
