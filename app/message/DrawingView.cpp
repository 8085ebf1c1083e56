#include "app/message/DrawingView.h"

#include "app/viewers/Viewers.h"

#include <QBuffer>
#include <QLoggingCategory>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMimeDatabase>
#include <QMutex>
#include <QRegularExpression>
#include <QVBoxLayout>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>
#include <QWebEngineView>

namespace pelmar {

Q_LOGGING_CATEGORY(lcDrawing, "pelmar.drawing")

namespace {

const QByteArray drawingScheme = QByteArrayLiteral("pelmar-drawing");

// The scheme must be known before the web engine starts.
struct DrawingSchemeRegistration {
    DrawingSchemeRegistration()
    {
        QWebEngineUrlScheme scheme(drawingScheme);
        scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
        scheme.setFlags(QWebEngineUrlScheme::SecureScheme);
        QWebEngineUrlScheme::registerScheme(scheme);
    }
};
const DrawingSchemeRegistration drawingSchemeRegistration;

// The pages being shown, by the number in their address.
struct DrawingPages {
    QMutex mutex;
    QHash<QString, QByteArray> pages;
    quint64 next = 0;
};

DrawingPages& drawingPages()
{
    static DrawingPages pages;
    return pages;
}

class DrawingSchemeHandler final : public QWebEngineUrlSchemeHandler {
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;

    void requestStarted(QWebEngineUrlRequestJob* job) override
    {
        const QUrl url = job->requestUrl();
        qCDebug(lcDrawing) << "serving" << url;
        if (job->requestMethod() != "GET") {
            job->fail(QWebEngineUrlRequestJob::RequestDenied);
            return;
        }
        // One origin for pages and their files, so fonts load too.
        if (url.host() != QLatin1String("drawing")) {
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        if (url.path().startsWith(QLatin1String("/page/"))) {
            QByteArray html;
            {
                DrawingPages& pages = drawingPages();
                QMutexLocker lock(&pages.mutex);
                html = pages.pages.value(url.path().mid(6));
            }
            if (html.isEmpty()) {
                job->fail(QWebEngineUrlRequestJob::UrlNotFound);
                return;
            }
            reply(job, "text/html;charset=utf-8", html);
            return;
        }
        if (url.path().startsWith(QLatin1String("/assets/"))) {
            // Only plain file names under the assets folder (and its
            // fonts folder): nothing else on disk is reachable.
            const QString path = url.path().mid(7);
            if (path == QLatin1String("/qwebchannel.js")) {
                QFile channel(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
                if (channel.open(QIODevice::ReadOnly))
                    reply(job, "text/javascript", channel.readAll());
                else
                    job->fail(QWebEngineUrlRequestJob::UrlNotFound);
                return;
            }
            static const QRegularExpression allowed(
                QStringLiteral("^/(mermaid\\.min\\.js|katex\\.min\\.js|katex\\.min\\.css|fonts/[A-Za-z0-9_\\-]+\\.woff2)$"));
            if (!allowed.match(path).hasMatch()) {
                job->fail(QWebEngineUrlRequestJob::UrlNotFound);
                return;
            }
            QFile file(drawingAssetsDir() + path);
            if (!file.open(QIODevice::ReadOnly)) {
                job->fail(QWebEngineUrlRequestJob::UrlNotFound);
                return;
            }
            const QByteArray type = path.endsWith(QLatin1String(".js"))    ? "text/javascript"
                : path.endsWith(QLatin1String(".css"))                      ? "text/css"
                                                                            : "font/woff2";
            reply(job, type, file.readAll());
            return;
        }
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
    }

private:
    static void reply(QWebEngineUrlRequestJob* job, const QByteArray& type, const QByteArray& data)
    {
        auto* buffer = new QBuffer(job);
        buffer->setData(data);
        buffer->open(QIODevice::ReadOnly);
        job->reply(type, buffer);
    }
};

// Nothing leaves the drawing scheme.
class DrawingRequestFilter final : public QWebEngineUrlRequestInterceptor {
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;

    void interceptRequest(QWebEngineUrlRequestInfo& info) override
    {
        const QUrl url = info.requestUrl();
        if (url.scheme() != QLatin1String(drawingScheme)) {
            qCDebug(lcDrawing) << "blocked" << url;
            info.block(true);
        }
    }
};

} // namespace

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

QWebEngineProfile* drawingProfile()
{
    static QWebEngineProfile* profile = [] {
        auto* made = new QWebEngineProfile(QCoreApplication::instance());
        made->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
        made->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
        made->setSpellCheckEnabled(false);
        made->installUrlSchemeHandler(drawingScheme, new DrawingSchemeHandler(made));
        made->setUrlRequestInterceptor(new DrawingRequestFilter(made));
        return made;
    }();
    return profile;
}

// The page refuses every navigation but the load of its own address, and
// opens no windows.
class DrawingPage final : public QWebEnginePage {
public:
    explicit DrawingPage(QObject* parent) : QWebEnginePage(drawingProfile(), parent)
    {
        QWebEngineSettings* s = settings();
        s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
        s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
        s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
        s->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
        s->setAttribute(QWebEngineSettings::PluginsEnabled, false);
        s->setAttribute(QWebEngineSettings::ShowScrollBars, false);
        s->setAttribute(QWebEngineSettings::FocusOnNavigationEnabled, false);
        setBackgroundColor(Qt::transparent);
    }

