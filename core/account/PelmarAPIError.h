#pragma once

#include "core/base/Error.h"
#include "core/wire/HTTPHeaders.h"

#include <optional>

namespace pelmar {

// The failure of an account-API call. `message` is also the description a
// person sees; `headers` carries the failed answer's header fields where the
// caller needs them (the gateway reads its failure hint and retry time).
class PelmarAPIError : public Error {
public:
    PelmarAPIError(QString message, int status, std::optional<QString> code = std::nullopt,
                   HTTPHeaders headers = {});
    // Defined in PelmarAPIError.cpp, not inline: each file that copies or destroys
    // one would otherwise compile all of it again (build size).
    PelmarAPIError(const PelmarAPIError& other);
    PelmarAPIError(PelmarAPIError&& other) noexcept;
    PelmarAPIError& operator=(const PelmarAPIError& other);
    PelmarAPIError& operator=(PelmarAPIError&& other) noexcept;
    ~PelmarAPIError() override;

    QString message() const { return m_message; }
    int status() const { return m_status; }
    const std::optional<QString>& code() const { return m_code; }
    const HTTPHeaders& headers() const { return m_headers; }

    // "Sign in to Pelmar first." (401): there are no session tokens to send.
    static PelmarAPIError signInFirst();

    // The first header whose name equals `name` ignoring case.
    std::optional<QString> header(QStringView name) const { return headerValue(m_headers, name); }

private:
    int m_status;
    std::optional<QString> m_code;
    HTTPHeaders m_headers;
};

} // namespace pelmar
