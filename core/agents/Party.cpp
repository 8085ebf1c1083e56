#include "core/agents/Party.h"

#include <QHashFunctions>

namespace pelmar {

std::optional<Party> Party::fromJSON(const JSON& value)
{
    if (!value.objectPtr())
        return std::nullopt;
    const JSON* id = value.find(u"id");
    const QString* idString = id ? id->stringPtr() : nullptr;
    if (!idString || idString->isEmpty())
        return std::nullopt;
    Party party{*idString, {}};
    if (const JSON* name = value.find(u"name"); name && name->stringPtr())
        party.name = *name->stringPtr();
    return party;
}

size_t qHash(const Party& party, size_t seed)
{
    QtPrivate::QHashCombine hash;
    seed = hash(seed, party.id);
    return hash(seed, party.name);
}

} // namespace pelmar
