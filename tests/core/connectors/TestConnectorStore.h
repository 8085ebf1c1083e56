#pragma once

#include "core/base/Clock.h"
#include "core/connectors/ConnectorStore.h"
#include "support/EventLoop.h"
#include "support/FakeBackend.h"

#include <QStringList>

namespace pelmar::test {

// A store for the connect flow's operations: a scripted backend on virtual
// time, the problem text, the accounts and the catalogue in plain members.
class TestConnectorStore : public ConnectorStore {
public:
    explicit TestConnectorStore(VirtualTime& time)
        : fake(std::make_shared<FakeBackend>(&time)), m_time(time), m_backend(fake)
    {
    }

    std::shared_ptr<FakeBackend> fake;
    std::optional<QString> problem;
    QHash<QString, AppAccounts> accounts;
    QList<CatalogApp> apps;
    QHash<QString, ReturnedSignIn> waiting;
    QList<bool> appLoads;

    void dropBackend() { m_backend.reset(); }
    void useBackend(std::shared_ptr<AgentBackend> backend) { m_backend = std::move(backend); }

    std::shared_ptr<AgentBackend> backend() const override { return m_backend; }
    void setProblem(const QString& text) override { problem = text; }
    std::optional<AppAccounts> appAccounts(const QString& slug) const override
    {
        if (const auto found = accounts.constFind(slug); found != accounts.cend())
            return *found;
        return std::nullopt;
    }
    void setAppAccounts(const QString& slug, const AppAccounts& value) override { accounts.insert(slug, value); }
    QList<CatalogApp> catalog() const override { return apps; }
    QHash<QString, ReturnedSignIn>& returnedSignIns() override { return waiting; }
    Sleeper& sleeper() const override { return m_time; }
    QCoro::Task<> loadApps(bool force) override
    {
        appLoads.append(force);
        co_return;
    }

private:
    VirtualTime& m_time;
    std::shared_ptr<AgentBackend> m_backend;
};

// Runs time on until no sleeper waits and every posted event is handled, so
// no cancelled sleep or late answer outlives the test.
inline void settle(VirtualTime& time)
{
    for (int round = 0; round < 3; ++round) {
        while (time.advanceToNext()) {
        }
        drainEvents();
    }
}

} // namespace pelmar::test
