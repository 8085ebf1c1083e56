// Opening the settings overlay on General builds the panel, the column and
// the page, lays them out and paints them: all within one 16 ms frame.
#include "BenchMain.h"
#include "app/settings/SettingsLayer.h"
#include "app/settings/SettingsState.h"
#include "app/shell/AppContext.h"
#include "core/base/Clock.h"

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QSettings>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

using namespace pelmar;

struct SettingsBenchWorld {
    QTemporaryDir dir;
    QSettings settings{dir.filePath("s.ini"), QSettings::IniFormat};
    QSettings drafts{dir.filePath("d.ini"), QSettings::IniFormat};
    VirtualTime time;
    std::unique_ptr<AppContext> context;
    std::unique_ptr<QWidget> window;
    SettingsLayer* layer = nullptr;

    SettingsBenchWorld()
    {
        AppContext::Setup setup;
        setup.settings = &settings;
        setup.demoDrafts = &drafts;
        setup.clock = &time;
        setup.sleeper = &time;
        setup.followDesktopScheme = false;
        context = std::make_unique<AppContext>(setup);
        window = std::make_unique<QWidget>();
        window->resize(1040, 760);
        layer = new SettingsLayer(*context, window.get());
        layer->setGeometry(window->rect());
        window->show();
        QCoreApplication::processEvents();
    }
    ~SettingsBenchWorld()
    {
        window.reset();
        QCoreApplication::processEvents();
    }
};

std::unique_ptr<SettingsBenchWorld>& settingsBenchSlot()
{
    static std::unique_ptr<SettingsBenchWorld> world;
    return world;
}

void BM_SettingsOpenOnGeneral(benchmark::State& state)
{
    std::unique_ptr<SettingsBenchWorld>& world = settingsBenchSlot();
    if (!world) {
        world = std::make_unique<SettingsBenchWorld>();
        bench::atExit([] { settingsBenchSlot().reset(); });
    }
    SettingsState& settings = world->context->settingsState();
    QImage frame(world->window->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        settings.open(SettingsState::Page::general);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QPainter painter(&frame);
        world->layer->render(&painter);
        painter.end();
        benchmark::DoNotOptimize(frame.constBits());
        state.PauseTiming();
        settings.close();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SettingsOpenOnGeneral)->Unit(benchmark::kMillisecond);

} // namespace
