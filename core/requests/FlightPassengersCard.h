#pragma once

#include "core/wire/JSON.h"

#include <QString>

#include <optional>

namespace pelmar {

struct Entry;

// The traveller-details card of a flight booking. For now it keeps the message it was read
// from and the entry it came in; its fields are read from there.
struct FlightPassengersCard {
    QString entryId;
    JSON message;

    // None when the message is not an object.
    static std::optional<FlightPassengersCard> fromJSON(const JSON& message, const Entry& entry);

    bool operator==(const FlightPassengersCard&) const = default;
};

size_t qHash(const FlightPassengersCard& card, size_t seed = 0);

} // namespace pelmar
