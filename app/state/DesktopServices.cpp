#include "app/state/DesktopServices.h"

#include "app/state/BrowserSignIn.h"
#include "app/state/DesktopSession.h"
#include "app/state/GeneralSettingsModel.h"
#include "app/state/PluginsState.h"
#include "app/state/SettingsState.h"
#include "app/state/WindowState.h"
#include "core/backend/AgentBackend.h"
#include "core/backend/LiveBackend.h"
#include "core/base/Clock.h"
#include "core/base/Detach.h"
#include "core/base/Error.h"
#include "core/cache/SavedChats.h"
#include "core/common/L10n.h"
#include "core/connectors/AppReturnSignIn.h"
#include "core/connectors/ConnectorCalls.h"
#include "core/localexec/LocalToolApprovals.h"
#include "core/store/AppStore.h"
#include "desktop/DesktopLocalHands.h"
#include "desktop/DesktopLocalPermission.h"
#include "desktop/Notifier.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QSettings>
#include <QTimeZone>
#include <QUuid>
#include <QWidget>

#include <typeinfo>

namespace pelmar {

DesktopServices::DesktopServices(const Models& models, Setup setup, QObject* parent)
    : QObject(parent), m_models(models), m_setup(std::move(setup)),
      m_packStore(models.store, models.store, models.store, models.store)
{
}

DesktopLocalPermission& DesktopServices::permission()
{
    if (!m_setup.permission)
        m_setup.permission = &DesktopLocalPermission::shared();
    return *m_setup.permission;
}

DesktopLocalHands& DesktopServices::hands()
{
    if (!m_setup.hands)
        m_setup.hands = &DesktopLocalHands::shared();
    return *m_setup.hands;
}

QWidget* DesktopServices::mainWindow() const
{
    return m_mainWindow;
}

DesktopServices::~DesktopServices()
{
    AppStore& store = m_models.store;
    store.rosterNews = nullptr;
    store.promptSent = nullptr;
}

void DesktopServices::configure()
{
    if (m_configured)
        return;
    m_configured = true;
    AppStore& store = m_models.store;
    QPointer<DesktopServices> self(this);
    store.rosterNews = [self](const RosterNews& news) {
        if (self)
            self->handleRosterNews(news);
    };
    // One-time approvals last until the user's next message is delivered.
    const std::shared_ptr<LocalToolApprovals> approvals = permission().approvals();
    store.promptSent = [approvals](const QString&) {
        if (approvals)
            approvals->clear();
    };
    if (m_setup.notifier) {
        connect(m_setup.notifier, &Notifier::activated, this, [this](const QString& agentId) {
            show(agentId.isEmpty() ? std::nullopt : std::optional<QString>(agentId));
        });
    }

    // Any input of the sync snapshot changing runs it again, once per turn.
    const auto again = [this] {
        if (m_syncQueued)
            return;
        m_syncQueued = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_syncQueued = false;
                sync();
            },
            Qt::QueuedConnection);
    };
    store.onAccountChanged(this, again);
    store.onBackendChanged(this, again);
    store.onIsLiveChanged(this, again);
    connect(&m_models.session, &DesktopSession::phaseChanged, this, again);

    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        connect(app, &QGuiApplication::applicationStateChanged, this, &DesktopServices::focusChanged);
    if (QCoreApplication* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &DesktopServices::willTerminate);
    sync();
}

void DesktopServices::sync()
{
    AppStore& store = m_models.store;
    const std::optional<Account>& account = store.account();
    const std::optional<QString> accountKey =
        account ? std::optional<QString>(account->email.toLower()) : std::nullopt;
    const std::shared_ptr<AgentBackend> backend = store.backend();
    const bool live = store.isLive();
    const bool signedIn = m_models.session.phase() == DesktopSession::Phase::signedIn;

    // An account missing for a moment while a backend stands is no change.
    const std::optional<QString> use = !accountKey && backend ? m_account : accountKey;
    if (use != m_account || backend.get() != m_backendId) {
        // A new account, or signing out (the demo signs in without one),
        // starts the notifications and the badge afresh.
        const bool reset = (m_account && use != m_account) || (!use && !backend && m_backendId);
        m_account = use;
        m_backendId = backend.get();
        if (reset)
            resetNotifications();
        if (backend) {
            runDetached(permission().refresh(use, store));
            if (typeid(*backend) == typeid(LiveBackend))
                hands().start(static_cast<LiveBackend&>(*backend).gateway());
        } else if (!use) {
            permission().reset();
            hands().cancel();
        }
    }
    // On every connection of the event stream.
    if (live && !m_wasLive && backend)
        runDetached(sendHostSettings(backend));
    m_wasLive = live;

    if (signedIn) {
        if (const std::optional<QString> plugin = std::exchange(m_pendingPlugin, std::nullopt))
            m_models.plugins.openPlugin(*plugin);
        if (const std::optional<QString> pack = std::exchange(m_pendingPack, std::nullopt))
            askForPack(*pack);
    }
}

