// The products card as the chat is resized across 576 pt, where it switches
// between its grid of tiles and its list of rows: one step is the new
// height for the width, the placement of its tiles or rows, and a paint of
// the whole card. It must stay inside one 8 ms frame.
#include "BenchMain.h"
#include "BenchWorld.h"

#include "app/cards/ProductsCardView.h"
#include "app/shell/ChatParts.h"
#include "app/shell/AppContext.h"
#include "app/state/ChatControl.h"
#include "app/ui/Theme.h"
#include "core/base/Clock.h"

#include <QCoreApplication>
#include <QImage>
#include <QSettings>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace pelmar;

struct ProcessCardBenchWorld : bench::AppWorld {
    std::unique_ptr<ChatControl> control;

    ProcessCardBenchWorld()
    {
        control = std::make_unique<ChatControl>(time, &context->flags());
    }
};

ChatRow::Products processCardBenchProducts()
{
    ProductsCard card;
    for (int i = 0; i < 4; ++i)
        card.products.append(ProductsCard::Product(
            i, QStringLiteral("Merino trail running shoe, model %1, with a longer name than fits").arg(i),
            QUrl(QStringLiteral("https://shop.example/p/%1").arg(i)), QStringLiteral("shop.example"),
            QStringLiteral("$%1.00").arg(120 + i), QStringLiteral("Trail Outfitters"), std::nullopt,
            QStringLiteral("Light."), QStringLiteral("$%1.00").arg(150 + i), 4.5, 210));
    card.buying = 1;
    return ChatRow::Products{QStringLiteral("products-bench"), card};
}

void BM_ProductsCardResizeAcrossGrid(benchmark::State& state)
{
    static ProcessCardBenchWorld world;
    RowHost host{rowServices(*world.context), *world.control, {}};
    ProductsCardView view(host, nullptr);
    view.setAttribute(Qt::WA_DontShowOnScreen);
    const Look look = world.context->theme().look();
    const int wide = look.px(600);
    const int narrow = look.px(560);
    view.setFrame(wide, 0);
    view.bindIfChanged(QStringLiteral("products-bench"), QStringLiteral("agent"), processCardBenchProducts(), 1, look);
    view.resize(wide, view.heightForWidth(wide));
    view.show();
    QCoreApplication::processEvents();
    QImage image(QSize(wide, 2000), QImage::Format_ARGB32_Premultiplied);
    int n = 0;
    int switches = 0;
    for (auto _ : state) {
        n ^= 1;
        const int width = n ? narrow : wide;
        const bool wasGrid = view.showsGrid();
        view.setFrame(width, 0);
        const int height = view.heightForWidth(width);
        view.resize(width, height);
        switches += view.showsGrid() != wasGrid;
        view.render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["switches"] = switches;
}
BENCHMARK(BM_ProductsCardResizeAcrossGrid)->Unit(benchmark::kMillisecond);

} // namespace
