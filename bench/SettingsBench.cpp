// Opening the settings overlay on General builds the panel, the column and
// the page, lays them out and paints them: all within one 16 ms frame. So
// does switching from one page to another, over the demo's figures and
// computers and a few rules given to it: the new page is made, laid out and
// the layer painted.
#include "BenchMain.h"
#include "BenchWorld.h"
#include "app/settings/SettingsLayer.h"
#include "app/shell/ViewParts.h"
#include "app/shell/AppContext.h"
#include "app/state/DesktopSession.h"
#include "app/state/SettingsState.h"
#include "core/account/AutoReviewInstructions.h"
#include "core/account/TimeZoneChoices.h"
#include "core/common/DateWording.h"
#include "core/base/Clock.h"
#include "core/base/Detach.h"
#include "core/demo/DemoData.h"
#include "core/store/AccountStore.h"

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimeZone>

#include <benchmark/benchmark.h>

namespace {

using namespace pelmar;

struct SettingsBenchWorld : bench::AppWorld {
    std::unique_ptr<QWidget> window;
    SettingsLayer* layer = nullptr;

    explicit SettingsBenchWorld(bool demo = false) : bench::AppWorld(demo)
    {
        window = std::make_unique<QWidget>();
        window->resize(1040, 760);
        layer = new SettingsLayer(settingsParts(*context), window.get());
        layer->setGeometry(window->rect());
        window->show();
        QCoreApplication::processEvents();
        if (demo) {
            runDetached(context->session().start());
            pass(std::chrono::milliseconds(1000));
            // The permissions page over filled lists: the demo account
            // itself starts with none.
            const AutoReviewInstructions rules = AutoReviewInstructions::decode(DemoData::seededAutoReview());
            runDetached([](AccountStore& account, AutoReviewInstructions rules) -> QCoro::Task<> {
                co_await account.setAutoReviewInstructions(rules.isEnabled, rules.allow, rules.ask);
            }(context->accountStore(), rules));
            pass(std::chrono::milliseconds(300));
        }
    }
    // Virtual time moves on in small steps, the window catching up after each.
    void pass(std::chrono::milliseconds span)
    {
        for (auto left = span; left.count() > 0; left -= std::chrono::milliseconds(50)) {
            time.advance(std::chrono::milliseconds(50));
            for (int i = 0; i < 4; ++i)
                QCoreApplication::processEvents();
        }
        release();
    }
    // Outside an event loop nothing deletes what was let go of later: the
    // panels and pages replaced would pile up and slow every frame after.
    static void release() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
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
        SettingsBenchWorld::release();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SettingsOpenOnGeneral)->Unit(benchmark::kMillisecond);

std::unique_ptr<SettingsBenchWorld>& settingsBenchDemoSlot()
{
    static std::unique_ptr<SettingsBenchWorld> world;
    return world;
}

// From General to the page given by index: the page is made and shown, the
// layouts run and the layer is painted. What the page then reads arrives in
// later frames, outside the timing.
void BM_SettingsSwitchPage(benchmark::State& state)
{
    using Page = SettingsState::Page;
    static constexpr Page pages[] = {Page::permissions, Page::usage, Page::wallet, Page::computer,
                                     Page::updates,     Page::help,  Page::legal};
    static constexpr const char* names[] = {"permissions", "usage", "wallet", "computer", "updates", "help", "legal"};
    const Page target = pages[state.range(0)];
    state.SetLabel(names[state.range(0)]);
    std::unique_ptr<SettingsBenchWorld>& world = settingsBenchDemoSlot();
    if (!world) {
        world = std::make_unique<SettingsBenchWorld>(true);
        bench::atExit([] { settingsBenchDemoSlot().reset(); });
    }
    SettingsState& settings = world->context->settingsState();
    settings.open(Page::general);
    world->pass(std::chrono::milliseconds(200));
    QImage frame(world->window->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        settings.setPage(target);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QPainter painter(&frame);
        world->layer->render(&painter);
        painter.end();
        benchmark::DoNotOptimize(frame.constBits());
        state.PauseTiming();
        // The page's reads land, then back to General for the next switch.
        world->pass(std::chrono::milliseconds(100));
        settings.setPage(Page::general);
        world->pass(std::chrono::milliseconds(100));
        state.ResumeTiming();
    }
    settings.close();
    world->pass(std::chrono::milliseconds(100));
}
BENCHMARK(BM_SettingsSwitchPage)->DenseRange(0, 6)->Unit(benchmark::kMillisecond);

// The time zone menu's clock column: the time now in every zone the system
// knows (about 420), worded once as the menu is built.
void BM_TimeZoneMenuClockTimes(benchmark::State& state)
{
    QStringList zones;
    for (const QByteArray& id : QTimeZone::availableTimeZoneIds())
        zones.append(QString::fromLatin1(id));
    zones.sort();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QString locale = clockLocale();
    for (auto _ : state)
        benchmark::DoNotOptimize(TimeZoneChoices::clockTimes(zones, now, locale));
    state.counters["zones"] = double(zones.size());
}
BENCHMARK(BM_TimeZoneMenuClockTimes)->Unit(benchmark::kMillisecond);

} // namespace
