#pragma once

#include <QString>

#include <chrono>
#include <functional>
#include <memory>

class QSettings;
class QTemporaryDir;
class QWidget;

namespace pelmar {

class AppContext;
class MainWindow;
class VirtualTime;
class WindowWiring;

namespace screens {

// One scene's world: the demo signed in on virtual time, with settings of
// its own, in a main window of 1040 × 760, in the scheme asked for.
class Stage {
public:
    explicit Stage(bool dark);
    ~Stage();

    AppContext& context();
    MainWindow& window();
    VirtualTime& time();
    // Moves virtual time on and lets the window catch up.
    void advance(std::chrono::milliseconds step);
    // Handles what is pending (layouts, posted events).
    void settle();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QSettings> m_settings;
    std::unique_ptr<QSettings> m_drafts;
    std::unique_ptr<VirtualTime> m_time;
    std::unique_ptr<AppContext> m_context;
    std::unique_ptr<WindowWiring> m_wiring;
    std::unique_ptr<MainWindow> m_window;
};

// A named picture of the application: `setUp` brings the stage into the
// state to show; `shot` (when set) chooses what to grab instead of the
// whole window.
struct Scene {
    QString name;
    std::function<void(Stage&)> setUp;
    std::function<QWidget*(Stage&)> shot;
};

} // namespace screens

} // namespace pelmar
