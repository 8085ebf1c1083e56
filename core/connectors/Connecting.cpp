#include "core/connectors/Connecting.h"

#include "core/common/L10n.h"

namespace pelmar::Connecting {

QString failureText(const QString& name, const std::optional<QString>& reason)
{
    if (reason && !reason->isEmpty())
        return L10n::string("%1 didn't connect: %2").arg(name, *reason);
    return L10n::string("%1 didn't connect. Try again.").arg(name);
}

} // namespace pelmar::Connecting
