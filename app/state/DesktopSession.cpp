#include "app/state/DesktopSession.h"

#include "app/state/private/DemoSession.h"
#include "app/ui/Links.h"
#include "core/account/Account.h"
#include "core/account/PelmarAPI.h"
#include "core/account/PelmarConfig.h"
#include "core/account/SessionTokens.h"
#include "core/account/SignIn.h"
#include "core/backend/LiveBackend.h"
#include "core/base/CancelToken.h"
#include "core/base/Clock.h"
#include "core/base/Detach.h"
#include "core/cache/SavedChats.h"
#include "core/common/AppLanguage.h"
#include "core/gateway/Gateway.h"
#include "core/onboarding/Onboarding.h"
#include "core/store/AppStore.h"
#include "core/voice/CallEngine.h"
#include "core/voice/LiveCall.h"
#include "core/voice/PersonNameBox.h"
#include "core/wire/NetworkHTTPClient.h"
#include "desktop/CallTonePlayer.h"
#include "desktop/ElevenLabsVoice.h"
#include "desktop/KeychainSavedGateway.h"
#include "desktop/KeychainTokenVault.h"
#include "desktop/VoiceCallLog.h"

#include <QFuture>
#include <QGuiApplication>
#include <qcorofuture.h>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QPromise>

#include <thread>

