#include "core/requests/PurchaseCard.h"

#include "core/agents/Entry.h"

#include <QHashFunctions>

namespace pelmar {

std::optional<PurchaseCard> PurchaseCard::fromJSON(const JSON& message, const Entry& entry)
{
    if (!message.objectPtr())
        return std::nullopt;
    return PurchaseCard{entry.id, message};
}

size_t qHash(const PurchaseCard& card, size_t seed)
{
    return qHashMulti(seed, card.entryId, card.message);
}

} // namespace pelmar
