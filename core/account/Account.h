#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace pelmar {

class JSON;

// The signed-in account as the app-state store holds it.
struct Account {
    QString name;
    QString email;
    std::optional<QUrl> pictureURL;
    std::optional<QString> id;

    // The account of a profile answer ("user/profile"): the name is the first
    // non-empty "preferredName", "name" or "nickname", else the part of the
    // e-mail before its "@"; none when neither a name nor an e-mail is left.
    // Only an https picture address is kept.
    static std::optional<Account> decode(const JSON& profile);

    // The letters of the account's badge: of the name, or of the e-mail
    // when there is no name.
    QString initials() const;

    bool operator==(const Account&) const = default;
};

} // namespace pelmar
