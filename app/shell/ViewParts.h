#pragma once

#include "app/connectors/PluginsParts.h"
#include "app/search/SearchParts.h"
#include "app/signin/FirstRunScreen.h"
#include "app/state/ViewBasics.h"

namespace pelmar {

class AppContext;

// The parts of the window's context each layer reads, gathered for the
// layers the root makes: the one place outside the root's own views that
// reads the context, so that a view names only what it reads.
ViewBasics viewBasics(AppContext& context);
FirstRunScreen::Parts firstRunParts(AppContext& context);
PluginsParts pluginsParts(AppContext& context);
SearchParts searchParts(AppContext& context);

} // namespace pelmar
