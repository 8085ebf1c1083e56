#include "core/account/Account.h"

#include "core/account/AccountInitials.h"

#include "core/wire/JSON.h"
#include "core/wire/JSONRead.h"

namespace pelmar {

std::optional<Account> Account::decode(const JSON& profile)
{
    Account account;
    account.email = JSONRead::stringOr(profile, u"email");
    for (QStringView key : {u"preferredName", u"name", u"nickname"}) {
        if (auto name = JSONRead::text(profile, key)) {
            account.name = *name;
            break;
        }
    }
    if (account.name.isEmpty()) {
        // The first non-empty piece of the address split at its "@"s.
        const QStringList pieces = account.email.split(u'@', Qt::SkipEmptyParts);
        if (!pieces.isEmpty())
            account.name = pieces.first();
    }
    if (account.name.isEmpty() && account.email.isEmpty())
        return std::nullopt;
    if (auto address = JSONRead::text(profile, u"avatarUrl")) {
        // A plain http address (or any other scheme) would fetch the picture
        // in the clear; only https is shown.
        const QUrl url(*address, QUrl::StrictMode);
        if (url.isValid() && url.scheme() == u"https")
            account.pictureURL = url;
    }
    account.id = JSONRead::text(profile, u"id");
    return account;
}

QString Account::initials() const
{
    return AccountInitials::initials(name.isEmpty() ? email : name);
}

} // namespace pelmar
