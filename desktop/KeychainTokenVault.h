#pragma once

#include "core/account/TokenVault.h"
#include "core/base/SerialQueue.h"

#include <QString>

#include <memory>
#include <mutex>

namespace pelmar {

// The session's tokens in the user's keychain, as one record. The first load
// reads the keychain; from then on the tokens are kept in memory and every
// save changes them at once, while the keychain writes follow in order on a
// queue of their own, so no caller waits for the keychain to write. A record
// that cannot be read back counts as signed out.
class KeychainTokenVault : public TokenVault {
public:
    explicit KeychainTokenVault(QString service, QString account = QStringLiteral("session"));
    // Finishes the writes still queued.
    ~KeychainTokenVault() override;

    QString service() const { return m_service; }
    QString account() const { return m_account; }

    std::optional<SessionTokens> load() override;
    void save(std::optional<SessionTokens> tokens) override;

    // Whether a Secret Service runs, or can be started, on the session bus.
    static bool secretServiceAvailable();
    // The vault a signed-in session keeps its tokens in: the keychain where
    // a Secret Service answers, else one that keeps them in memory only
    // (never in a file), which says so.
    static std::shared_ptr<TokenVault> open(const QString& service);

private:
    const QString m_service;
    const QString m_account;
    std::mutex m_mutex;
    // Outer none: the keychain has not been read yet.
    std::optional<std::optional<SessionTokens>> m_known;
    SerialQueue m_writes; // last: it finishes its writes before the rest goes
};

} // namespace pelmar
