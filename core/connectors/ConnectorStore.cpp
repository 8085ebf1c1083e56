#include "core/connectors/ConnectorStore.h"

#include "core/backend/AgentBackend.h"
#include "core/base/Clock.h"
#include "core/common/L10n.h"

namespace pelmar {

ConnectorStore::~ConnectorStore() = default;

Sleeper& ConnectorStore::sleeper() const
{
    return Sleeper::system();
}

bool ConnectorStore::hasBackend() const
{
    return backend() != nullptr;
}

QCoro::Task<JSON> ConnectorStore::rpc(QString method, JSON params)
{
    const std::shared_ptr<AgentBackend> current = backend();
    if (!current)
        throw Error(L10n::string("Sign in to Pelmar first."));
    auto call = current->rpc(std::move(method), std::move(params));
    co_return co_await std::move(call);
}

} // namespace pelmar
