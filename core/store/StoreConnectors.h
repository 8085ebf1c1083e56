#pragma once

#include "core/connectors/ConnectorStore.h"

#include <QPointer>

namespace pelmar {

class AppStore;

// The store as the connect flow's operations see it. Those operations keep
// it behind a shared pointer past the store's life, so it holds the store
// weakly: once the store is gone it has no backend, ignores writes and
// keeps sign-ins only in its own throwaway map.
class StoreConnectors final : public ConnectorStore {
public:
    explicit StoreConnectors(AppStore& store);

    std::shared_ptr<AgentBackend> backend() const override;
    void setProblem(const QString& text) override;
    QCoro::Task<> loadApps(bool force) override;

    std::optional<AppAccounts> appAccounts(const QString& slug) const override;
    void setAppAccounts(const QString& slug, const AppAccounts& accounts) override;
    QList<CatalogApp> catalog() const override;
    QHash<QString, ReturnedSignIn>& returnedSignIns() override;
    Sleeper& sleeper() const override;

private:
    QPointer<AppStore> m_store;
    // The store's sleeper outlives the store (the system's, or a test's
    // virtual time), so it is kept for calls that come after.
    Sleeper* m_sleeper;
    QHash<QString, ReturnedSignIn> m_orphaned;
};

} // namespace pelmar
