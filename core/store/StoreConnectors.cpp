#include "core/store/StoreConnectors.h"

#include "core/store/AppStorePrivate.h"

namespace pelmar {

StoreConnectors::StoreConnectors(AppStore& store) : m_store(&store), m_sleeper(store.d->sleeper) {}

std::shared_ptr<AgentBackend> StoreConnectors::backend() const
{
    return m_store ? m_store->backend() : nullptr;
}

void StoreConnectors::setProblem(const QString& text)
{
    if (m_store)
        m_store->setProblem(text);
}

QCoro::Task<> StoreConnectors::loadApps(bool force)
{
    const QPointer<AppStore> store = m_store;
    if (!store)
        co_return;
    auto load = store->loadApps(force);
    co_await std::move(load);
}

std::optional<AppAccounts> StoreConnectors::appAccounts(const QString& slug) const
{
    return m_store ? m_store->appAccounts(slug) : std::nullopt;
}

void StoreConnectors::setAppAccounts(const QString& slug, const AppAccounts& accounts)
{
    if (!m_store)
        return;
    AppStorePrivate& d = *m_store->d;
    if (const auto held = d.appAccounts.constFind(slug); held != d.appAccounts.cend() && *held == accounts)
        return;
    d.appAccounts.insert(slug, accounts);
    d.touch(StoreChange::Apps);
}

QList<CatalogApp> StoreConnectors::catalog() const
{
    return m_store ? m_store->catalog() : QList<CatalogApp>();
}

QHash<QString, ReturnedSignIn>& StoreConnectors::returnedSignIns()
{
    // Without the store nothing waits for a return link any more.
    if (!m_store) {
        m_orphaned.clear();
        return m_orphaned;
    }
    return m_store->d->returnedSignIns;
}

Sleeper& StoreConnectors::sleeper() const
{
    return *m_sleeper;
}

// --- The store's side --------------------------------------------------------------------

std::shared_ptr<ConnectorStore> AppStore::connectors()
{
    if (!d->connectors)
        d->connectors = std::make_shared<StoreConnectors>(*this);
    return d->connectors;
}

std::optional<AppAccounts> AppStore::appAccounts(const QString& slug) const
{
    if (const auto held = d->appAccounts.constFind(slug); held != d->appAccounts.cend())
        return *held;
    return std::nullopt;
}

void AppStorePrivate::resetConnectors()
{
    appAccounts.clear();
    returnedSignIns.clear();
}

} // namespace pelmar
