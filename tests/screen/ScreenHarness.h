#pragma once

#include "app/computer/private/LiveScreen.h"
#include "app/web/ScreenWebView.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QStringList>
#include <QTimer>
#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QWidget>

#include <functional>
#include <memory>

namespace pelmar::screentest {

// Spins the event loop until `done` or the time runs out.
inline bool waitFor(const std::function<bool()>& done, int timeoutMs = 30000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QEventLoop beat;
        QTimer::singleShot(5, &beat, [] {});
        beat.processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// A real screen web view in a window, with what its page posts.
class ScreenHarness {
public:
    explicit ScreenHarness(bool interactive = true)
    {
        host.resize(1280, 800);
        ScreenWeb::Callbacks callbacks;
        callbacks.message = [this](const QVariantMap& m) {
            messages << m;
            if (m.value("log").typeId() == QMetaType::QString)
                logs << m.value("log").toString();
            if (m.value("phase").typeId() == QMetaType::QString)
                phases << m.value("phase").toString();
            if (m.value("clipboard").typeId() == QMetaType::QString)
                clipboards << m.value("clipboard").toString();
        };
        callbacks.loadFinished = [this] { ++loaded; };
        callbacks.loadFailed = [this](int, const QString&) { ++failed; };
        callbacks.crashed = [this] { ++crashed; };
        callbacks.pointerDown = [this] { ++pointerDowns; };
        callbacks.pasteKey = [this](bool shift) { pasteKeys << shift; };
        web = makeScreenWebView(&host, interactive, std::move(callbacks));
        web->widget()->setGeometry(host.rect());
        host.show();
    }

    QWebEngineView* view() const { return static_cast<QWebEngineView*>(web->widget()); }

    // The value of a script in the page.
    QVariant evaluate(const QString& script, int timeoutMs = 10000)
    {
        QVariant result;
        bool answered = false;
        view()->page()->runJavaScript(script, [&](const QVariant& value) {
            result = value;
            answered = true;
        });
        waitFor([&] { return answered; }, timeoutMs);
        return result;
    }

    bool logged(const QString& part) const
    {
        for (const QString& line : logs) {
            if (line.contains(part))
                return true;
        }
        return false;
    }

    QWidget host;
    std::unique_ptr<ScreenWeb> web;
    QList<QVariantMap> messages;
    QStringList logs;
    QStringList phases;
    QStringList clipboards;
    int loaded = 0;
    int failed = 0;
    int crashed = 0;
    int pointerDowns = 0;
    QList<bool> pasteKeys;
};

} // namespace pelmar::screentest
