#pragma once

#include "core/account/SessionTokens.h"

#include <optional>

namespace pelmar {

// Where a session's tokens are kept. Both calls are synchronous and may be
// made from any thread.
class TokenVault {
public:
    virtual ~TokenVault();

    virtual std::optional<SessionTokens> load() = 0;
    // Stores `tokens`; none clears the vault.
    virtual void save(std::optional<SessionTokens> tokens) = 0;
    // True when the session is kept only while the application runs, so a
    // sign-in will not be remembered (the user is told so).
    virtual bool isMemoryOnly() const { return false; }
};

} // namespace pelmar
