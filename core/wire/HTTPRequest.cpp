#include "core/wire/HTTPRequest.h"

namespace pelmar {

void HTTPRequest::setHeader(const QString& name, const QString& value)
{
    for (auto& field : m_headers) {
        if (field.first.compare(name, Qt::CaseInsensitive) == 0) {
            field = {name, value};
            return;
        }
    }
    m_headers.append({name, value});
}

std::optional<QString> HTTPRequest::header(QStringView name) const
{
    for (const auto& field : m_headers) {
        if (field.first.compare(name, Qt::CaseInsensitive) == 0)
            return field.second;
    }
    return std::nullopt;
}

HTTPRequest jsonPostRequest(const QUrl& url, const JSON& body, const HTTPHeaders& headers)
{
    HTTPRequest request(url, QByteArrayLiteral("POST"), 60);
    request.body = body.encodedData();
    request.setHeader(QStringLiteral("content-type"), QStringLiteral("application/json"));
    request.setHeader(QStringLiteral("accept"), QStringLiteral("application/json"));
    for (auto it = headers.cbegin(); it != headers.cend(); ++it)
        request.setHeader(it.key(), it.value());
    return request;
}

} // namespace pelmar
