#pragma once

#include <functional>

class QWidget;

namespace pelmar {

class AppContext;

// Starts Pelmar: the application object, the stored language, fonts, the
// site icons, the window's models and the main window, then runs the event
// loop until the last window closes. `shown` is told once the main window
// has been shown (the start-up probe measures from there).
int runApplication(int& argc, char** argv, std::function<void(QWidget& window, AppContext& context)> shown = {});

} // namespace pelmar
