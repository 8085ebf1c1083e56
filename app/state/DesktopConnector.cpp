#include "app/state/DesktopConnector.h"

#include "app/state/BrowserSignIn.h"
#include "core/account/LoopbackCatcher.h"
#include "core/account/LoopbackSignIn.h"
#include "core/account/PelmarConfig.h"
#include "core/base/Clock.h"
#include "core/base/Detach.h"
#include "core/connectors/AppReturnSignIn.h"
#include "core/connectors/ConnectorCalls.h"
#include "core/connectors/ConnectorStore.h"
#include "core/store/AppStore.h"

#include <QSet>

namespace pelmar {

// What one attempt's checks and its browser's ending share.
struct DesktopConnector::Sheet {
    bool open = true;
    // Checks still allowed once it has ended.
    int pollsLeft = 0;
    // It ended as a success.
    bool confirmed = false;
};

DesktopConnector::DesktopConnector(BrowserSignIns& browsers, const Clock& clock, Sleeper& sleeper, QObject* parent)
    : QObject(parent), m_browsers(browsers), m_clock(clock), m_sleeper(sleeper)
{
    m_makeBrowser = [this] { return m_browsers.make(); };
}

DesktopConnector::~DesktopConnector()
{
    ++m_current;
    if (m_catcher)
        m_catcher->stop();
    if (m_session)
        m_session->cancel();
}

void DesktopConnector::setAsking(std::optional<Ask> ask)
{
    const bool had = m_asking.has_value();
    m_asking = std::move(ask);
    if (had || m_asking)
        Q_EMIT askingChanged();
}

void DesktopConnector::setConnecting(std::optional<QString> id)
{
    if (m_connecting == id)
        return;
    m_connecting = std::move(id);
    Q_EMIT connectingChanged();
}

// --- Questions -------------------------------------------------------------------------------

void DesktopConnector::confirmAndConnect(const QString& id, AppStore& store, std::function<void(bool)> onRefused)
{
    QPointer<DesktopConnector> self(this);
    QPointer<AppStore> held(&store);
    Ask ask{ConnectConsent::build(store.catalogApp(id), id), nullptr};
    ask.go = [self, id, held, onRefused]() -> QCoro::Task<> {
        return self ? self->consentRoad(id, held, onRefused) : []() -> QCoro::Task<> { co_return; }();
    };
    setAsking(std::move(ask));
}

void DesktopConnector::askConsent(const QString& id, AppStore* store, std::function<QCoro::Task<>()> go,
                                   const QObject* asker)
{
    setAsking(Ask{ConnectConsent::build(store ? store->catalogApp(id) : std::nullopt, id), std::move(go), asker});
}

void DesktopConnector::confirm()
{
    if (!m_asking)
        return;
    Ask ask = std::move(*m_asking);
    setAsking(std::nullopt);
    if (ask.go)
        runDetached(ask.go());
}

void DesktopConnector::dismiss()
{
    setAsking(std::nullopt);
}

void DesktopConnector::dismissAskedBy(const QObject* asker)
{
    if (asker && m_asking && m_asking->asker == asker)
        setAsking(std::nullopt);
}

QCoro::Task<> DesktopConnector::consentRoad(QString id, QPointer<AppStore> store, std::function<void(bool)> onRefused)
{
    // One consent road at a time.
    if (m_connecting || !store)
        co_return;
    QPointer<DesktopConnector> self(this);
    setConnecting(id);
    if (onRefused)
        onRefused(false);
    auto asking = store->connectApp(id);
    const ConnectOutcome outcome = co_await std::move(asking);
    if (!self)
        co_return;
    switch (outcome.kind) {
    case ConnectOutcome::Kind::connected:
        setConnecting(std::nullopt);
        co_return;
    case ConnectOutcome::Kind::refused:
        setConnecting(std::nullopt);
        if (onRefused)
            onRefused(true);
        co_return;
    case ConnectOutcome::Kind::started:
        break;
    }
    const ConnectStart start = *outcome.start;
    Check check = [store, id]() -> QCoro::Task<bool> {
        return [](QPointer<AppStore> store, QString id) -> QCoro::Task<bool> {
            if (!store)
                co_return false;
            co_await store->loadApps(true);
            co_return store && store->isAppConnected(id);
        }(store, id);
    };
    auto signingIn = openSignIn(start.url, id, store.data(), std::move(check));
    const SignInEnd end = co_await std::move(signingIn);
    if (!self || !store || !Connecting::undoesAddedPlugin(end, start))
        co_return;
    // A cancelled sign-in takes back the plugin added for it.
    setConnecting(id);
    auto undoing = store->abandonConnect(start, id);
    co_await std::move(undoing);
    if (self && m_connecting == id)
        setConnecting(std::nullopt);
}

// --- Another account -------------------------------------------------------------------------

void DesktopConnector::connect(const QString& slug, const QString& name, AppStore& store)
{
    if (m_connecting)
        return;
    setConnecting(name);
    runDetached(addAccount(slug, name, &store));
}

QCoro::Task<> DesktopConnector::addAccount(QString slug, QString name, QPointer<AppStore> store)
{
    QPointer<DesktopConnector> self(this);
    if (!store)
        co_return;
    const std::shared_ptr<ConnectorStore> connectors = store->connectors();
    co_await ConnectorCalls::loadAppAccounts(connectors, slug);
    QSet<QString> known;
    if (store) {
        if (const std::optional<AppAccounts> accounts = store->appAccounts(slug)) {
            for (const AppAccount& account : accounts->accounts)
                known.insert(account.id);
        }
    }
    auto asking = ConnectorCalls::connectAnotherAccount(connectors, slug, name);
    const std::optional<QUrl> url = co_await std::move(asking);
    if (!self)
        co_return;
    if (!url || !store) {
        if (m_connecting == name)
            setConnecting(std::nullopt);
        co_return;
    }
    Check hasNewAccount = [store, connectors, slug, known]() -> QCoro::Task<bool> {
        return [](QPointer<AppStore> store, std::shared_ptr<ConnectorStore> connectors, QString slug,
                  QSet<QString> known) -> QCoro::Task<bool> {
            co_await ConnectorCalls::loadAppAccounts(connectors, slug);
            if (!store)
                co_return false;
            const std::optional<AppAccounts> accounts = store->appAccounts(slug);
            if (!accounts)
                co_return false;
            for (const AppAccount& account : accounts->accounts) {
                if (!known.contains(account.id))
                    co_return true;
            }
            co_return false;
        }(store, connectors, slug, known);
    };
    auto signingIn = openSignIn(*url, name, store.data(), std::move(hasNewAccount));
    co_await std::move(signingIn);
}

// --- One attempt -----------------------------------------------------------------------------

QCoro::Task<> DesktopConnector::pause()
{
    try {
        co_await m_sleeper.sleep(checkPause);
    } catch (...) {
    }
}

void DesktopConnector::endAttempt(quint64 attempt)
{
    if (attempt != m_current)
        return;
    if (m_catcher) {
        m_catcher->stop();
        m_catcher.reset();
    }
    setConnecting(std::nullopt);
    m_session.reset();
}

void DesktopConnector::sheetEnded(const std::optional<QUrl>& callback, Sheet& sheet)
{
    if (const std::optional<LoopbackSignIn::Answer> answer = AppReturnSignIn::readCallback(callback)) {
        sheet.pollsLeft = answer->error ? 2 : 10;
        sheet.confirmed = !answer->error;
    } else if (!callback || Connecting::didFail(callback)) {
        // Closed, or the page said it failed: a last few checks.
        sheet.pollsLeft = 2;
        sheet.confirmed = false;
    } else {
        sheet.pollsLeft = 10;
        sheet.confirmed = true;
    }
    sheet.open = false;
}

QCoro::Task<SignInEnd> DesktopConnector::openSignIn(QUrl url, QString id, AppStore* rawStore, Check check,
                                                    QPointer<QObject> owner)
{
    QPointer<DesktopConnector> self(this);
    QPointer<AppStore> store(rawStore);
    const bool owned = !owner.isNull();
    const QString scheme = PelmarConfig::urlScheme;

    if (m_session) {
        std::unique_ptr<BrowserSignIn> old = std::move(m_session);
        old->cancel();
    }
    if (m_catcher) {
        m_catcher->stop();
        m_catcher.reset();
    }
    const quint64 attempt = ++m_current;
    setConnecting(id);

    // Only an address the browser may be handed (https, or http to this
    // computer) is ever opened: it comes from the service.
    const std::optional<QUrl> address = Connecting::browserURL(ConnectStart{url, std::nullopt}, scheme);
    if (!address) {
        endAttempt(attempt);
        co_return SignInEnd::cancelled;
    }

    // The state an app return of this attempt carries, once the service is
    // told to send one.
    std::optional<QString> returnState;
    if (store) {
        if (const std::optional<QString> state = LoopbackSignIn::loopbackState(url)) {
            auto starting = LoopbackCatcher::start(*state, scheme + QStringLiteral("://connected"), m_sleeper);
            std::shared_ptr<LoopbackCatcher> catcher = co_await std::move(starting);
            if (!self) {
                if (catcher)
                    catcher->stop();
                co_return SignInEnd::replaced;
            }
            if (!catcher) {
                if (store)
                    store->setProblem(LoopbackSignIn::portBusyMessage(id));
                endAttempt(attempt);
                co_return SignInEnd::cancelled;
            }
            if (m_current != attempt) {
                catcher->stop();
                co_return SignInEnd::replaced;
            }
            m_catcher = catcher;
            runDetached(awaitLoopback(catcher, id, store));
        }
        if (const std::optional<QString> state = AppReturnSignIn::authorizeState(url); state && store) {
            auto telling = ConnectorCalls::finishAppSignIn(store->connectors(), *state, scheme, id, m_clock.now());
            co_await std::move(telling);
            if (!self)
                co_return SignInEnd::replaced;
            if (m_current != attempt)
                co_return SignInEnd::replaced;
            returnState = *state;
        }
    }

    auto sheet = std::make_shared<Sheet>();
    std::unique_ptr<BrowserSignIn> browser = m_makeBrowser();
    // Only this attempt's returns end it: another sign-in's app return, or
    // the billing portal's, goes where it belongs.
    browser->setAnswers(BrowserSignIn::connectorReturns(returnState));
    QPointer<AppStore> returnStore = store;
    const bool started = browser->start(*address, [self, sheet, returnStore](std::optional<QUrl> callback) {
        if (self && returnStore) {
            if (const std::optional<LoopbackSignIn::Answer> answer = AppReturnSignIn::readCallback(callback))
                runDetached([](QPointer<DesktopConnector> self, LoopbackSignIn::Answer answer,
                               QPointer<AppStore> store) -> QCoro::Task<> {
                    if (self)
                        co_await self->deliverAppReturn(answer, store.data());
                }(self, *answer, returnStore));
        }
        sheetEnded(callback, *sheet);
    });
    if (started)
        m_session = std::move(browser);
    else if (!m_catcher) {
        // Nothing opened and nothing listens: it may still finish elsewhere.
        endAttempt(attempt);
        co_return SignInEnd::unconfirmed;
    }

    int failed = 0;
    auto finishWith = [&](SignInEnd end) {
        if (end == SignInEnd::connected || end == SignInEnd::unconfirmed) {
            if (m_current == attempt && m_session)
                m_session->cancel();
        }
        endAttempt(attempt);
        return end;
    };
    auto waiting = pause();
    co_await std::move(waiting);
    while (true) {
        if (!self)
            co_return SignInEnd::replaced;
        if (m_current != attempt)
            co_return SignInEnd::replaced;
        if (owned && !owner) {
            // The window that asked is gone: nobody is left to tell.
            if (m_session)
                m_session->cancel();
            endAttempt(attempt);
            co_return SignInEnd::replaced;
        }
        auto checking = check();
        const bool connected = co_await std::move(checking);
        if (!self)
            co_return SignInEnd::replaced;
        if (m_current != attempt)
            co_return SignInEnd::replaced;
        if (connected)
            co_return finishWith(SignInEnd::connected);
        if (started && !sheet->open) {
            if (sheet->pollsLeft < 1)
                co_return finishWith(sheet->confirmed ? SignInEnd::unconfirmed : SignInEnd::cancelled);
            --sheet->pollsLeft;
        }
        if (++failed >= checkLimit)
            co_return finishWith(SignInEnd::unconfirmed);
        auto next = pause();
        co_await std::move(next);
    }
}

QCoro::Task<> DesktopConnector::awaitLoopback(std::shared_ptr<LoopbackCatcher> catcher, QString id,
                                              QPointer<AppStore> store)
{
    auto waiting = catcher->answer();
    const std::optional<LoopbackSignIn::Answer> answer = co_await std::move(waiting);
    if (!answer)
        co_return;
    catcher->stop();
    if (!store)
        co_return;
    co_await LoopbackSignIn::completeMcpOAuth(*answer, id, store->connectors());
}

QCoro::Task<bool> DesktopConnector::deliverAppReturn(LoopbackSignIn::Answer callback, AppStore* rawStore)
{
    QPointer<AppStore> store(rawStore);
    if (!store)
        co_return false;
    auto completing = ConnectorCalls::completeAppSignIn(store->connectors(), std::move(callback), m_clock.now());
    co_return co_await std::move(completing);
}

} // namespace pelmar

#include "moc_DesktopConnector.cpp"
