#pragma once

#include <QStringList>

#include <memory>

#include <qcorotask.h>

namespace pelmar {

class AgentBackend;
class FirstRunState;

// What the first run needs of the app state store. The store outlives every
// first-run operation it is handed to. Main thread only.
class FirstRunStore {
public:
    // The current backend; none before sign-in and after sign-out. Two
    // backends are the same only when they are the same object.
    virtual std::shared_ptr<AgentBackend> backend() const = 0;
    // The ids of the roster's agents.
    virtual QStringList agentIds() const = 0;
    // Whether the roster shown is the service's copy because the computer
    // has not been reached yet.
    virtual bool readsServerCopy() const = 0;
    // Reads the service's copy of the agent list into the roster while the
    // computer has not been reached; never throws.
    virtual QCoro::Task<> listAgents() = 0;
    // Reads the roster again; a failure is the store's own business.
    virtual QCoro::Task<> refreshRoster() = 0;
    // Renames the signed-in account; nothing without one.
    virtual void setAccountName(const QString& name) = 0;
    virtual FirstRunState& firstRun() = 0;

protected:
    ~FirstRunStore() = default;
};

} // namespace pelmar
