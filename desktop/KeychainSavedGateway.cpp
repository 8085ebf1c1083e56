#include "desktop/KeychainSavedGateway.h"

#include "desktop/Keychain.h"

namespace pelmar {

KeychainSavedGateway::KeychainSavedGateway(QString service, QString account)
    : m_service(std::move(service)), m_account(std::move(account))
{
}

QCoro::Task<std::optional<QByteArray>> KeychainSavedGateway::load()
{
    const std::shared_ptr<State> state = m_state;
    std::optional<SharedTask<std::optional<QByteArray>>> reading;
    quint64 saves = 0;
    {
        std::lock_guard lock(state->mutex);
        if (state->known) {
            std::optional<QByteArray> record = state->record;
            co_return record;
        }
        reading = state->reading;
        saves = state->saves;
    }
    if (!reading) {
        // Started outside the lock: the read takes it when it ends, which
        // may be at once.
        reading = SharedTask<std::optional<QByteArray>>(read(state, saves, m_service, m_account));
        std::lock_guard lock(state->mutex);
        if (!reading->isFinished() && !state->reading)
            state->reading = reading;
    }
    SharedTask<std::optional<QByteArray>> task = *reading;
    co_return co_await task;
}

QCoro::Task<std::optional<QByteArray>> KeychainSavedGateway::read(std::shared_ptr<State> state, quint64 saves,
                                                                  QString service, QString account)
{
    std::exception_ptr failure;
    std::optional<QByteArray> found;
    try {
        found = co_await keychainFind(service, account);
    } catch (...) {
        failure = std::current_exception();
    }
    std::lock_guard lock(state->mutex);
    state->reading.reset();
    // A save made while the keychain was read is newer than what it found.
    if (state->saves != saves) {
        std::optional<QByteArray> record = state->record;
        co_return record;
    }
    if (failure)
        std::rethrow_exception(failure);
    state->known = true;
    state->record = found;
    co_return found;
}

void KeychainSavedGateway::save(std::optional<QByteArray> data)
{
    std::lock_guard lock(m_state->mutex);
    m_state->known = true;
    m_state->record = data;
    ++m_state->saves;
    // Queued behind every earlier keychain request, so the writes land in
    // the order of the saves.
    keychainStore(data, m_service, m_account);
}

} // namespace pelmar
