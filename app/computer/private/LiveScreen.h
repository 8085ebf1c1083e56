#pragma once

#include "app/modules/ScreenModule.h"
#include "core/computer/ScreenCrashes.h"

#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>

namespace pelmar {

class Clock;
class ScreenEvents;
struct ScreenLink;

// A computer's screen, live: the remote-screen page (noVNC on the screen's
// websocket) in a web view from the web module, with the page's messages
// turned into `ScreenEvents` calls and phase writes, and a crashed page
// reloaded within the crash rule. One live screen serves one socket; a new
// address needs a new one.
class LiveScreen final : public QWidget {
    Q_OBJECT

public:
    // `web` makes the web view (the web module, or a test's fake); none
    // leaves the screen without a page.
    LiveScreen(const QUrl& socket, bool viewOnly, bool interactive, std::shared_ptr<ScreenEvents> events,
               std::shared_ptr<ScreenLink> link, Clock& clock, ScreenModule* web, QWidget* parent = nullptr);
    ~LiveScreen() override;

    // The page text: noVNC on `socket`, with the bridge to the application.
    static QString buildPage(const QUrl& socket, bool viewOnly, bool focusOnClick, bool macKeys);
    // `text` as a script expression: a one-element JSON array, then "[0]",
    // with "<", ">", "&", U+2028 and U+2029 escaped so it is safe inside a
    // script element.
    static QString textArgument(const QString& text);
    // noVNC's RFB client, bundled in the resources; empty when missing.
    static const QString& rfbScript();

    // Passes a change of view-only on to the page and the view.
    void setViewOnly(bool viewOnly);
    bool viewOnly() const { return m_viewOnly; }
    bool interactive() const { return m_interactive; }
    const QUrl& socket() const { return m_socket; }
    const ScreenCrashes& crashes() const { return m_crashes; }

    void runScript(const QString& script);
    // The keyboard focus is in the screen.
    bool focusedInside() const;
    void focusScreen();
    ScreenWeb* web() const { return m_web.get(); }

    // The page's and the web view's reports.
    void handleMessage(const QVariantMap& message);
    void handleLoadFinished();
    void handleLoadFailure(int code, const QString& description);
    void handleCrash();

Q_SIGNALS:
    // The phase the screen writes: "starting", "connected", "disconnected",
    // "failed", "unavailable".
    void phaseWritten(const QString& phase);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void log(const QString& line);

    QUrl m_socket;
    bool m_viewOnly;
    bool m_interactive;
    std::shared_ptr<ScreenEvents> m_events;
    std::shared_ptr<ScreenLink> m_link;
    Clock& m_clock;
    QString m_page;
    ScreenCrashes m_crashes;
    std::unique_ptr<ScreenWeb> m_web;
};

} // namespace pelmar
