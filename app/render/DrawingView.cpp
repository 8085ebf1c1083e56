#include "app/render/DrawingView.h"

#include "app/render/WebModule.h"
#include "app/state/Viewers.h"
#include "desktop/HeavyModules.h"

#include <QChildEvent>
#include <QCoreApplication>
#include <QFileInfo>
#include <QVBoxLayout>

namespace pelmar {

WebModule* WebModule::shared()
{
    return qobject_cast<WebModule*>(HeavyModules::load(QStringLiteral("web")));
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

DrawingView::DrawingView(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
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
    if (!sameDrawing) {
        m_height = 20;
        m_failed = false;
    }
    if (!m_web) {
        WebModule* module = WebModule::shared();
        if (!module) {
            // No engine to draw with: the drawing shows as its text.
            m_failed = true;
            Q_EMIT drawingFailed();
            return;
        }
        DrawingWeb::Callbacks callbacks;
        callbacks.size = [this](const QJsonValue& body) {
            if (std::optional<qreal> height = Drawing::acceptSize(body, m_height)) {
                m_height = *height;
                Q_EMIT heightChanged(m_height);
            }
        };
        callbacks.failed = [this] {
            if (m_failed)
                return;
            m_failed = true;
            Q_EMIT drawingFailed();
        };
        callbacks.loaded = [this](bool ok) { Q_EMIT loaded(ok); };
        // The page draws into a child the engine makes once it starts.
        callbacks.loadStarted = [this] {
            for (QObject* child : m_web->widget()->children())
                if (auto* widget = qobject_cast<QWidget*>(child))
                    widget->installEventFilter(this);
        };
        m_web = module->makeDrawingWeb(this, drawingAssetsDir(), std::move(callbacks));
        layout()->addWidget(m_web->widget());
        m_web->widget()->installEventFilter(this);
    }
    m_web->show(drawing.page(dark).toUtf8());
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
    for (size_t i = 0; i < m_views.size(); ++i)
        if (m_views[i]->drawing() == drawing && !m_busy[i]) {
            m_busy[i] = true;
            m_used[i] = m_clock;
            m_views[i]->showDrawing(drawing, dark);
            return m_views[i];
        }
    size_t pick = m_views.size();
    if (int(m_views.size()) < capacity) {
        m_views.push_back(new DrawingView(m_host));
        m_busy.push_back(false);
        m_used.push_back(0);
    } else {
        pick = 0;
        for (size_t i = 0; i < m_views.size(); ++i)
            if (!m_busy[i] && (m_busy[pick] || m_used[i] < m_used[pick]))
                pick = i;
        if (m_busy[pick])
            for (size_t i = 0; i < m_views.size(); ++i)
                if (m_used[i] < m_used[pick])
                    pick = i;
    }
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

} // namespace pelmar
