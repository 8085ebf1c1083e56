#include "core/requests/ProductsCard.h"

#include "core/agents/Entry.h"

#include <QHashFunctions>

namespace pelmar {

std::optional<ProductsCard> ProductsCard::fromJSON(const JSON& message, const Entry& entry)
{
    if (!message.objectPtr())
        return std::nullopt;
    return ProductsCard{entry.id, message};
}

size_t qHash(const ProductsCard& card, size_t seed)
{
    return qHashMulti(seed, card.entryId, card.message);
}

} // namespace pelmar
