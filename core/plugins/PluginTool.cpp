/*
 * Reads a tool from JSON and words how many tools are enabled.
 */
#include "core/plugins/PluginTool.h"

#include "core/common/L10n.h"
#include "core/wire/JSONRead.h"

namespace pelmar {

std::optional<PluginTool> PluginTool::decode(const JSON& value)
{
    using namespace JSONRead;
    if (!value.objectPtr())
        return std::nullopt;
    std::optional<QString> name = text(value, u"name");
    if (!name)
        return std::nullopt;
    // The values are matched to the struct's members by position, so their order must follow the
    // declaration.
    return PluginTool{*name, text(value, u"title"), stringOr(value, u"description"), flag(value, u"isDisabled")};
}

QString PluginTool::summaryText(qint64 enabled, qint64 total, qint64 fallback)
{
    // With no tools to count, a fallback of 7 gives "7" instead of "0 of 0 enabled".
    if (total == 0)
        return QString::number(fallback);
    return L10n::string("%1 of %2 enabled").arg(QString::number(enabled), QString::number(total));
}

} // namespace pelmar
