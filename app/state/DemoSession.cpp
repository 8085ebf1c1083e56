#include "app/state/private/DemoSession.h"

#include "core/account/Account.h"
#include "core/backend/AgentBackend.h"
#include "core/demo/DemoFactory.h"
#include "core/store/AppStore.h"
#include "core/voice/DemoCall.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSettings>

namespace pelmar {

DemoSession::DemoSession(Setup setup, QObject* parent) : QObject(parent)
{
    QSettings* drafts = setup.drafts;
    if (!drafts) {
        // A file of its own: the demo's drafts never mix with an account's.
        m_ownDrafts = std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                                  QCoreApplication::organizationName(),
                                                  QCoreApplication::applicationName() + QStringLiteral(" Demo"));
        drafts = m_ownDrafts.get();
    }
    // Calls in the demo play a scripted conversation, on the session's time.
    Clock* clock = setup.clock;
    Sleeper* sleeper = setup.sleeper;
    m_backend = makeDemoBackend([clock, sleeper] { return DemoCall::create(1.0, clock, sleeper); }, clock, sleeper);
    m_store = std::make_unique<AppStore>(AppStore::Setup{drafts, setup.clock, setup.sleeper});
}

DemoSession::~DemoSession()
{
    // The store goes first: it lets go of the backend's stream.
    m_store.reset();
}

QCoro::Task<> DemoSession::start()
{
    QPointer<DemoSession> self(this);
    const std::shared_ptr<AgentBackend> backend = m_backend;
    std::optional<Account> account;
    try {
        auto read = backend->callAPI(QStringLiteral("user/profile"), std::nullopt, std::nullopt);
        account = Account::decode(co_await std::move(read));
    } catch (...) {
    }
    if (!self)
        co_return;
    m_store->setAccount(account);
    auto connecting = m_store->connect(backend);
    co_await std::move(connecting);
}

} // namespace pelmar

#include "private/moc_DemoSession.cpp"
