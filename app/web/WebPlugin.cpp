// The web module: the web engine's parts of the application (the pages
// that draw diagrams and maths, and the live screens), loaded on first use
// through HeavyModules.

#include "app/modules/WebModule.h"
#include "app/web/ScreenWebView.h"
#include "app/web/WebEngineSetup.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLoggingCategory>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QRegularExpression>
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
#include <QOpenGLContext>

// Qt's own modules reach the application-wide shared OpenGL context through
// these (exported by QtGui, declared only in its private headers).
Q_GUI_EXPORT QOpenGLContext* qt_gl_global_share_context();
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);

namespace pelmar {

// Quiet unless asked for (QT_LOGGING_RULES="pelmar.drawing.debug=true"):
// its lines carry page addresses and what the pages print.
Q_LOGGING_CATEGORY(lcDrawing, "pelmar.drawing", QtWarningMsg)

namespace {

const QByteArray drawingScheme = QByteArrayLiteral("pelmar-drawing");

// The scheme must be known before the web engine starts: the module
// registers it as it loads, before it makes any profile.
void registerDrawingScheme()
{
    QWebEngineUrlScheme scheme(drawingScheme);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme);
    QWebEngineUrlScheme::registerScheme(scheme);
}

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
    DrawingSchemeHandler(QString assetsDir, QObject* parent)
        : QWebEngineUrlSchemeHandler(parent), m_assetsDir(std::move(assetsDir))
    {
    }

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
                QStringLiteral("^/(mermaid\\.min\\.js|highlight\\.min\\.js|katex\\.min\\.js|katex\\.min\\.css|fonts/[A-Za-z0-9_\\-]+\\.woff2)$"));
            if (!allowed.match(path).hasMatch()) {
                job->fail(QWebEngineUrlRequestJob::UrlNotFound);
                return;
            }
            QFile file(m_assetsDir + path);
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
    QString m_assetsDir;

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

static QWebEngineProfile* drawingProfile(const QString& assetsDir)
{
    static QWebEngineProfile* profile = [&assetsDir] {
        auto* made = new QWebEngineProfile(QCoreApplication::instance());
        made->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
        made->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
        made->setSpellCheckEnabled(false);
        made->installUrlSchemeHandler(drawingScheme, new DrawingSchemeHandler(assetsDir, made));
        made->setUrlRequestInterceptor(new DrawingRequestFilter(made));
        keepWebRtcOut(*made);
        return made;
    }();
    return profile;
}

// The page refuses every navigation but the load of its own address, and
// opens no windows.
class DrawingPage final : public QWebEnginePage {
public:
    DrawingPage(QWebEngineProfile* profile, QObject* parent) : QWebEnginePage(profile, parent)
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

// Where a drawing page reports back, the only object the page can reach
// (over QWebChannel, as "pelmar"): its height and Mermaid's failure.
class DrawingBridge final : public QObject {
    Q_OBJECT

public:
    explicit DrawingBridge(DrawingWeb::Callbacks& callbacks, QObject* parent)
        : QObject(parent), m_callbacks(callbacks)
    {
    }

public Q_SLOTS:
    void size(const QJsonValue& height)
    {
        if (m_callbacks.size)
            m_callbacks.size(height);
    }
    void failed(const QJsonValue&)
    {
        if (m_callbacks.failed)
            m_callbacks.failed();
    }
    void close(const QJsonValue&)
    {
        if (m_callbacks.close)
            m_callbacks.close();
    }

private:
    DrawingWeb::Callbacks& m_callbacks;
};

class DrawingWebPage final : public DrawingWeb {
public:
    DrawingWebPage(QWidget* parent, const QString& assetsDir, Callbacks callbacks)
        : m_callbacks(std::move(callbacks))
    {
        m_web = new QWebEngineView(parent);
        m_page = new DrawingPage(drawingProfile(assetsDir), m_web);
        m_web->setPage(m_page);
        m_web->setContextMenuPolicy(Qt::NoContextMenu);
        m_web->setFocusPolicy(Qt::NoFocus);
        auto* bridge = new DrawingBridge(m_callbacks, m_page);
        auto* channel = new QWebChannel(m_page);
        channel->registerObject(QStringLiteral("pelmar"), bridge);
        m_page->setWebChannel(channel);
        QObject::connect(m_page, &QWebEnginePage::loadFinished, m_page, [this](bool ok) {
            qCDebug(lcDrawing) << "loaded" << m_page->url() << ok;
            if (m_callbacks.loaded)
                m_callbacks.loaded(ok);
        });
        QObject::connect(m_page, &QWebEnginePage::loadStarted, m_page, [this] {
            if (m_callbacks.loadStarted)
                m_callbacks.loadStarted();
        });
    }

    ~DrawingWebPage() override
    {
        if (m_web)
            forget();
        // The view belongs to its parent widget; it must not call back into
        // what is going away.
        if (m_web) {
            QObject::disconnect(m_page, nullptr, nullptr, nullptr);
            delete m_web.data();
        }
    }

    QWidget* widget() const override { return m_web; }

