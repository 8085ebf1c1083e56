#include "app/computer/private/LiveScreen.h"

#include "app/computer/private/ScreenEvents.h"
#include "app/modules/WebModule.h"
#include "core/base/Clock.h"
#include "desktop/HeavyModules.h"

#include <QMetaType>

namespace pelmar {

ScreenModule* ScreenModule::shared()
{
    return qobject_cast<ScreenModule*>(WebModule::root());
}

namespace {

std::optional<QString> liveScreenText(const QVariantMap& message, const QString& key)
{
    const auto found = message.constFind(key);
    if (found == message.constEnd() || found->typeId() != QMetaType::QString)
        return std::nullopt;
    return found->toString();
}

} // namespace

LiveScreen::LiveScreen(const QUrl& socket, bool viewOnly, bool interactive, std::shared_ptr<ScreenEvents> events,
                       std::shared_ptr<ScreenLink> link, Clock& clock, ScreenModule* web, QWidget* parent)
    : QWidget(parent),
      m_socket(socket),
      m_viewOnly(viewOnly),
      m_interactive(interactive),
      m_events(std::move(events)),
      m_link(std::move(link)),
      m_clock(clock)
{
    setAttribute(Qt::WA_TransparentForMouseEvents, viewOnly);
    ScreenWeb::Callbacks callbacks;
    callbacks.message = [this](const QVariantMap& message) { handleMessage(message); };
    callbacks.loadFinished = [this] { handleLoadFinished(); };
    callbacks.loadFailed = [this](int code, const QString& description) { handleLoadFailure(code, description); };
    callbacks.crashed = [this] { handleCrash(); };
    callbacks.pointerDown = [this] {
        if (m_events)
            m_events->onPointerDown();
    };
    callbacks.pasteKey = [this](bool shift) {
        if (m_events)
            m_events->onPasteKey(shift);
    };
    if (web)
        m_web = web->makeScreenWeb(this, interactive, std::move(callbacks));

    log(QStringLiteral("attach webview box=") + socket.host() + QStringLiteral(" interactive=")
        + (interactive ? QStringLiteral("true") : QStringLiteral("false")));
    if (m_link)
        m_link->view = this;
    if (m_events)
        m_events->view = this;
    if (!m_web) {
        // No web engine to show the page with.
        log(QStringLiteral("guest preload FAILED: the web module is not available"));
        return;
    }
    m_web->setPassive(viewOnly);
    m_web->widget()->setGeometry(rect());
    m_web->widget()->show();
    m_page = buildPage(socket, viewOnly, true, interactive);
    m_web->load(m_page);
}

LiveScreen::~LiveScreen()
{
    runScript(QStringLiteral("window.pelmarClose && window.pelmarClose()"));
    m_web.reset();
}

void LiveScreen::setViewOnly(bool viewOnly)
{
    setAttribute(Qt::WA_TransparentForMouseEvents, viewOnly);
    if (m_web)
        m_web->setPassive(viewOnly);
    if (viewOnly == m_viewOnly)
        return;
    m_viewOnly = viewOnly;
    runScript(QStringLiteral("window.pelmarViewOnly(") + (viewOnly ? QStringLiteral("true") : QStringLiteral("false"))
              + u')');
}

void LiveScreen::runScript(const QString& script)
{
    if (m_web)
        m_web->runScript(script);
}

bool LiveScreen::focusedInside() const
{
    return m_web && m_web->focusedInside();
}

void LiveScreen::focusScreen()
{
    if (m_web)
        m_web->focusScreen();
}

void LiveScreen::handleMessage(const QVariantMap& message)
{
    // Keys are read in a fixed order, so one message may carry several.
    if (const std::optional<QString> clipboard = liveScreenText(message, QStringLiteral("clipboard"))) {
        if (m_link)
            m_link->clipboard = *clipboard;
        if (m_events)
            m_events->onClipboard(*clipboard);
    }
    if (const std::optional<QString> phase = liveScreenText(message, QStringLiteral("phase")))
        Q_EMIT phaseWritten(*phase);
    if (const std::optional<QString> text = liveScreenText(message, QStringLiteral("log"))) {
        const QString level = liveScreenText(message, QStringLiteral("level")).value_or(QStringLiteral("info"));
        log(QStringLiteral("guest console[") + level + QStringLiteral("] ") + *text);
    }
    if (const std::optional<QString> key = liveScreenText(message, QStringLiteral("hostKey"))) {
        if (m_events)
            m_events->onHostKey(*key);
    }
}

void LiveScreen::handleLoadFinished()
{
    log(QStringLiteral("guest loaded url=about:screen"));
}

void LiveScreen::handleLoadFailure(int code, const QString& description)
{
    log(QStringLiteral("guest load FAILED code=") + QString::number(code) + QStringLiteral(" (") + description
        + QStringLiteral(") url=about:screen mainFrame=true"));
}

void LiveScreen::handleCrash()
{
    log(QStringLiteral("guest renderer gone reason=crashed"));
    if (m_crashes.record(m_clock.now())) {
        Q_EMIT phaseWritten(QStringLiteral("starting"));
        if (m_web)
            m_web->load(m_page);
    } else {
        Q_EMIT phaseWritten(QStringLiteral("unavailable"));
    }
}

void LiveScreen::resizeEvent(QResizeEvent*)
{
    if (m_web)
        m_web->widget()->setGeometry(rect());
}

void LiveScreen::log(const QString& line)
{
    if (m_events)
        m_events->onLog(line);
}

} // namespace pelmar

#include "private/moc_LiveScreen.cpp"
