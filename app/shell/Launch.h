#pragma once

#include "app/shell/AppContext.h"

#include <functional>

class QWidget;

namespace pelmar {

// Starts Pelmar: the application object, the stored language, fonts, the
// site icons, the window's models and the main window, then runs the event
// loop until the last window closes. `shown` is told once the main window
// has been shown (the start-up probe measures from there); `prepare` may
// change the models' setup before they are made (the journeys put virtual
// time in).
int runApplication(int& argc, char** argv, std::function<void(QWidget& window, AppContext& context)> shown = {},
                   std::function<void(AppContext::Setup& setup)> prepare = {});

} // namespace pelmar
