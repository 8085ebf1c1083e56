#pragma once

#include "core/gateway/SavedGatewayStore.h"

#include <QString>

#include <mutex>

namespace pelmar {

// The gateway record in the user's keychain. The first load reads the
// keychain; the record is then kept in memory (and replaced by every save),
// so the frequent loads of the gateway never touch the keychain again.
class KeychainSavedGateway : public SavedGatewayStore {
public:
    explicit KeychainSavedGateway(QString service, QString account = QStringLiteral("gateway"));

    QString service() const { return m_service; }
    QString account() const { return m_account; }

    std::optional<QByteArray> load() override;
    void save(std::optional<QByteArray> data) override;

private:
    const QString m_service;
    const QString m_account;
    std::mutex m_mutex;
    // Outer none: the keychain has not been read yet.
    std::optional<std::optional<QByteArray>> m_known;
};

} // namespace pelmar
