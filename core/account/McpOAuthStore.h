#pragma once

#include "core/wire/JSON.h"

#include <QString>

#include <qcorotask.h>

namespace pelmar {

// What finishing a connector's sign-in needs of the app-state store: its
// problem banner, the gateway call through its backend, and the reload of
// the connected apps. The store provides it; calls come on its thread.
class McpOAuthStore {
public:
    virtual ~McpOAuthStore();

    // Shows `text` in the store's problem banner.
    virtual void setProblem(const QString& text) = 0;
    // Whether the store has a backend (it has none before it is connected).
    virtual bool hasBackend() const = 0;
    // Calls the gateway method `method` through the store's backend.
    virtual QCoro::Task<JSON> rpc(QString method, JSON params) = 0;
    // Reloads the connected apps of the desktop MCP servers.
    virtual QCoro::Task<> loadApps(bool force) = 0;
};

} // namespace pelmar
