#pragma once

#include "core/base/Error.h"

#include <exception>
#include <optional>

namespace pelmar {

// The failure of a gateway call. `refused`: the gateway answered and turned
// the call down (a status below 500). `resting`: the call was not made
// because the computer is resting and the call may not wake it.
class GatewayError : public Error {
public:
    GatewayError(QString message, bool refused, std::optional<int> status = std::nullopt,
                 std::optional<QString> method = std::nullopt);
    // Defined in GatewayError.cpp, not inline: each file that copies or destroys
    // one would otherwise compile all of it again (build size).
    GatewayError(const GatewayError& other);
    GatewayError(GatewayError&& other) noexcept;
    GatewayError& operator=(const GatewayError& other);
    GatewayError& operator=(GatewayError&& other) noexcept;
    ~GatewayError() override;

    QString message() const { return m_message; }
    bool refused() const { return m_refused; }
    std::optional<int> status() const { return m_status; }
    const std::optional<QString>& method() const { return m_method; }
    bool resting() const { return m_resting; }

    // "Pelmar's computer is asleep."
    static GatewayError asleep();
    static bool isAsleep(const std::exception_ptr& error);

private:
    bool m_refused;
    std::optional<int> m_status;
    std::optional<QString> m_method;
    bool m_resting = false;
};

} // namespace pelmar
