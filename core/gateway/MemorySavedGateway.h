#pragma once

#include "core/base/LockedBox.h"
#include "core/gateway/SavedGatewayStore.h"

namespace pelmar {

// A gateway record kept in memory only, for use without a keychain. Safe to
// use from any thread.
class MemorySavedGateway : public SavedGatewayStore {
public:
    explicit MemorySavedGateway(std::optional<QByteArray> first = std::nullopt) : m_data(std::move(first)) {}

    std::optional<QByteArray> load() override { return m_data.get(); }
    void save(std::optional<QByteArray> data) override { m_data.set(std::move(data)); }

private:
    LockedBox<std::optional<QByteArray>> m_data;
};

} // namespace pelmar
