#include "core/requests/CredentialRequestCard.h"

#include "core/agents/Entry.h"

#include <QHashFunctions>

namespace pelmar {

std::optional<CredentialRequestCard> CredentialRequestCard::fromJSON(const JSON& message, const Entry& entry)
{
    if (!message.objectPtr())
        return std::nullopt;
    return CredentialRequestCard{entry.id, message};
}

size_t qHash(const CredentialRequestCard& card, size_t seed)
{
    return qHashMulti(seed, card.entryId, card.message);
}

} // namespace pelmar