void DesktopServices::resetNotifications()
{
    m_feed.reset();
    applyBadge(m_badge.clear());
    if (m_setup.notifier) {
        for (const QString& id : std::as_const(m_posted))
            m_setup.notifier->close(id);
    }
    m_posted.clear();
}

bool DesktopServices::webauthnProxyEnabled(const QSettings& settings)
{
    return GeneralSettingsModel::webauthnProxyEnabled(settings);
}

QCoro::Task<> DesktopServices::sendHostSettings(std::shared_ptr<AgentBackend> backend)
{
    QPointer<DesktopServices> self(this);
    const auto send = [backend](const QString& key, JSON value) -> QCoro::Task<> {
        try {
            auto call = backend->rpc(QStringLiteral("setHostSettings"), JSON::object({{key, std::move(value)}}));
            co_await std::move(call);
        } catch (...) {
            // The next connection sends them again.
        }
    };
    {
        auto step = send(QStringLiteral("notifications"), JSON::object({{"isEnabled", false}}));
        co_await std::move(step);
    }
    {
        auto step = send(QStringLiteral("userTimeZone"), JSON(QString::fromUtf8(QTimeZone::systemTimeZoneId())));
        co_await std::move(step);
    }
    if (!self)
        co_return;
    {
        auto step = self->permission().publish(backend);
        co_await std::move(step);
    }
    if (!self)
        co_return;
    {
        auto step = send(QStringLiteral("webauthnProxyEnabled"), JSON(webauthnProxyEnabled(self->m_models.settings)));
        co_await std::move(step);
    }
    if (self)
        self->reportFocus();
}

void DesktopServices::handleURL(const QString& link)
{
    // A connector's sign-in coming back: only a sign-in this application
    // started and that has not expired is finished, once.
    const QUrl url(link, QUrl::StrictMode);
    if (url.isValid() && url.scheme() == scheme) {
        if (const auto answer = AppReturnSignIn::readCallback(url)) {
            activate();
            // The sign-in open in the browser waits for exactly this return:
            // ending it lets the connector finish and closes the "Continue
            // in your browser" strip. With none open (the application was
            // restarted meanwhile) the store finishes it alone.
            if (m_models.signIns.deliver(url))
                return;
            AppStore& store = m_models.store;
            runDetached(completeSignIn(store.connectors(), *answer, m_models.clock.now()));
            return;
        }
    }
    const std::optional<DeepLink> parsed = DeepLink::parse(link, {scheme});
    if (!parsed) {
        // The browser sign-ins' own return ("pelmar://connected") ends the
        // one open; anything else is dropped.
        if (url.isValid() && url.scheme() == scheme)
            m_models.signIns.deliver(url);
        return;
    }
    const QString canonical = DeepLink::link(scheme, parsed->route);
    const qint64 now = m_models.clock.now().toMSecsSinceEpoch();
    if (m_lastLink && m_lastLink->first == canonical && now - m_lastLink->second < repeatWindowMs)
        return;
    m_lastLink = std::make_pair(canonical, now);
    activate();

    const bool signedIn = m_models.session.phase() == DesktopSession::Phase::signedIn;
    switch (parsed->route.kind) {
    case DeepLink::Route::Kind::info:
        setDeepLinkInfo(parsed->source);
        break;
    case DeepLink::Route::Kind::pluginAdd:
        if (signedIn)
            m_models.plugins.openPlugin(parsed->route.value);
        else
            m_pendingPlugin = parsed->route.value;
        break;
    case DeepLink::Route::Kind::packAdd:
        if (signedIn)
            askForPack(parsed->route.value);
        else
            m_pendingPack = parsed->route.value;
        break;
    case DeepLink::Route::Kind::open:
        break;
    }
}

