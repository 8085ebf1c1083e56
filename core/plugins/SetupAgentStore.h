#pragma once

#include <memory>

#include <qcorotask.h>

namespace pelmar {

class AgentBackend;

// What starting the plugin setup agent needs of the app state store.
class SetupAgentStore {
public:
    // The current backend; none before sign-in and after sign-out.
    virtual std::shared_ptr<AgentBackend> backend() const = 0;
    // Reads the roster again so an agent created just before is in it; a
    // failure is the store's own business and does not reach the caller.
    virtual QCoro::Task<> refreshRoster() = 0;

protected:
    ~SetupAgentStore() = default;
};

} // namespace pelmar
