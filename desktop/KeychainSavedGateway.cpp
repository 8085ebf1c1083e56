#include "desktop/KeychainSavedGateway.h"

#include "desktop/Keychain.h"

namespace pelmar {

KeychainSavedGateway::KeychainSavedGateway(QString service, QString account)
    : m_service(std::move(service)), m_account(std::move(account))
{
}

std::optional<QByteArray> KeychainSavedGateway::load()
{
    std::lock_guard lock(m_mutex);
    if (!m_known)
        m_known = keychainRead(m_service, m_account);
    return *m_known;
}

void KeychainSavedGateway::save(std::optional<QByteArray> data)
{
    std::lock_guard lock(m_mutex);
    keychainWrite(data, m_service, m_account);
    m_known = std::move(data);
}

} // namespace pelmar
