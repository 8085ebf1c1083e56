#include "app/render/DrawingView.h"

#include "app/modules/WebModule.h"
#include "app/state/Viewers.h"
#include "desktop/HeavyModules.h"

#include <QChildEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QOpenGLContext>
#include <QFileInfo>
#include <QTimer>
#include <QVBoxLayout>

// Qt's own modules reach the application-wide shared OpenGL context through
// these (exported by QtGui, declared only in its private headers).
Q_GUI_EXPORT QOpenGLContext* qt_gl_global_share_context();
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);

namespace pelmar {

QObject* WebModule::root()
{
    // The web engine composes through an OpenGL context shared with the
    // application's. Its library looks for that context as it is mapped
    // (and warns that it was started from a plugin when there is none), so
    // the context is made before the module loads; asked for at the
    // application's start (Qt::AA_ShareOpenGLContexts) it would bring
    // OpenGL into every start.
    static const bool prepared = [] {
        const bool off = qEnvironmentVariable("PELMAR_MODULES_OFF").split(u',').contains(QStringLiteral("web"));
        if (!off && qobject_cast<QGuiApplication*>(QCoreApplication::instance()) && !qt_gl_global_share_context()) {
            auto* context = new QOpenGLContext(QCoreApplication::instance());
            context->create();
            qt_gl_set_global_share_context(context);
        }
        return true;
    }();
    Q_UNUSED(prepared);
    return HeavyModules::load(QStringLiteral("web"));
}

WebModule* WebModule::shared()
{
    return qobject_cast<WebModule*>(root());
}

QString drawingAssetsDir()
{
    const QString beside = QCoreApplication::applicationDirPath() + QStringLiteral("/drawing");
    if (QFileInfo::exists(beside + QStringLiteral("/mermaid.min.js")))
        return beside;
#ifdef PELMAR_DRAWING_DIR
    return QStringLiteral(PELMAR_DRAWING_DIR);
#else
    return beside;
#endif
}

namespace {

// How long a page must hold still before its picture is taken, and how
// many looks it gets before the picture is taken as it stands.
constexpr int drawingSettleMs = 150;
constexpr int drawingSettleLooks = 40;
constexpr int drawingSilenceMs = 20000;

} // namespace

DrawingView::DrawingView(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_settle = new QTimer(this);
    m_settle->setSingleShot(true);
    m_settle->setInterval(drawingSettleMs);
    connect(m_settle, &QTimer::timeout, this, &DrawingView::checkSettled);
    // A page that never reports its size (its script never ran) counts as
    // failed, rather than keep a view busy for ever.
    m_silence = new QTimer(this);
    m_silence->setSingleShot(true);
    m_silence->setInterval(drawingSilenceMs);
    connect(m_silence, &QTimer::timeout, this, [this] {
        // A page out of sight may be held back by the engine: it has its
        // time again once it is shown.
        if (isVisible())
            fail();
    });
}

DrawingView::~DrawingView() = default;

void DrawingView::showDrawing(const Drawing& drawing, bool dark)
{
    if (m_loadedOnce && drawing == m_drawing && dark == m_dark)
        return;
    const bool sameDrawing = drawing == m_drawing;
    m_drawing = drawing;
    m_dark = dark;
    m_loadedOnce = true;
    m_pageLoaded = false;
    m_reported = false;
    m_settle->stop();
    m_lastLook = QImage();
    m_looks = 0;
    if (!sameDrawing) {
        m_height = 20;
        m_failed = false;
    }
    m_silence->start();
    if (!m_web) {
        WebModule* module = WebModule::shared();
        if (!module) {
            // No engine to draw with: the drawing shows as its text.
            fail();
            return;
        }
        DrawingWeb::Callbacks callbacks;
        callbacks.size = [this](const QJsonValue& body) {
            // The page reports once it has drawn (a diagram only after
            // Mermaid's asynchronous render), whether its height moved or not.
            m_reported = true;
            m_silence->stop();
            watchSettling();
            if (std::optional<qreal> height = Drawing::acceptSize(body, m_height)) {
                m_height = *height;
                Q_EMIT heightChanged(m_height);
            }
        };
        callbacks.failed = [this] { fail(); };
        callbacks.loaded = [this](bool ok) {
            m_pageLoaded = ok;
            Q_EMIT loaded(ok);
            // A page that cannot load draws nothing: the text shows instead.
            if (!ok)
                fail();
            else
                watchSettling();
        };
        // The page draws into a child the engine makes once it starts.
        callbacks.loadStarted = [this] {
            for (QObject* child : m_web->widget()->children())
                if (auto* widget = qobject_cast<QWidget*>(child))
                    widget->installEventFilter(this);
        };
        m_web = module->makeDrawingWeb(this, drawingAssetsDir(), std::move(callbacks));
        m_web->setZoom(m_zoom);
        layout()->addWidget(m_web->widget());
        m_web->widget()->installEventFilter(this);
    }
    m_web->show(drawing.page(dark).toUtf8());
}

void DrawingView::fail()
{
    m_settle->stop();
    m_silence->stop();
    if (m_failed)
        return;
    m_failed = true;
    Q_EMIT drawingFailed();
}

void DrawingView::setZoom(qreal zoom)
{
    if (zoom <= 0 || zoom == m_zoom)
        return;
    m_zoom = zoom;
    if (m_web)
        m_web->setZoom(zoom);
    watchSettling();
}

QImage DrawingView::grabImage()
{
    return m_web ? m_web->grab() : QImage();
}

void DrawingView::runScript(const QString& script, std::function<void(const QVariant&)> done)
{
    if (m_web)
        m_web->runScript(script, std::move(done));
}

void DrawingView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    watchSettling();
}

