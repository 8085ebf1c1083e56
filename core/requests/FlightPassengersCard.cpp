#include "core/requests/FlightPassengersCard.h"

#include "core/agents/Entry.h"

#include <QHashFunctions>

namespace pelmar {

std::optional<FlightPassengersCard> FlightPassengersCard::fromJSON(const JSON& message, const Entry& entry)
{
    if (!message.objectPtr())
        return std::nullopt;
    return FlightPassengersCard{entry.id, message};
}

size_t qHash(const FlightPassengersCard& card, size_t seed)
{
    return qHashMulti(seed, card.entryId, card.message);
}

} // namespace pelmar
