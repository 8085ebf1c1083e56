#pragma once

#include <QByteArray>
#include <QImage>
#include <QJsonValue>
#include <QString>
#include <QVariant>
#include <QtPlugin>

#include <functional>
#include <memory>

class QWidget;

namespace pelmar {

// One web page that draws a diagram or maths, made by the web module: the
// engine stays out of the process until the first drawing needs it.
class DrawingWeb {
public:
    struct Callbacks {
        // The page's own report of its content height (untrusted data).
        std::function<void(const QJsonValue& height)> size;
        // The page could not draw (Mermaid refused the diagram).
        std::function<void()> failed;
        std::function<void()> loadStarted;
        std::function<void(bool ok)> loaded;
        // The page asked to be closed (the diagram viewer's backdrop).
        std::function<void()> close;
    };

    virtual ~DrawingWeb() = default;

    // The view, a child of the parent it was made for.
    virtual QWidget* widget() const = 0;
    // Shows a page of this HTML, replacing the one shown.
    virtual void show(const QByteArray& html) = 0;
    virtual QImage grab() = 0;
    // CSS pixels per pixel of the view (the look's zoom).
    virtual void setZoom(qreal factor) = 0;
    // Runs a script in the page and hands back its value.
    virtual void runScript(const QString& script, std::function<void(const QVariant&)> done) = 0;
};

// A hidden page that only runs scripts against one script of the assets
// (the code colouriser's highlight.js), made by the web module.
class ScriptPage {
public:
    virtual ~ScriptPage() = default;
    // Runs `script` once the page's script is in; `done` gets its value
    // (an invalid value when the page failed to load).
    virtual void run(const QString& script, std::function<void(const QVariant&)> done) = 0;
};

// The web engine's parts of the application, in a module of their own (see
// HeavyModules).
class WebModule {
public:
    virtual ~WebModule() = default;

    // A page for drawings under `parent`, serving its scripts and fonts from
    // `assetsDir`.
    virtual std::unique_ptr<DrawingWeb> makeDrawingWeb(QWidget* parent, const QString& assetsDir,
                                                       DrawingWeb::Callbacks callbacks) = 0;

    // A hidden page holding the assets' script `scriptName`, or null when
    // that script is not there.
    virtual std::unique_ptr<ScriptPage> makeScriptPage(const QString& assetsDir, const QString& scriptName) = 0;

    // The loaded module, or null when it is not there.
    static WebModule* shared();
    // The module's root object (the live screens' side too), loaded once;
    // null when it is missing or turned off.
    static QObject* root();
};

} // namespace pelmar

#define PelmarWebModule_iid "ai.pelmar.desktop.WebModule/1"
Q_DECLARE_INTERFACE(pelmar::WebModule, PelmarWebModule_iid)