void DrawingView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Back in view (a pool's view taken again for what it showed): the
    // page may have drawn meanwhile, or still owe its report.
    if (m_loadedOnce && !m_failed) {
        if (!m_reported)
            m_silence->start();
        watchSettling();
    }
}

// Every change of the page (loaded, a new height, a new size) starts the
// wait for it to hold still again.
void DrawingView::watchSettling()
{
    if (!m_pageLoaded || !m_reported || m_failed)
        return;
    m_lastLook = QImage();
    m_looks = 0;
    m_settle->start();
}

// The page has drawn once it has loaded and reported its size; it holds
// still once two looks a moment apart see the same inked picture. A page
// that keeps moving is taken as it stands after a while.
void DrawingView::checkSettled()
{
    if (!m_pageLoaded || !m_reported || m_failed || !isVisible())
        return;
    const QImage now = grabImage();
    ++m_looks;
    const bool inked = !now.isNull() && drawingInked(now);
    // A drawing that shows nothing at all (empty maths) is taken too, once
    // it has had its time.
    if ((inked && now == m_lastLook) || m_looks >= drawingSettleLooks) {
        Q_EMIT drawn(now);
        return;
    }
    m_lastLook = inked ? now : QImage();
    m_settle->start();
}

bool DrawingView::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Wheel && parentWidget()) {
        // The transcript scrolls, never the page.
        QCoreApplication::sendEvent(parentWidget(), event);
        return true;
    }
    if (event->type() == QEvent::ChildAdded && m_web && watched == m_web->widget()) {
        if (auto* added = static_cast<QChildEvent*>(event)->child(); added && added->isWidgetType())
            added->installEventFilter(this);
    }
    return QWidget::eventFilter(watched, event);
}

void openDiagramFullScreen(Viewers& viewers, const QString& source)
{
    Viewers::Shown shown;
    shown.kind = Viewers::Shown::Kind::diagram;
    shown.text = source;
    viewers.setShown(shown);
}

QString openDiagramLabel()
{
    return QCoreApplication::translate("DrawingView", "Open diagram full screen");
}

DrawingPool::DrawingPool(QWidget* host) : QObject(host), m_host(host) {}

DrawingView* DrawingPool::take(const Drawing& drawing, bool dark)
{
    ++m_clock;
    constexpr size_t none = size_t(-1);
    size_t pick = none;
    for (size_t i = 0; i < m_views.size() && pick == none; ++i)
        if (!m_busy[i] && m_views[i]->drawing() == drawing && m_views[i]->dark() == dark)
            pick = i;
    if (pick == none && int(m_views.size()) < capacity) {
        auto* view = new DrawingView(m_host);
        view->hide();
        m_views.push_back(view);
        m_busy.push_back(false);
        m_used.push_back(0);
        pick = m_views.size() - 1;
        Q_EMIT made(view);
    }
    if (pick == none) {
        for (size_t i = 0; i < m_views.size(); ++i)
            if (!m_busy[i] && (pick == none || m_used[i] < m_used[pick]))
                pick = i;
    }
    if (pick == none)
        return nullptr;
    m_busy[pick] = true;
    m_used[pick] = m_clock;
    m_views[pick]->showDrawing(drawing, dark);
    return m_views[pick];
}

void DrawingPool::give(DrawingView* view)
{
    for (size_t i = 0; i < m_views.size(); ++i)
        if (m_views[i] == view) {
            m_busy[i] = false;
            view->hide();
        }
}

int DrawingPool::taken() const
{
    return int(std::count(m_busy.begin(), m_busy.end(), true));
}

bool drawingInked(const QImage& image)
{
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x)
            if (qAlpha(line[x]) > 0)
                return true;
    }
    return false;
}

} // namespace pelmar

#include "moc_DrawingView.cpp"