    void show(const QByteArray& html) override
    {
        DrawingPages& pages = drawingPages();
        QString id;
        {
            QMutexLocker lock(&pages.mutex);
            if (!m_page->allowed.isEmpty())
                pages.pages.remove(m_page->allowed.path().mid(6));
            id = QString::number(++pages.next);
            pages.pages.insert(id, html);
        }
        m_page->allowed = QUrl(QStringLiteral("pelmar-drawing://drawing/page/") + id);
        m_page->load(m_page->allowed);
    }

    // The page alone, with no background behind it: what it leaves
    // transparent stays so (a grab would paint the view's window colour).
    QImage grab() override
    {
        const qreal ratio = m_web->devicePixelRatioF();
        QImage image((QSizeF(m_web->size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::transparent);
        m_web->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    }

    void setZoom(qreal factor) override { m_web->setZoomFactor(factor); }

    void runScript(const QString& script, std::function<void(const QVariant&)> done) override
    {
        m_page->runJavaScript(script, [done = std::move(done)](const QVariant& value) {
            if (done)
                done(value);
        });
    }

private:
    void forget()
    {
        if (m_page->allowed.isEmpty())
            return;
        DrawingPages& pages = drawingPages();
        QMutexLocker lock(&pages.mutex);
        pages.pages.remove(m_page->allowed.path().mid(6));
    }

    Callbacks m_callbacks;
    QPointer<QWebEngineView> m_web;
    DrawingPage* m_page = nullptr;
};

// A page no one sees, holding one script of the assets; scripts wait for
// its load and run one after another in the order given.
class ScriptPageImpl final : public ScriptPage {
public:
    ScriptPageImpl(const QString& assetsDir, const QString& scriptName)
    {
        m_page = new DrawingPage(drawingProfile(assetsDir), nullptr);
        const QByteArray html = QByteArrayLiteral("<!doctype html><meta charset=\"utf-8\"><script src=\"pelmar-drawing://drawing/assets/")
            + scriptName.toUtf8() + QByteArrayLiteral("\"></script>");
        DrawingPages& pages = drawingPages();
        {
            QMutexLocker lock(&pages.mutex);
            m_id = QString::number(++pages.next);
            pages.pages.insert(m_id, html);
        }
        QObject::connect(m_page, &QWebEnginePage::loadFinished, m_page, [this](bool ok) {
            m_state = ok ? State::ready : State::failed;
            const QList<Waiting> waiting = std::exchange(m_waiting, {});
            for (const Waiting& w : waiting)
                run(w.script, w.done);
        });
        m_page->allowed = QUrl(QStringLiteral("pelmar-drawing://drawing/page/") + m_id);
        m_page->load(m_page->allowed);
    }

    ~ScriptPageImpl() override
    {
        {
            DrawingPages& pages = drawingPages();
            QMutexLocker lock(&pages.mutex);
            pages.pages.remove(m_id);
        }
        QObject::disconnect(m_page, nullptr, nullptr, nullptr);
        delete m_page;
    }

    void run(const QString& script, std::function<void(const QVariant&)> done) override
    {
        switch (m_state) {
        case State::loading:
            m_waiting.append(Waiting{script, std::move(done)});
            return;
        case State::failed:
            done(QVariant());
            return;
        case State::ready:
            m_page->runJavaScript(script, [done = std::move(done)](const QVariant& value) { done(value); });
            return;
        }
    }

private:
    enum class State { loading, ready, failed };
    struct Waiting {
        QString script;
        std::function<void(const QVariant&)> done;
    };
    DrawingPage* m_page = nullptr;
    QString m_id;
    State m_state = State::loading;
    QList<Waiting> m_waiting;
};

class WebPlugin final : public QObject, public WebModule, public ScreenModule {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID PelmarWebModule_iid)
    Q_INTERFACES(pelmar::WebModule pelmar::ScreenModule)

public:
    WebPlugin()
    {
        prepareWebEngine();
        registerDrawingScheme();
        // The web engine composes through a context shared with the
        // application's. Qt makes one at start only when asked before the
        // application object exists (Qt::AA_ShareOpenGLContexts), which would
        // bring OpenGL into every start; the engine needs it only from its
        // first page, so it is made here, before any profile or page.
        if (!qt_gl_global_share_context()) {
            auto* shared = new QOpenGLContext(QCoreApplication::instance());
            shared->create();
            qt_gl_set_global_share_context(shared);
        }
    }

    std::unique_ptr<DrawingWeb> makeDrawingWeb(QWidget* parent, const QString& assetsDir,
                                               DrawingWeb::Callbacks callbacks) override
    {
        return std::make_unique<DrawingWebPage>(parent, assetsDir, std::move(callbacks));
    }

    std::unique_ptr<ScriptPage> makeScriptPage(const QString& assetsDir, const QString& scriptName) override
    {
        if (!QFileInfo::exists(assetsDir + QLatin1Char('/') + scriptName))
            return nullptr;
        return std::make_unique<ScriptPageImpl>(assetsDir, scriptName);
    }

    std::unique_ptr<ScreenWeb> makeScreenWeb(QWidget* parent, bool interactive,
                                             ScreenWeb::Callbacks callbacks) override
    {
        return makeScreenWebView(parent, interactive, std::move(callbacks));
    }
};

} // namespace pelmar

#include "WebPlugin.moc"
