/*
 * Picks one of four arrangements by count, treating anything below one as one and above four as
 * four; with s 36, two slots have side 24, at (0, 0) and (12, 12).
 */
#include "core/agents/GroupLayout.h"

namespace pelmar::GroupLayout {

QList<Slot> slots(int count, double s)
{
    if (count <= 1)
        return {{0, 0, s}};
    if (count == 2)
        return {{0, 0, s * 2 / 3}, {s / 3, s / 3, s * 2 / 3}};
    const double d = s * 5 / 9;
    if (count == 3)
        return {{s * 2 / 9, 0, d}, {0, s * 4 / 9, d}, {s * 4 / 9, s * 4 / 9, d}};
    return {{0, 0, d}, {s * 4 / 9, 0, d}, {0, s * 4 / 9, d}, {s * 4 / 9, s * 4 / 9, d}};
}

} // namespace pelmar::GroupLayout