QCoro::Task<> DesktopServices::completeSignIn(std::shared_ptr<ConnectorStore> connectors,
                                              LoopbackSignIn::Answer answer, QDateTime now)
{
    auto taking = ConnectorCalls::completeAppSignIn(std::move(connectors), std::move(answer), std::move(now));
    co_await std::move(taking);
}

void DesktopServices::activate()
{
    QWidget* window = m_mainWindow;
    if (!window)
        return;
    if (window->isMinimized())
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->activateWindow();
}

void DesktopServices::show(const std::optional<QString>& agentId)
{
    activate();
    if (!agentId)
        return;
    if (m_models.store.agents().isEmpty()) {
        m_pendingAgent = agentId;
        return;
    }
    selectIfKnown(*agentId);
}

void DesktopServices::selectIfKnown(const QString& agentId)
{
    AppStore& store = m_models.store;
    if (!store.agent(agentId))
        return;
    m_models.window.select(agentId, store);
    m_models.window.countOpened();
}

void DesktopServices::applyPendingAgent()
{
    if (const std::optional<QString> agent = std::exchange(m_pendingAgent, std::nullopt))
        selectIfKnown(*agent);
}

void DesktopServices::applyPendingAgentSoon()
{
    // The store tells its news before it takes the roster in: the agent is
    // looked for once it has.
    if (m_pendingAgent)
        QMetaObject::invokeMethod(this, &DesktopServices::applyPendingAgent, Qt::QueuedConnection);
}

void DesktopServices::willTerminate()
{
    AppStore& store = m_models.store;
    store.saveChatsNow();
    if (const std::shared_ptr<SavedChats>& saved = store.saved())
        saved->waitForWrites();
    hands().stopWithin(QDeadlineTimer(1000));
}

void DesktopServices::setDeepLinkInfo(const std::optional<DeepLink::Source>& source)
{
    if (m_deepLinkInfo == source)
        return;
    m_deepLinkInfo = source;
    Q_EMIT deepLinkInfoChanged();
}

void DesktopServices::closeDeepLinkInfo()
{
    setDeepLinkInfo(std::nullopt);
}

void DesktopServices::setPackAsk(const std::optional<PackAsk>& ask)
{
    if (m_packAsk == ask)
        return;
    m_packAsk = ask;
    Q_EMIT packAskChanged();
}

void DesktopServices::askForPack(const QString& packId)
{
    setPackAsk(PackAsk{packId, std::nullopt, std::nullopt, false});
    runDetached(loadPack(packId));
}

QCoro::Task<> DesktopServices::loadPack(QString packId)
{
    QPointer<DesktopServices> self(this);
    std::optional<StarterPack> pack;
    QString failure;
    try {
        auto loading = StarterPack::load(packId, m_packStore);
        pack = co_await std::move(loading);
    } catch (const std::exception& error) {
        failure = describeFailure(error);
    }
    if (!self || !self->m_packAsk || self->m_packAsk->id != packId)
        co_return;
    PackAsk ask = *self->m_packAsk;
    if (pack && pack->id == packId) {
        ask.pack = std::move(pack);
    } else {
        // A pack under another id than the one asked for is not this team.
        ask.failure = pack ? L10n::string("This team isn't available anymore.") : failure;
    }
    self->setPackAsk(ask);
}

bool DesktopServices::packAdded(const StarterPack& pack) const
{
    return !StarterPack::addedAgentIds(pack.id, m_packStore).isEmpty();
}

void DesktopServices::addPack()
{
    if (!m_packAsk || !m_packAsk->pack || m_packAsk->adding)
        return;
    const StarterPack pack = *m_packAsk->pack;
    const QStringList added = StarterPack::addedAgentIds(pack.id, m_packStore);
    if (!added.isEmpty()) {
        setPackAsk(std::nullopt);
        show(added.front());
        return;
    }
    PackAsk ask = *m_packAsk;
    ask.adding = true;
    setPackAsk(ask);
    runDetached(runAdd(pack, ask.id));
}

