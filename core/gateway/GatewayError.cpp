#include "core/gateway/GatewayError.h"

#include "core/common/L10n.h"

namespace pelmar {

GatewayError::GatewayError(QString message, bool refused, std::optional<int> status, std::optional<QString> method)
    : Error(std::move(message)), m_refused(refused), m_status(status), m_method(std::move(method))
{
}

GatewayError GatewayError::asleep()
{
    GatewayError error(L10n::string("Pelmar's computer is asleep."), false);
    error.m_resting = true;
    return error;
}

bool GatewayError::isAsleep(const std::exception_ptr& error)
{
    if (!error)
        return false;
    try {
        std::rethrow_exception(error);
    } catch (const GatewayError& gatewayError) {
        return gatewayError.resting();
    } catch (...) {
        return false;
    }
}

GatewayError::GatewayError(const GatewayError& other) = default;
GatewayError::GatewayError(GatewayError&& other) noexcept = default;
GatewayError& GatewayError::operator=(const GatewayError& other) = default;
GatewayError& GatewayError::operator=(GatewayError&& other) noexcept = default;
GatewayError::~GatewayError() = default;

} // namespace pelmar
