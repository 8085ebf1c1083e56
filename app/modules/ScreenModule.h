#pragma once

#include <QString>
#include <QVariantMap>
#include <QtPlugin>

#include <functional>
#include <memory>

class QWidget;

namespace pelmar {

// One live screen's web view, made by the web module (the engine stays out
// of the process until a screen opens). It shows one page at a time, given
// as HTML; the page reaches the application only through `message`.
class ScreenWeb {
public:
    struct Callbacks {
        // A message the page posted (already a map; its values unchecked).
        std::function<void(const QVariantMap& message)> message;
        std::function<void()> loadFinished;
        std::function<void(int code, const QString& description)> loadFailed;
        // The page's renderer process ended.
        std::function<void()> crashed;
        // A mouse button went down on the screen.
        std::function<void()> pointerDown;
        // Ctrl+V (Shift allowed, no Alt or Super) on an interactive, focused
        // screen: taken from the page.
        std::function<void(bool shift)> pasteKey;
    };

    virtual ~ScreenWeb() = default;

    // The view, a child of the parent it was made for.
    virtual QWidget* widget() const = 0;
    // Loads `html` as the page; the page's own load is the only navigation
    // it accepts.
    virtual void load(const QString& html) = 0;
    // Runs a script in the page; its result is dropped.
    virtual void runScript(const QString& script) = 0;
    // A passive view lets every mouse event through and takes no focus.
    virtual void setPassive(bool passive) = 0;
    // The keyboard focus is on the view or inside it.
    virtual bool focusedInside() const = 0;
    // Gives the view the keyboard focus.
    virtual void focusScreen() = 0;
};

// The live screens' part of the web module (see WebModule for the module
// itself): the same plugin answers both interfaces.
class ScreenModule {
public:
    virtual ~ScreenModule() = default;

    // A screen view under `parent`; `interactive` turns the Ctrl+V path on.
    virtual std::unique_ptr<ScreenWeb> makeScreenWeb(QWidget* parent, bool interactive,
                                                     ScreenWeb::Callbacks callbacks) = 0;

    // The loaded module, or null when it is not there.
    static ScreenModule* shared();
};

} // namespace pelmar

#define PelmarScreenModule_iid "ai.pelmar.desktop.ScreenModule/1"
Q_DECLARE_INTERFACE(pelmar::ScreenModule, PelmarScreenModule_iid)