QCoro::Task<> DesktopServices::runAdd(StarterPack pack, QString askedId)
{
    QPointer<DesktopServices> self(this);
    auto adding = StarterPack::add(std::move(pack), m_packStore);
    const QStringList created = co_await std::move(adding);
    if (!self || !self->m_packAsk || self->m_packAsk->id != askedId)
        co_return;
    if (!created.isEmpty()) {
        self->setPackAsk(std::nullopt);
        self->show(created.front());
        co_return;
    }
    PackAsk ask = *self->m_packAsk;
    ask.adding = false;
    ask.pack.reset();
    ask.failure = self->m_models.store.problemWords().value_or(L10n::string("Couldn't add the team. Try again."));
    self->setPackAsk(ask);
}

void DesktopServices::closePack(const PackAsk& shown)
{
    if (shown.adding)
        return;
    setPackAsk(std::nullopt);
}

void DesktopServices::setMainWindow(QWidget* window)
{
    if (m_mainWindow == window)
        return;
    if (m_mainWindow)
        m_mainWindow->removeEventFilter(this);
    m_mainWindow = window;
    if (window)
        window->installEventFilter(this);
    focusChanged();
}

bool DesktopServices::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_mainWindow &&
        (event->type() == QEvent::WindowActivate || event->type() == QEvent::WindowDeactivate))
        focusChanged();
    return QObject::eventFilter(watched, event);
}

bool DesktopServices::isFocused() const
{
    if (m_setup.focused)
        return m_setup.focused();
    return QGuiApplication::applicationState() == Qt::ApplicationActive && m_mainWindow &&
           m_mainWindow->isActiveWindow();
}

void DesktopServices::focusChanged()
{
    AppStore& store = m_models.store;
    const bool focused = isFocused();
    // Leaving the front writes the chat cache at once.
    store.setForeground(focused);
    if (focused) {
        if (const std::optional<QString>& open = store.openChat()) {
            const Agent* agent = store.agent(*open);
            if (agent && (agent->hasUnread || agent->unreadCount > 0))
                store.markRead(*open);
        }
    }
    reportFocus();
}

void DesktopServices::reportFocus()
{
    ++m_focusQueued;
    if (!m_focusDraining)
        runDetached(drainFocusReports());
}

QCoro::Task<> DesktopServices::drainFocusReports()
{
    // One report in flight at a time, in the order asked; each says the
    // focus as it is when it leaves.
    QPointer<DesktopServices> self(this);
    m_focusDraining = true;
    while (self && self->m_focusQueued > 0) {
        --self->m_focusQueued;
        const std::shared_ptr<AgentBackend> backend = self->m_models.store.backend();
        if (!backend)
            continue;
        try {
            auto report = backend->rpcIfAwake(QStringLiteral("setWindowFocused"),
                                              JSON::object({{"isFocused", self->isFocused()}}));
            co_await std::move(report);
        } catch (...) {
            // Dropped; the next change sends a fresh one.
        }
    }
    if (self)
        self->m_focusDraining = false;
}

void DesktopServices::handleRosterNews(const RosterNews& news)
{
    const bool suppressed = isFocused();
    const double now = m_models.clock.nowMs();
    switch (news.kind) {
    case RosterNews::Kind::seed:
        postNotifications(m_feed.seed(news.agents, suppressed, now));
        applyBadge(m_badge.sync(news.agents));
        applyPendingAgentSoon();
        break;
    case RosterNews::Kind::roster:
        postNotifications(m_feed.roster(news.agents, suppressed, now));
        applyBadge(m_badge.sync(news.agents));
        applyPendingAgentSoon();
        break;
    case RosterNews::Kind::update:
        for (const Agent& agent : news.agents) {
            postNotifications(m_feed.update(agent, suppressed, now));
            applyBadge(m_badge.update(agent));
        }
        break;
    }
}

void DesktopServices::postNotifications(const QList<AgentNotifications::Transition>& transitions)
{
    for (const AgentNotifications::Transition& transition : transitions) {
        const AgentNotifications::Content content = AgentNotifications::content(transition);
        const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        m_posted.append(id);
        if (m_setup.notifier) {
            m_setup.notifier->post(Notifier::Note{id, content.title, content.body, transition.agentId,
                                                  transition.kind == AgentNotifications::Kind::needsInput});
        }
    }
}

void DesktopServices::applyBadge(std::optional<qint64> count)
{
    if (!count)
        return;
    m_badgeCount = *count;
    if (m_setup.badge)
        m_setup.badge->setCount(*count);
    Q_EMIT badgeCountChanged(*count);
}

} // namespace pelmar

#include "moc_DesktopServices.cpp"
