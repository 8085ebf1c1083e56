#pragma once

#include <QString>

#include <optional>

namespace pelmar {

struct Account;

// The account a saved roster or layout belongs to.
struct SavedChatsOwner {
    std::optional<QString> id; // never empty: an empty id is stored as none
    QString email;             // lower-cased

    // An empty id becomes none; the e-mail is lower-cased.
    static SavedChatsOwner make(const std::optional<QString>& id, const QString& email);
    // None without an account, or when both its id and e-mail are empty.
    static std::optional<SavedChatsOwner> fromAccount(const std::optional<Account>& account);
    // The same account: by id when both have one, else by equal, non-empty
    // e-mails.
    static bool matches(const SavedChatsOwner& saved, const SavedChatsOwner& current);

    bool operator==(const SavedChatsOwner&) const = default;
};

} // namespace pelmar
