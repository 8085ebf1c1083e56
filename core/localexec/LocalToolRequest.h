#pragma once

#include "core/wire/JSON.h"

#include <QString>

#include <optional>

namespace pelmar {

// A local action described for the permission check: what it does, on
// what, the shared resource it creates or attaches to, and whether it may
// outlive its request.
struct LocalToolRequest {
    QString action;
    QString target;
    std::optional<QString> resourcePath;
    std::optional<QString> attachToResourcePath;
    bool outlivesScope = false;

    bool operator==(const LocalToolRequest&) const = default;

    // The description of a server message; none for a kind that describes
    // no local action.
    static std::optional<LocalToolRequest> fromServerMessage(const QString& kind, const JSON& arguments,
                                                             const QString& terminalsFolder);
};

} // namespace pelmar
