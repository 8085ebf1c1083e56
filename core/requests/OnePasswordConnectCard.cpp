#include "core/requests/OnePasswordConnectCard.h"

#include "core/agents/Entry.h"

#include <QHashFunctions>

namespace pelmar {

OnePasswordConnectCard OnePasswordConnectCard::fromJSON(const JSON& message, const Entry& entry)
{
    return OnePasswordConnectCard{entry.id, message};
}

size_t qHash(const OnePasswordConnectCard& card, size_t seed)
{
    return qHashMulti(seed, card.entryId, card.message);
}

} // namespace pelmar
