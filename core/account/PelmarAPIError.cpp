/*
 * Builds the account-API failure: the text goes to the Error base, while status, service code and
 * headers stay in this class. signInFirst uses 401, so a call made without tokens looks like one
 * the service turned away.
 */
#include "core/account/PelmarAPIError.h"

#include "core/common/L10n.h"

namespace pelmar {

PelmarAPIError::PelmarAPIError(QString message, int status, std::optional<QString> code, HTTPHeaders headers)
    : Error(std::move(message)), m_status(status), m_code(std::move(code)), m_headers(std::move(headers))
{
}

PelmarAPIError PelmarAPIError::signInFirst()
{
    return PelmarAPIError(L10n::string("Sign in to Pelmar first."), 401);
}

PelmarAPIError::PelmarAPIError(const PelmarAPIError& other) = default;
PelmarAPIError::PelmarAPIError(PelmarAPIError&& other) noexcept = default;
PelmarAPIError& PelmarAPIError::operator=(const PelmarAPIError& other) = default;
PelmarAPIError& PelmarAPIError::operator=(PelmarAPIError&& other) noexcept = default;
PelmarAPIError::~PelmarAPIError() = default;

} // namespace pelmar
