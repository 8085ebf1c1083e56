#include "core/agents/ResourceData.h"

#include <QFile>

namespace pelmar {

std::optional<QByteArray> coreResourceData(const QString& path)
{
    QFile file(QStringLiteral(":/core/") + path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return data;
}

} // namespace pelmar
