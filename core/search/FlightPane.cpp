/*
 * Joins row id, colon and index without checking either value.
 */
#include "core/search/FlightPane.h"

namespace pelmar::FlightPane {

QString offerKey(const QString& rowId, qsizetype index)
{
    return rowId + u':' + QString::number(index);
}

} // namespace pelmar::FlightPane
