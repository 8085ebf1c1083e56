#include "app/kit/LogoPhotograph.h"

#include "app/render/DrawingView.h"
#include "app/modules/WebModule.h"

#include <QTimer>
#include <QWidget>

#include <QCoroTimer>

#include <memory>

namespace pelmar {

namespace {

bool& logoPhotographBusy()
{
    static bool busy = false;
    return busy;
}

// Lets the event loop run for `ms` milliseconds.
QCoro::Task<> logoPhotographPause(int ms)
{
    QTimer wait;
    wait.setSingleShot(true);
    wait.start(ms);
    co_await wait;
}

} // namespace

QByteArray LogoPhotograph::page(const QByteArray& svg)
{
    const QByteArray side = QByteArray::number(LogoPhotograph::side);
    return QByteArrayLiteral("<html><head><meta name=\"viewport\" content=\"width=") + side
        + QByteArrayLiteral(",initial-scale=1\"><style>html,body{margin:0;padding:0;background:transparent}img{display:"
                            "block;width:")
        + side + QByteArrayLiteral("px;height:") + side
        + QByteArrayLiteral("px;object-fit:contain}</style></head>\n<body><img src=\"data:image/svg+xml;base64,")
        + svg.toBase64() + QByteArrayLiteral("\"></body></html>");
}

QCoro::Task<std::optional<QImage>> LogoPhotograph::take(QByteArray svg)
{
    // Photographs are taken one after another, in one view each.
    while (logoPhotographBusy()) {
        QCoro::Task<> pause = logoPhotographPause(30);
        co_await std::move(pause);
    }
    WebModule* module = WebModule::shared();
    if (!module)
        co_return std::nullopt;
    logoPhotographBusy() = true;
    struct Done {
        ~Done() { logoPhotographBusy() = false; }
    } done;

    // A window that never reaches the screen holds the view.
    auto holder = std::make_unique<QWidget>(nullptr, Qt::Tool | Qt::FramelessWindowHint);
    holder->setAttribute(Qt::WA_DontShowOnScreen);
    holder->setAttribute(Qt::WA_TranslucentBackground);
    holder->resize(side, side);
    // What the page said of its load, once it has.
    const auto loaded = std::make_shared<std::optional<bool>>();
    DrawingWeb::Callbacks callbacks;
    callbacks.loaded = [loaded](bool ok) { *loaded = ok; };
    std::unique_ptr<DrawingWeb> web = module->makeDrawingWeb(holder.get(), drawingAssetsDir(), std::move(callbacks));
    if (!web)
        co_return std::nullopt;
    // Clear around the picture, as the page is.
    web->widget()->setAttribute(Qt::WA_TranslucentBackground);
    web->widget()->setGeometry(0, 0, side, side);
    holder->show();
    web->show(page(svg));
    // The wait is bounded: a page that never reports its load gives none.
    for (int waited = 0; !*loaded && waited < 5000; waited += 30) {
        QCoro::Task<> pause = logoPhotographPause(30);
        co_await std::move(pause);
    }
    if (!*loaded || !**loaded)
        co_return std::nullopt;
    // The picture's first frame comes a moment after the load.
    QCoro::Task<> frame = logoPhotographPause(60);
    co_await std::move(frame);
    const QImage shot = web->grab();
    web.reset();
    if (shot.isNull())
        co_return std::nullopt;
    co_return shot.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace pelmar
