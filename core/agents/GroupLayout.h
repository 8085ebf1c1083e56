#pragma once

#include <QList>

namespace pelmar {

// Where the round member pictures sit inside a group's square avatar: up to
// four slots, each a square (top-left corner and side) within the avatar.
namespace GroupLayout {

struct Slot {
    double x = 0;
    double y = 0;
    double size = 0;
    bool operator==(const Slot&) const = default;
};

// Slots in drawing order for `count` marks in an avatar of side `side`.
QList<Slot> slots(int count, double side);
// The transparent ring cleared around each slot after the first.
inline double gap(double side)
{
    return side * 2 / 36;
}

} // namespace GroupLayout

} // namespace pelmar
