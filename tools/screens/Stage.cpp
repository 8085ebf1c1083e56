/*
 * Builds and runs the world that a scene is pictured in. Settings and drafts go to a temporary
 * directory, and one VirtualTime serves as both clock and sleeper, so application time moves only
 * when a scene advances it. Moving time and handling events alternate, which lets woken work reach
 * the window.
 */
#include "Stage.h"

#include "app/shell/MainWindow.h"
#include "app/shell/WindowWiring.h"
#include "app/shell/AppContext.h"
#include "app/state/DesktopSession.h"
#include "app/ui/Theme.h"
#include "core/base/Clock.h"
#include "core/base/Detach.h"

#include <QCoreApplication>
#include <QSettings>
#include <QTemporaryDir>

namespace pelmar::screens {

Stage::Stage(bool dark)
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_settings = std::make_unique<QSettings>(m_dir->filePath("settings.ini"), QSettings::IniFormat);
    m_drafts = std::make_unique<QSettings>(m_dir->filePath("drafts.ini"), QSettings::IniFormat);
    // Written before the context is built, so the scheme is there when the theme is applied.
    m_settings->setValue(Theme::themeKey, dark ? "dark" : "light");
    // The demo's clock starts at a fixed moment, so every run draws the same.
    m_time = std::make_unique<VirtualTime>(QDateTime(QDate(2026, 3, 12), QTime(15, 42), Qt::UTC));
    AppContext::Setup setup;
    setup.demo = true;
    // The context gets plain pointers; the stage owns these objects and must keep them longer than
    // the context.
    setup.settings = m_settings.get();
    setup.demoDrafts = m_drafts.get();
    setup.clock = m_time.get();
    setup.sleeper = m_time.get();
    setup.followDesktopScheme = false;
    m_context = std::make_unique<AppContext>(setup);
    m_wiring = std::make_unique<WindowWiring>(*m_context);
    m_context->theme().applyTheme();
    m_window = std::make_unique<MainWindow>(*m_context);
    m_window->resize(MainWindow::defaultSize);
    m_window->show();
    settle();
}

Stage::~Stage()
{
    m_window.reset();
    m_wiring.reset();
    m_context.reset();
    // Detached work may still be asleep on the virtual clock. Three jumps of an hour wake it and
    // let it end while m_time still exists.
    for (int i = 0; i < 3; ++i) {
        settle();
        m_time->advance(std::chrono::hours(1));
    }
    settle();
}

AppContext& Stage::context()
{
    return *m_context;
}

MainWindow& Stage::window()
{
    return *m_window;
}

VirtualTime& Stage::time()
{
    return *m_time;
}

void Stage::advance(std::chrono::milliseconds step)
{
    // In small steps, so what wakes on the way runs in order.
    const auto slice = std::chrono::milliseconds(50);
    // A step of 120 ms runs as 50, 50 and 20; zero or less does nothing.
    while (step.count() > 0) {
        const auto now = std::min(step, slice);
        m_time->advance(now);
        settle();
        step -= now;
    }
}

void Stage::settle()
{
    // Handling events can post new ones, hence several passes; the fixed count keeps an endless
    // source from holding it here.
    for (int i = 0; i < 8; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

} // namespace pelmar::screens
