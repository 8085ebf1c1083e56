#include "app/signin/DesktopSession.h"

#include "app/shell/DemoSession.h"
#include "core/base/Detach.h"
#include "core/store/AppStore.h"

#include <QPointer>

namespace pelmar {

DesktopSession::DesktopSession(Setup setup, QObject* parent) : QObject(parent), m_setup(setup)
{
    if (setup.demo) {
        DemoSession::Setup demo;
        demo.drafts = setup.settings;
        demo.clock = setup.clock;
        demo.sleeper = setup.sleeper;
        m_demo = std::make_unique<DemoSession>(demo);
    } else {
        m_store = std::make_unique<AppStore>(AppStore::Setup{setup.settings, setup.clock, setup.sleeper});
    }
}

DesktopSession::~DesktopSession() = default;

AppStore& DesktopSession::store() const
{
    return m_demo ? m_demo->store() : *m_store;
}

void DesktopSession::setPhase(Phase phase, std::optional<QString> message)
{
    if (m_phase == phase && m_message == message)
        return;
    m_phase = phase;
    m_message = std::move(message);
    Q_EMIT phaseChanged();
}

QCoro::Task<> DesktopSession::start()
{
    if (m_started || m_phase != Phase::starting)
        co_return;
    m_started = true;
    if (!m_demo) {
        // Nothing to restore without a saved sign-in.
        setPhase(Phase::signedOut);
        co_return;
    }
    QPointer<DesktopSession> self(this);
    setPhase(Phase::settingUp);
    auto starting = m_demo->start();
    co_await std::move(starting);
    if (!self)
        co_return;
    setPhase(Phase::signedIn);
}

void DesktopSession::signIn(bool)
{
}

void DesktopSession::cancelSignIn()
{
    m_loginURL.reset();
    setPhase(Phase::signedOut);
}

void DesktopSession::reload()
{
    if (m_phase != Phase::signedIn)
        return;
    AppStore& shown = store();
    const auto backend = shown.backend();
    if (!backend)
        return;
    runDetached(shown.connect(backend));
}

} // namespace pelmar
