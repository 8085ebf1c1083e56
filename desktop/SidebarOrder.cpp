#include "desktop/SidebarOrder.h"

#include <algorithm>

namespace pelmar::SidebarOrder {

std::optional<QString> item(int n, const QStringList& ids)
{
    if (n < 1 || n > 9 || n > ids.size())
        return std::nullopt;
    return ids[n - 1];
}

std::optional<QString> neighbour(const std::optional<QString>& current, const QStringList& ids, int step)
{
    if (ids.isEmpty() || step == 0)
        return std::nullopt;
    const qsizetype i = current ? ids.indexOf(*current) : -1;
    if (i < 0)
        return step < 0 ? ids.last() : ids.first();
    const qsizetype target = std::clamp<qsizetype>(i + step, 0, ids.size() - 1);
    if (target == i)
        return std::nullopt;
    return ids[target];
}

} // namespace pelmar::SidebarOrder
