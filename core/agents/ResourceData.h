#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace pelmar {

// The bytes of a core resource (a path under the core's compiled-in
// resources, such as "Faces/faces.json"), or none when it is missing or
// unreadable. Catalogues read through this one place.
std::optional<QByteArray> coreResourceData(const QString& path);

} // namespace pelmar
