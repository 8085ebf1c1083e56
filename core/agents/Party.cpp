/*
 * Reads a participant from a JSON value, giving none without a usable id, and hashes the same two
 * fields that equality compares.
 */
#include "core/agents/Party.h"

#include "core/wire/JSONRead.h"

#include <QHashFunctions>

namespace pelmar {

std::optional<Party> Party::fromJSON(const JSON& value)
{
    const QString* id = JSONRead::textPtr(value, u"id");
    if (!id)
        return std::nullopt;
    return Party{*id, JSONRead::stringOr(value, u"name")};
}

size_t qHash(const Party& party, size_t seed)
{
    QtPrivate::QHashCombine hash;
    seed = hash(seed, party.id);
    return hash(seed, party.name);
}

} // namespace pelmar
