#pragma once

#include <QtGlobal>

#include <functional>

class QKeyEvent;

namespace pelmar {

// The keys that move a list's keyboard row: Up and Down to the previous
// and next row the keyboard stops at, Home and End to the first and last.
namespace ListKeys {

enum class Move : quint8 { none, previous, next, first, last };

// The move a key asks for: Up, Down, Home or End with no modifier held
// (the keypad's aside); none for any other.
Move of(const QKeyEvent& event);

// Where a move goes from `current` (-1: no row yet) among `count` rows,
// stopping only at those `stops` takes (every row when it is empty): the
// previous or next stop, the first or the last; from no row, Up and Down
// go to the first stop. `current` when there is none that way, -1 when
// there is none at all.
qsizetype target(Move move, qsizetype current, qsizetype count, const std::function<bool(qsizetype)>& stops = {});

} // namespace ListKeys

} // namespace pelmar
