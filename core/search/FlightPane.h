#pragma once

#include <QString>

namespace pelmar {

// What the side pane's flight page and the flight offers card share.
namespace FlightPane {

// The key of one offer of a transcript row: the row id, ":" and the
// offer's index ("r7:2" for the third offer of row r7).
QString offerKey(const QString& rowId, qsizetype index);

} // namespace FlightPane

} // namespace pelmar
