#pragma once

#include "core/base/SharedTask.h"
#include "core/gateway/SavedGatewayStore.h"

#include <QString>

#include <memory>
#include <mutex>

namespace pelmar {

// The gateway record in the user's keychain. The first load reads the
// keychain in the background; once read, the record is kept in memory (and
// replaced by every save), so the frequent loads of the gateway never touch
// the keychain again. A read that fails is not remembered: the next load
// asks the keychain again. Saves go to the keychain behind the caller, in
// order. Safe to use from any thread.
class KeychainSavedGateway : public SavedGatewayStore {
public:
    explicit KeychainSavedGateway(QString service, QString account = QStringLiteral("gateway"));

    QString service() const { return m_service; }
    QString account() const { return m_account; }

    QCoro::Task<std::optional<QByteArray>> load() override;
    void save(std::optional<QByteArray> data) override;

private:
    struct State {
        std::mutex mutex;
        bool known = false; // the record has been read or saved
        std::optional<QByteArray> record;
        quint64 saves = 0;
        std::optional<SharedTask<std::optional<QByteArray>>> reading; // the read in flight
    };

    // Reads the keychain; `saves` is the count of saves when it began.
    static QCoro::Task<std::optional<QByteArray>> read(std::shared_ptr<State> state, quint64 saves, QString service,
                                                       QString account);

    const QString m_service;
    const QString m_account;
    const std::shared_ptr<State> m_state = std::make_shared<State>();
};

} // namespace pelmar
