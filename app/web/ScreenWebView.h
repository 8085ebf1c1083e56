#pragma once

#include "app/modules/ScreenModule.h"

namespace pelmar {

// The live screen's web view (a QWebEngineView with a page that accepts only
// its own load and a channel with one "post" slot), made inside the web
// module.
std::unique_ptr<ScreenWeb> makeScreenWebView(QWidget* parent, bool interactive, ScreenWeb::Callbacks callbacks);

} // namespace pelmar
