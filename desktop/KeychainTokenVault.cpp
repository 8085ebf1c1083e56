/*
 * Keeps the session's tokens in memory behind a mutex, with the keychain as their lasting copy.
 * The first load fills the memory with a blocking read; a save replaces it and leaves the write to
 * a serial queue. Opening a vault first asks the session bus whether a keychain can be reached at
 * all.
 */
#include "desktop/KeychainTokenVault.h"

#include "core/account/MemoryVault.h"
#include "desktop/Keychain.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>

namespace pelmar {

namespace {

const QString secretService = QStringLiteral("org.freedesktop.secrets");

// None for a missing record, for bytes that don't parse as JSON and for JSON that holds no tokens
// alike.
std::optional<SessionTokens> decode(const std::optional<QByteArray>& record)
{
    const std::optional<JSON> json = record ? JSON::tryParse(*record) : std::nullopt;
    return json ? SessionTokens::fromJSON(*json) : std::nullopt;
}

} // namespace

KeychainTokenVault::KeychainTokenVault(QString service, QString account)
    : m_service(std::move(service)), m_account(std::move(account)),
      m_writes(QStringLiteral("pelmar.keychain.session"))
{
}

KeychainTokenVault::~KeychainTokenVault() = default;

std::optional<SessionTokens> KeychainTokenVault::load()
{
    std::lock_guard lock(m_mutex);
    // Read with the mutex held, so two first loads make one keychain read and a save waits for it.
    // A none is kept too: the outer optional is then set, and later loads don't ask again.
    if (!m_known)
        m_known = decode(keychainRead(m_service, m_account));
    return *m_known;
}

void KeychainTokenVault::save(std::optional<SessionTokens> tokens)
{
    // Encoded before the tokens are moved into `m_known` below.
    std::optional<QByteArray> record;
    if (tokens)
        record = tokens->toJSON().encodedData();
    std::lock_guard lock(m_mutex);
    m_known = std::move(tokens);
    // Posted under the lock, so the keychain sees the saves in their order.
    m_writes.post([record = std::move(record), service = m_service, account = m_account] {
        keychainWrite(record, service, account);
    });
}

bool KeychainTokenVault::secretServiceAvailable()
{
    const QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    if (!bus)
        return false;
    // A service not running yet counts when the bus can start it on demand.
    return bus->isServiceRegistered(secretService) || bus->activatableServiceNames().value().contains(secretService);
}

std::shared_ptr<TokenVault> KeychainTokenVault::open(const QString& service)
{
    if (secretServiceAvailable())
        return std::make_shared<KeychainTokenVault>(service);
    return std::make_shared<MemoryVault>();
}

} // namespace pelmar
