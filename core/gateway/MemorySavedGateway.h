#pragma once

#include "core/base/LockedBox.h"
#include "core/gateway/SavedGatewayStore.h"

namespace pelmar {

// A gateway record kept in memory only, for use without a keychain. Safe to
// use from any thread.
class MemorySavedGateway : public SavedGatewayStore {
public:
    MemorySavedGateway() = default;
    explicit MemorySavedGateway(std::optional<QByteArray> first) : m_data(std::move(first)) {}

    QCoro::Task<std::optional<QByteArray>> load() override { co_return m_data.get(); }
    void save(std::optional<QByteArray> data) override { m_data.set(std::move(data)); }

    // The record, without waiting.
    std::optional<QByteArray> record() const { return m_data.get(); }

private:
    LockedBox<std::optional<QByteArray>> m_data;
};

} // namespace pelmar