namespace pelmar {

namespace {

using Phase = DesktopSession::Phase;

constexpr std::chrono::milliseconds desktopSessionSecondLook{2500};

// The vault's first read may wait on the keychain (an unlock prompt, say):
// it runs on a thread of its own so the window never waits with it.
QFuture<std::optional<SessionTokens>> desktopSessionReadVault(std::shared_ptr<TokenVault> vault)
{
    QPromise<std::optional<SessionTokens>> promise;
    QFuture<std::optional<SessionTokens>> future = promise.future();
    promise.start();
    std::thread([vault = std::move(vault), promise = std::move(promise)]() mutable {
        promise.addResult(vault->load());
        promise.finish();
    }).detach();
    return future;
}

// The sign-in poll's pause: a cancelled sign-in ends it early (the poll
// takes the throw as the end of the pause and then asks whether to go on).
QCoro::Task<> desktopSessionPause(Sleeper* sleeper, double seconds, CancelToken token)
{
    // A given-up sign-in touches nothing more, the sleeper included.
    if (token.isCancelled())
        co_return;
    co_await sleeper->sleep(std::chrono::milliseconds(qint64(seconds * 1000)), token);
}

QCoro::Task<std::optional<QString>> desktopSessionVoiceFor(QPointer<AppStore> store, QString agentId)
{
    if (!store)
        co_return std::nullopt;
    auto voice = store->agentVoice(agentId);
    co_return co_await std::move(voice);
}

} // namespace

const QString DesktopSession::keychainService = QStringLiteral("ai.pelmar.Pelmar.desktop");

QString DesktopSession::gaveUpMessage()
{
    return tr("Sign-in did not finish. Try again.");
}

QString DesktopSession::refusedMessage()
{
    return tr("Sign-in on this device is restricted by your organization's device policy. Sign in with an allowed "
              "account to continue.");
}

QString DesktopSession::expiredMessage()
{
    return tr("Your Pelmar sign-in expired. Sign in again.");
}

// One browser sign-in: its attempt id and verifier, the address it polls,
// and the flag its cancel sets.
struct DesktopSession::Attempt {
    SignIn::Metadata metadata;
    QUrl server;
    CancelToken token;
};

DesktopSession::DesktopSession(Setup setup, QObject* parent)
    : QObject(parent), m_setup(std::move(setup)), m_personName(std::make_shared<PersonNameBox>())
{
    if (!m_setup.clock)
        m_setup.clock = &Clock::system();
    if (!m_setup.sleeper)
        m_setup.sleeper = &Sleeper::system();
    m_server = m_setup.base.isEmpty() ? PelmarConfig::defaultBase() : m_setup.base;
    // The desktop session ending (a log-out or a shut-down) may end the
    // process without a quit: the draft still typed goes to disk first.
    if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        QObject::connect(gui, &QGuiApplication::commitDataRequest, this, [this] { store().flushDrafts(); });
    if (m_setup.demo) {
        DemoSession::Setup demo;
        demo.drafts = m_setup.settings;
        demo.clock = m_setup.clock;
        demo.sleeper = m_setup.sleeper;
        m_demo = std::make_unique<DemoSession>(demo);
        return;
    }
    m_store = std::make_unique<AppStore>(AppStore::Setup{m_setup.settings, m_setup.clock, m_setup.sleeper});
    m_vault = m_setup.vault;
    m_http = m_setup.http;
    if (!m_http) {
        m_network = std::make_unique<QNetworkAccessManager>();
        m_http = std::make_shared<NetworkHTTPClient>(m_network.get());
    }
    if (!m_setup.gatewayRecord) {
        m_setup.gatewayRecord = [] { return std::make_shared<KeychainSavedGateway>(keychainService); };
    }
    if (!m_setup.savedChats) {
        m_setup.savedChats = []() -> std::shared_ptr<SavedChats> { return SavedChats::inApplicationSupport(); };
    }
    if (!m_setup.openBrowser)
        m_setup.openBrowser = [](const QUrl& url) { Links::open(url); };
}

DesktopSession::~DesktopSession()
{
    if (m_signing)
        (*m_signing)->token.cancel();
    // The store lets go of the backend (and its calls) before the client and
    // the network they use.
    m_store.reset();
    m_demo.reset();
}

AppStore& DesktopSession::store() const
{
    return m_demo ? m_demo->store() : *m_store;
}

std::optional<QString> DesktopSession::personName() const
{
    return m_personName->name();
}

bool DesktopSession::remembersSignIn() const
{
    return !m_vault || !m_vault->isMemoryOnly();
}

void DesktopSession::setPhase(Phase phase, std::optional<QString> message)
{
    if (m_phase == phase && m_message == message)
        return;
    m_phase = phase;
    m_message = std::move(message);
    Q_EMIT phaseChanged();
}

// --- Start -----------------------------------------------------------------------------------

QCoro::Task<> DesktopSession::start()
{
    if (m_started || m_phase != Phase::starting)
        co_return;
    m_started = true;
    if (m_demo) {
        auto starting = startDemo();
        co_await std::move(starting);
        co_return;
    }
    QPointer<DesktopSession> self(this);
    m_store->setFollowsRebuild(true);
    m_store->setReportsRosterFailure(false);
    followPersonName();
    if (!m_vault)
        m_vault = KeychainTokenVault::open(keychainService);
    auto reading = desktopSessionReadVault(m_vault);
    const std::optional<SessionTokens> tokens = co_await reading;
    if (!self || m_phase != Phase::starting)
        co_return;
    if (!tokens) {
        setPhase(Phase::signedOut);
        co_return;
    }
    auto setting = setUp();
    co_await std::move(setting);
}

QCoro::Task<> DesktopSession::startDemo()
{
    // The scripted world needs no vault: straight to the team.
    QPointer<DesktopSession> self(this);
    setPhase(Phase::settingUp);
    auto starting = m_demo->start();
    co_await std::move(starting);
    if (self && m_phase == Phase::settingUp)
        setPhase(m_setup.firstRunForced ? Phase::firstRun : Phase::signedIn);
}

void DesktopSession::followPersonName()
{
    auto copy = [this] {
        const std::optional<Account>& account = m_store->account();
        m_personName->set(account ? std::optional<QString>(account->name) : std::nullopt);
    };
    // Called once, from the first start (a lambda can't be a unique
    // connection: Qt refuses one and the name would never follow).
    m_store->onAccountChanged(this, copy);
    copy();
}

// --- Set-up ----------------------------------------------------------------------------------

QCoro::Task<> DesktopSession::setUp()
{
    QPointer<DesktopSession> self(this);
    AppStore& store = *m_store;
    store.setSaved(m_setup.savedChats());
    store.setReadsServerCopy(true);
    setPhase(Phase::settingUp);

    Clock* clock = m_setup.clock;
    Sleeper& sleeper = *m_setup.sleeper;
    const std::shared_ptr<PelmarAPI> api =
        PelmarAPI::create(m_server, PelmarConfig::clientVersion(), m_vault, m_http, AppLanguage::currentCode(),
                          [clock] { return double(clock->now().toMSecsSinceEpoch()); }, sleeper);
    m_api = api;
    const std::weak_ptr<PelmarAPI> weakApi = api;
    api->setOnEnded([self, weakApi] {
        // Told from inside the client's refresh: the session ends once that
        // has unwound, and only for the sign-in this client belongs to.
        QMetaObject::invokeMethod(
            self.data(),
            [self, weakApi] {
                if (self && self->isCurrent(weakApi.lock()))
                    self->sessionEnded();
            },
            Qt::QueuedConnection);
    });
    runDetached(loadAccount(api));

    const auto gateway = Gateway::create(api, m_http, m_http, m_setup.gatewayRecord(), *clock, sleeper);
    const auto backend = std::make_shared<LiveBackend>(gateway, api, m_http, *clock, sleeper);
    if (m_setup.voiceCalls.value_or(voiceCallsEnabled())) {
        LiveCall::Setup call;
        call.backend = backend;
        call.transport = std::make_shared<ElevenLabsVoice>(ElevenLabsVoice::AudioMaker{}, QUrl(), &sleeper);
        call.personName = [box = m_personName] { return box->name(); };
        QPointer<AppStore> voiceStore(&store);
        call.voiceFor = [voiceStore](QString agentId) { return desktopSessionVoiceFor(voiceStore, agentId); };
        call.tones = std::make_shared<CallTonePlayer>(&sleeper);
        call.quiet = 1.0;
        call.log = [](const QString& line) { VoiceCallLog::shared().write(line); };
        call.clock = clock;
        call.sleeper = &sleeper;
        backend->setCall(LiveCall::create(std::move(call)));
    }

    auto connecting = store.connect(backend, [self, api] {
        // An early list (cached, or the service's copy) shows the window
        // before the rest of the start-up is done.
        if (self && self->isCurrent(api) && self->m_store->showingSaved())
            self->setPhase(Phase::signedIn);
    });
    co_await std::move(connecting);
    if (!self || !isCurrent(api))
        co_return;
    auto choosing = chooseFirstRun(api);
    co_await std::move(choosing);
}

QCoro::Task<> DesktopSession::loadAccount(std::shared_ptr<PelmarAPI> api)
{
    QPointer<DesktopSession> self(this);
    const std::weak_ptr<PelmarAPI> weakApi = api;
    JSON profile;
    try {
        auto loading = api->loadProfile();
        api.reset();
        profile = co_await std::move(loading);
    } catch (...) {
        co_return;
    }
    if (!self || !isCurrent(weakApi.lock()))
        co_return;
    if (std::optional<Account> account = Account::decode(profile))
        m_store->setAccount(account);
}

QCoro::Task<> DesktopSession::chooseFirstRun(std::shared_ptr<PelmarAPI> api)
{
    QPointer<DesktopSession> self(this);
    const Phase ready = m_setup.firstRunForced ? Phase::firstRun : Phase::signedIn;
    auto checking = Onboarding::checkFirstRun(*m_store);
    const FirstRun first = co_await std::move(checking);
    if (!self || !isCurrent(api))
        co_return;
    if (first != FirstRun::Unknown) {
        setPhase(first == FirstRun::Seen ? ready : Phase::firstRun);
        co_return;
    }
    // No answer yet: give the computer a moment, then go by the agents.
    try {
        co_await m_setup.sleeper->sleep(desktopSessionSecondLook);
    } catch (...) {
    }
    if (!self || !isCurrent(api))
        co_return;
    if (!m_store->agents().isEmpty()) {
        setPhase(ready);
        co_return;
    }
    auto again = Onboarding::checkFirstRun(*m_store);
    const FirstRun second = co_await std::move(again);
    if (!self || !isCurrent(api))
        co_return;
    setPhase(second == FirstRun::Seen ? ready : Phase::firstRun);
}

// --- Browser sign-in -------------------------------------------------------------------------

void DesktopSession::signIn(bool signUp)
{
    if (m_signing)
        return;
    if (m_demo) {
        // The scripted world signs in again without a browser.
        if (m_phase == Phase::signedOut)
            runDetached(startDemo());
        return;
    }
    auto attempt = std::make_shared<Attempt>(Attempt{SignIn::Metadata::fresh(), m_server, CancelToken()});
    const std::optional<QUrl> link =
        SignIn::loginURL(m_server, attempt->metadata, std::nullopt, signUp, PelmarConfig::urlScheme);
    if (!link) {
        // An address that may not carry the sign-in: nothing is opened and
        // nothing polled.
        setPhase(Phase::signedOut, gaveUpMessage());
        return;
    }
    if (!m_vault)
        m_vault = KeychainTokenVault::open(keychainService);
    m_signing = attempt;
    m_loginURL = link;
    setPhase(Phase::waitingForBrowser);
    m_setup.openBrowser(*link);
    runDetached(awaitBrowser(attempt));
}

QCoro::Task<> DesktopSession::awaitBrowser(std::shared_ptr<Attempt> attempt)
{
    QPointer<DesktopSession> self(this);
    Sleeper* sleeper = m_setup.sleeper;
    const CancelToken token = attempt->token;
    auto polling = SignIn::poll(
        attempt->server, attempt->metadata, PelmarConfig::clientVersion(), m_http,
        [sleeper, token](double seconds) { return desktopSessionPause(sleeper, seconds, token); },
        [token] { return !token.isCancelled(); }, SignIn::pollLimit);
    const SignIn::Outcome outcome = co_await std::move(polling);
    // A cancelled sign-in keeps nothing it brought back, tokens included.
    if (!self || token.isCancelled() || !m_signing || *m_signing != attempt)
        co_return;
    m_signing.reset();
    m_loginURL.reset();
    switch (outcome.kind) {
    case SignIn::Outcome::Kind::GaveUp:
        setPhase(Phase::signedOut, gaveUpMessage());
        co_return;
    case SignIn::Outcome::Kind::Stopped:
        setPhase(Phase::signedOut);
        co_return;
    case SignIn::Outcome::Kind::Refused:
        setPhase(Phase::signedOut, refusedMessage());
        co_return;
    case SignIn::Outcome::Kind::Tokens:
        break;
    }
    const TokenPair& pair = *outcome.tokens;
    m_vault->save(SessionTokens::fromPair(pair.accessToken, pair.refreshToken,
                                          double(m_setup.clock->now().toMSecsSinceEpoch())));
    auto setting = setUp();
    co_await std::move(setting);
}

void DesktopSession::cancelSignIn()
{
    if (m_signing)
        (*m_signing)->token.cancel();
    m_signing.reset();
    m_loginURL.reset();
    setPhase(Phase::signedOut);
}

// --- Ending ----------------------------------------------------------------------------------

void DesktopSession::clearAccountData()
{
    AppStore& shown = store();
    shown.resetAll();
    shown.forgetSavedChats();
    if (m_setup.gatewayRecord)
        m_setup.gatewayRecord()->save(std::nullopt);
}

QCoro::Task<> DesktopSession::signOut()
{
    QPointer<DesktopSession> self(this);
    clearAccountData();
    // The sign-in is over from here: a set-up still waiting finds its client
    // gone while the service is being told.
    const std::shared_ptr<PelmarAPI> api = std::exchange(m_api, nullptr);
    if (api) {
        auto leaving = api->logout();
        co_await std::move(leaving);
        if (!self)
            co_return;
    }
    setPhase(Phase::signedOut);
}

void DesktopSession::sessionEnded()
{
    if (!m_api)
        return;
    clearAccountData();
    m_api.reset();
    setPhase(Phase::signedOut, expiredMessage());
}

// --- Reload ----------------------------------------------------------------------------------

void DesktopSession::reload()
{
    if (m_phase != Phase::signedIn)
        return;
    const auto backend = store().backend();
    if (!backend)
        return;
    runDetached(reconnect(backend));
}

QCoro::Task<> DesktopSession::reconnect(std::shared_ptr<AgentBackend> backend)
{
    QPointer<DesktopSession> self(this);
    const std::optional<Account> account = store().account();
    auto connecting = store().connect(std::move(backend));
    co_await std::move(connecting);
    if (self && !store().account())
        store().setAccount(account);
}

} // namespace pelmar

#include "moc_DesktopSession.cpp"