    QUrl allowed;

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override
    {
        return isMainFrame && url == allowed;
    }
    QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString& message, int line,
                                  const QString&) override
    {
        qCDebug(lcDrawing) << "page:" << line << message;
    }
};

void DrawingBridge::size(const QJsonValue& height)
{
    Q_EMIT sizeReported(height);
}

void DrawingBridge::failed(const QJsonValue&)
{
    Q_EMIT failureReported();
}

DrawingView::DrawingView(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_web = new QWebEngineView(this);
    m_page = new DrawingPage(m_web);
    m_web->setPage(m_page);
    m_web->setContextMenuPolicy(Qt::NoContextMenu);
    m_web->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(m_web);
    m_bridge = new DrawingBridge(this);
    auto* channel = new QWebChannel(m_page);
    channel->registerObject(QStringLiteral("pelmar"), m_bridge);
    m_page->setWebChannel(channel);
    connect(m_bridge, &DrawingBridge::sizeReported, this, [this](const QJsonValue& body) {
        if (std::optional<qreal> height = Drawing::acceptSize(body, m_height)) {
            m_height = *height;
            Q_EMIT heightChanged(m_height);
        }
    });
    connect(m_bridge, &DrawingBridge::failureReported, this, [this] {
        if (m_failed)
            return;
        m_failed = true;
        Q_EMIT drawingFailed();
    });
    connect(m_page, &QWebEnginePage::loadFinished, this, [this](bool ok) {
        qCDebug(lcDrawing) << "loaded" << m_page->url() << ok;
        Q_EMIT loaded(ok);
    });
    m_web->installEventFilter(this);
    // The page draws into a child the engine makes once it starts.
    connect(m_page, &QWebEnginePage::loadStarted, this, [this] {
        for (QObject* child : m_web->children())
            if (auto* widget = qobject_cast<QWidget*>(child))
                widget->installEventFilter(this);
    });
}

DrawingView::~DrawingView()
{
    if (!m_page->allowed.isEmpty()) {
        DrawingPages& pages = drawingPages();
        QMutexLocker lock(&pages.mutex);
        pages.pages.remove(m_page->allowed.path().mid(6));
    }
}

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
    DrawingPages& pages = drawingPages();
    QString id;
    {
        QMutexLocker lock(&pages.mutex);
        if (!m_page->allowed.isEmpty())
            pages.pages.remove(m_page->allowed.path().mid(6));
        id = QString::number(++pages.next);
        pages.pages.insert(id, drawing.page(dark).toUtf8());
    }
    m_page->allowed = QUrl(QStringLiteral("pelmar-drawing://drawing/page/") + id);
    m_page->load(m_page->allowed);
}

QImage DrawingView::grabImage()
{
    return m_web->grab().toImage();
}

bool DrawingView::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Wheel && parentWidget()) {
        // The transcript scrolls, never the page.
        QCoreApplication::sendEvent(parentWidget(), event);
        return true;
    }
    if (event->type() == QEvent::ChildAdded && watched == m_web) {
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
