#pragma once

#include "app/connectors/PluginsParts.h"
#include "app/search/SearchParts.h"
#include "app/signin/FirstRunScreen.h"

namespace pelmar {

class AppContext;

// The parts of the window's context each layer reads, gathered for the
// layers the root makes.
FirstRunScreen::Parts firstRunParts(AppContext& context);
PluginsParts pluginsParts(AppContext& context);
SearchParts searchParts(AppContext& context);

} // namespace pelmar
