/*
 * Builds the owner recorded in a cache file and compares it with the current one. Saved and
 * current owners both pass through make, so matches can compare lowercased emails and non-empty
 * ids directly.
 */
#include "core/cache/SavedChatsOwner.h"

#include "core/account/Account.h"

namespace pelmar {

SavedChatsOwner SavedChatsOwner::make(const std::optional<QString>& id, const QString& email)
{
    SavedChatsOwner owner;
    if (id && !id->isEmpty())
        owner.id = *id;
    owner.email = email.toLower();
    return owner;
}

std::optional<SavedChatsOwner> SavedChatsOwner::fromAccount(const std::optional<Account>& account)
{
    if (!account)
        return std::nullopt;
    const bool noId = !account->id || account->id->isEmpty();
    if (noId && account->email.isEmpty())
        return std::nullopt;
    return make(account->id, account->email);
}

bool SavedChatsOwner::matches(const SavedChatsOwner& saved, const SavedChatsOwner& current)
{
    // When both sides have an id, it alone decides, even if the emails differ.
    if (saved.id && current.id)
        return *saved.id == *current.id;
    // Two empty emails don't match.
    return !saved.email.isEmpty() && saved.email == current.email;
}

} // namespace pelmar
