#include "app/computer/private/ComputerScreenView.h"

#include "app/computer/private/ComputerStreamLog.h"
#include "app/computer/private/LiveScreen.h"
#include "app/computer/private/ScreenEvents.h"
#include "core/base/Clock.h"
#include "core/base/Detach.h"
#include "core/base/Error.h"
#include "core/store/ComputerStore.h"
#include "core/store/ServiceLink.h"

namespace pelmar {

ComputerScreenView::ComputerScreenView(ComputerStore& computers, const ServiceLink& service, Sleeper& sleeper,
                                       Clock& clock, QString vncUrl, bool interactive,
                                       std::shared_ptr<ScreenEvents> events, std::function<ScreenModule*()> screens,
                                       QWidget* parent)
    : QWidget(parent), m_computers(computers), m_service(service), m_sleeper(sleeper), m_clock(clock),
      m_screens(std::move(screens)), m_vncUrl(std::move(vncUrl)),
      m_interactive(interactive), m_events(events ? std::move(events) : std::make_shared<ScreenEvents>())
{
    // Nothing is drawn until a screen shows.
    setAttribute(Qt::WA_NoSystemBackground);
    service.onIsLiveChanged(this, [this] { restartSearch(); });
    // From the event loop, so the owner hears the first phase.
    QMetaObject::invokeMethod(this, &ComputerScreenView::restartSearch, Qt::QueuedConnection);
}

ComputerScreenView::~ComputerScreenView()
{
    m_search.cancel();
}

LiveScreen* ComputerScreenView::liveScreen() const
{
    return m_live;
}

void ComputerScreenView::setVncUrl(const QString& vncUrl)
{
    if (vncUrl == m_vncUrl)
        return;
    m_vncUrl = vncUrl;
    restartSearch();
}

void ComputerScreenView::restartSearch()
{
    const SocketKey key{m_vncUrl, m_service.isLive()};
    if (m_key == key)
        return;
    m_key = key;
    m_search.cancel();
    m_search = CancelToken();
    m_tries = 0;
    // Every line of the screen goes to the stream log.
    m_events->onLog = [](const QString& line) { ComputerStreamLog::shared().write(line); };
    runDetached(search(this, m_search, m_vncUrl));
}

QCoro::Task<> ComputerScreenView::search(QPointer<ComputerScreenView> self, CancelToken token, QString vncUrl)
{
    while (true) {
        auto asked = self->m_computers.screenURL(vncUrl);
        const std::optional<QUrl> address = co_await std::move(asked);
        if (!self || token.isCancelled())
            co_return;
        self->m_tries += 1;
        if (!address) {
            if (self->m_tries == 1)
                self->m_events->onLog(
                    QStringLiteral("box reachability outcome=network method=screenSocket cause=no-connection baseUrl="));
            if (self->m_tries >= maxTries)
                co_return;
            try {
                auto wait = self->m_sleeper.sleep(std::chrono::milliseconds(retryMs), token);
                co_await std::move(wait);
            } catch (const CancelledError&) {
                co_return;
            }
            if (!self || token.isCancelled())
                co_return;
            continue;
        }
        if (self->m_socket != address)
            self->useSocket(*address);
        co_return;
    }
}

void ComputerScreenView::useSocket(const QUrl& socket)
{
    m_socket = socket;
    Q_EMIT phaseWritten(QStringLiteral("starting"));
    // A new address is a new screen: web view, page and crash record.
    if (m_live) {
        disconnect(m_live, nullptr, this, nullptr);
        m_live->hide();
        m_live->deleteLater();
    }
    ScreenModule* web = m_screens ? m_screens() : ScreenModule::shared();
    auto* live = new LiveScreen(socket, !m_interactive, m_interactive, m_events, nullptr, m_clock, web, this);
    m_live = live;
    connect(live, &LiveScreen::phaseWritten, this, &ComputerScreenView::phaseWritten);
    live->setGeometry(rect());
    live->show();
}

void ComputerScreenView::resizeEvent(QResizeEvent*)
{
    if (m_live)
        m_live->setGeometry(rect());
}

} // namespace pelmar

#include "private/moc_ComputerScreenView.cpp"
