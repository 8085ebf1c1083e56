#pragma once

#include "core/account/TokenVault.h"
#include "core/base/LockedBox.h"

namespace pelmar {

// A vault that keeps the session in memory for as long as it lives: the
// vault of tests, and the session's vault where no keychain can be reached.
class MemoryVault : public TokenVault {
public:
    MemoryVault() = default;
    explicit MemoryVault(std::optional<SessionTokens> tokens) : m_tokens(std::move(tokens)) {}

    std::optional<SessionTokens> load() override { return m_tokens.get(); }
    void save(std::optional<SessionTokens> tokens) override { m_tokens.set(std::move(tokens)); }
    bool isMemoryOnly() const override { return true; }

private:
    LockedBox<std::optional<SessionTokens>> m_tokens;
};

} // namespace pelmar
