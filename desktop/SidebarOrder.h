#pragma once

#include <QStringList>

#include <optional>

namespace pelmar {

// Choosing a chat by its number and stepping to a neighbouring chat, over
// the sidebar's visible order.
namespace SidebarOrder {

// The id at place n (1 to 9) when the list has that many.
std::optional<QString> item(int n, const QStringList& ids);
// The id `step` places from the current one, held at the ends; nothing when
// already at that end. Without a current id: the last for a step up, the
// first for a step down.
std::optional<QString> neighbour(const std::optional<QString>& current, const QStringList& ids, int step);

} // namespace SidebarOrder

} // namespace pelmar
