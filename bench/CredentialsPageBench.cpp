// Scrolling the Credentials Store page with 500 logins: one step of the
// scroll area and a paint of its viewport, within half a 16 ms frame.
#include "BenchMain.h"
#include "BenchWorld.h"
#include "app/credentials/SettingsCredentialsPage.h"
#include "app/shell/AppContext.h"
#include "core/base/Clock.h"
#include "core/requests/CredentialsStoreModel.h"
#include "core/wire/JSON.h"

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

using namespace pelmar;

// The service's list: 500 logins, their sites and names from a fixed seed.
QCoro::Task<JSON> credentialsBenchList()
{
    JSON::Array entries;
    quint32 seed = 7;
    for (int i = 0; i < 500; ++i) {
        seed = seed * 1103515245u + 12345u;
        const QString site = QStringLiteral("site%1.example").arg(seed % 100000);
        entries.append(JSON::object({{"id", QStringLiteral("l%1").arg(i)},
                                     {"kind", "login"},
                                     {"name", QStringLiteral("Login %1").arg(seed % 9973)},
                                     {"website", site},
                                     {"username", QStringLiteral("user%1@mail.example").arg(i)},
                                     {"hasPassword", true}}));
    }
    co_return JSON::object({{"entries", JSON(std::move(entries))}});
}

// No site has a picture: the lookup answers at once.
QCoro::Task<std::optional<QByteArray>> credentialsBenchNoIcon(QString)
{
    co_return std::nullopt;
}

struct CredentialsBenchWorld : bench::AppWorld {
    std::unique_ptr<QScrollArea> scroll;
    SettingsCredentialsPage* page = nullptr;

    CredentialsBenchWorld()
    {
        scroll = std::make_unique<QScrollArea>();
        scroll->setWidgetResizable(true);
        scroll->resize(760, 640);
        page = new SettingsCredentialsPage(context->theme(), context->link(), context->settingsState(),
                                           context->ownerAuthenticator());
        page->setIconLookup([](QString site) { return credentialsBenchNoIcon(std::move(site)); });
        page->useModel(std::make_shared<CredentialsStoreModel>(
            [](QString, std::optional<QString>, std::optional<JSON>) { return credentialsBenchList(); }));
        scroll->setWidget(page);
        scroll->show();
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
    }
    ~CredentialsBenchWorld()
    {
        scroll.reset();
        QCoreApplication::processEvents();
    }
};

std::unique_ptr<CredentialsBenchWorld>& credentialsBenchSlot()
{
    static std::unique_ptr<CredentialsBenchWorld> world;
    return world;
}

void BM_CredentialsPageScroll500(benchmark::State& state)
{
    std::unique_ptr<CredentialsBenchWorld>& world = credentialsBenchSlot();
    if (!world) {
        world = std::make_unique<CredentialsBenchWorld>();
        bench::atExit([] { credentialsBenchSlot().reset(); });
    }
    QScrollBar* bar = world->scroll->verticalScrollBar();
    QWidget* viewport = world->scroll->viewport();
    QImage frame(viewport->size(), QImage::Format_ARGB32_Premultiplied);
    const int step = 48;
    for (auto _ : state) {
        const int next = bar->value() + step;
        bar->setValue(next > bar->maximum() ? 0 : next);
        QPainter painter(&frame);
        viewport->render(&painter);
        painter.end();
        benchmark::DoNotOptimize(frame.constBits());
    }
    state.counters["rows"] = double(world->page->loginLines().size());
    state.counters["maxScroll"] = double(bar->maximum());
}

} // namespace

BENCHMARK(BM_CredentialsPageScroll500)->Unit(benchmark::kMillisecond);
