#pragma once

#include "core/wire/JSON.h"

#include <QString>

namespace pelmar {

// The snapshot stamp the service attaches to an agent record. Within one
// epoch a larger seq marks a later snapshot. Stamps never make two agents
// differ: any two compare equal and hashing one feeds nothing.
struct RosterStamp {
    QString epoch;
    double seq = 0;

    // Reads "snapshotEpoch" (any string) and "snapshotSeq" (any number).
    static RosterStamp fromJSON(const JSON& value);

    friend bool operator==(const RosterStamp&, const RosterStamp&) { return true; }
};

inline size_t qHash(const RosterStamp&, size_t seed = 0)
{
    return seed;
}

} // namespace pelmar
