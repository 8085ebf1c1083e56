#pragma once

#include <QMap>
#include <QString>

#include <optional>

namespace pelmar {

// Header fields as name → value. Names are kept as given; lookups that must
// ignore case go through `headerValue`.
using HTTPHeaders = QMap<QString, QString>;

// The value of the first field whose name equals `name` ignoring case.
inline std::optional<QString> headerValue(const HTTPHeaders& headers, QStringView name)
{
    for (auto it = headers.cbegin(); it != headers.cend(); ++it) {
        if (it.key().compare(name, Qt::CaseInsensitive) == 0)
            return it.value();
    }
    return std::nullopt;
}

} // namespace pelmar
