#pragma once

#include "core/wire/JSON.h"

#include <QString>

#include <memory>
#include <optional>

#include <qcorotask.h>

namespace pelmar {

class AgentBackend;

// What the local tool permission and the ask dock need of the application
// store; the store implements it.
class LocalPermissionStore {
public:
    // The current backend; none while signed out.
    virtual std::shared_ptr<AgentBackend> backend() const = 0;
    // Writes one host setting and confirms it by reading the settings back
    // (a few tries); false when it did not stick. Never throws.
    virtual QCoro::Task<bool> setHostSetting(QString key, JSON value) = 0;
    // The team-admin settings from the dashboard service; none without a
    // backend or when the call fails (a service without the dashboard
    // included). Never throws.
    virtual QCoro::Task<std::optional<JSON>> getTeamAdminSettings() = 0;

protected:
    ~LocalPermissionStore() = default;
};

} // namespace pelmar
