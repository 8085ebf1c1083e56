#include "core/account/PelmarAPIError.h"

namespace pelmar {

PelmarAPIError::PelmarAPIError(QString message, int status, std::optional<QString> code, HTTPHeaders headers)
    : Error(std::move(message)), m_status(status), m_code(std::move(code)), m_headers(std::move(headers))
{
}

} // namespace pelmar
