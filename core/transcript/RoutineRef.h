#pragma once

#include <QHashFunctions>
#include <QString>

namespace pelmar {

// A routine named in a routines row.
struct RoutineRef {
    QString id;
    QString name;

    bool operator==(const RoutineRef&) const = default;
};

inline size_t qHash(const RoutineRef& routine, size_t seed = 0)
{
    return qHashMulti(seed, routine.id, routine.name);
}

} // namespace pelmar
