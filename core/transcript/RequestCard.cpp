/*
 * Hashes a request card by the kind it holds and a few of that kind's fields, so cards that
 * compare equal hash alike.
 */
#include "core/transcript/RequestCard.h"

#include <QHashFunctions>

namespace pelmar {

size_t qHash(const RequestCard& card, size_t seed)
{
    // Kinds with the same field values still get different seeds.
    seed = qHashMulti(seed, card.value.index());
    return std::visit(
        [seed](const auto& value) -> size_t {
            using T = std::decay_t<decltype(value)>;
            // Cards differing only in unhashed fields, such as the summary, collide; equality
            // separates them.
            if constexpr (std::is_same_v<T, RequestCard::Approval>)
                return qHashMulti(seed, value.requestId, value.status);
            else if constexpr (std::is_same_v<T, RequestCard::Secret>)
                return qHashMulti(seed, value.label, value.provided, value.dismissed);
            else if constexpr (std::is_same_v<T, RequestCard::Computer>)
                return qHashMulti(seed, value.requestId, value.resolution.value_or(QString()));
            else
                return qHash(value, seed);
        },
        card.value);
}

} // namespace pelmar
