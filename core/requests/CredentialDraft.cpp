/*
 * Checks a draft and turns it into the bodies that create or change an entry. Both bodies, isBlank
 * and the contact check walk the list from fields(), so the kind tested there decides what is
 * looked at and sent. The body functions check nothing themselves, so validate has to run before
 * them, as CredentialsStoreModel::save does.
 */
#include "core/requests/CredentialDraft.h"

#include "core/common/L10n.h"
#include "core/requests/CredentialSite.h"
#include "core/wire/JSON.h"

#include <QHash>

namespace pelmar {

namespace {

const QString kPassword = QStringLiteral("password");

} // namespace

CredentialDraft CredentialDraft::forKind(Kind kind)
{
    CredentialDraft draft;
    draft.kind = kind;
    return draft;
}

CredentialDraft CredentialDraft::fromEntry(const StoredCredential& e, const QString& password)
{
    // The values follow the order in which the struct declares its members. Nearly all are
    // QString, so two swapped here or in the struct would still compile and land in the wrong
    // fields.
    return {e.kind,  e.name,         e.website,      e.username, password, e.hints,      e.fullName, e.email,
            e.phone, e.addressLine1, e.addressLine2, e.city,     e.region, e.postalCode, e.country};
}

QList<std::pair<QString, QString>> CredentialDraft::fields() const
{
    if (kind == Kind::Login)
        return {{QStringLiteral("name"), name},
                {QStringLiteral("website"), website},
                {QStringLiteral("username"), username},
                {kPassword, password},
                {QStringLiteral("hints"), hints}};
    return {{QStringLiteral("name"), name},
            {QStringLiteral("fullName"), fullName},
            {QStringLiteral("email"), email},
            {QStringLiteral("phone"), phone},
            {QStringLiteral("addressLine1"), addressLine1},
            {QStringLiteral("addressLine2"), addressLine2},
            {QStringLiteral("city"), city},
            {QStringLiteral("region"), region},
            {QStringLiteral("postalCode"), postalCode},
            {QStringLiteral("country"), country},
            {QStringLiteral("hints"), hints}};
}

bool CredentialDraft::isBlank() const
{
    for (const auto& [key, value] : fields())
        if (!value.trimmed().isEmpty())
            return false;
    return true;
}

std::optional<QString> CredentialDraft::validate() const
{
    if (kind == Kind::Contact) {
        // A contact needs a detail of its own: a name or hints alone are not enough.
        for (const auto& [key, value] : fields())
            if (key != u"name" && key != u"hints" && !value.trimmed().isEmpty())
                return std::nullopt;
        return L10n::string("Add at least one detail.");
    }
    const QString site = website.trimmed();
    // A website of "bank" has no dot, so the host is empty and the message is returned. An empty
    // website gets past this step and is accepted below when there is a name.
    if (!site.isEmpty() && CredentialSite::host(website).isEmpty())
        return L10n::string("Write the website like %1.").arg(QStringLiteral("example.com"));
    if (site.isEmpty() && name.trimmed().isEmpty())
        return L10n::string("Add the website.");
    // The password is tested untrimmed, as it is sent, so one made of spaces counts.
    if (!username.trimmed().isEmpty() || !password.isEmpty())
        return std::nullopt;
    return L10n::string("Add the username or the password.");
}

JSON CredentialDraft::newBody() const
{
    JSON::Object body{{QStringLiteral("kind"), StoredCredential::rawValue(kind)}};
    // Empty fields go out too, as empty strings.
    for (const auto& [key, value] : fields())
        body.insert(key, key == kPassword ? value : value.trimmed());
    return JSON(std::move(body));
}

JSON CredentialDraft::changeBody(const CredentialDraft& opened, bool passwordWasRead) const
{
    QHash<QString, QString> before;
    for (const auto& [key, value] : opened.fields())
        before.insert(key, value);
    JSON::Object body;
    for (const auto& [key, value] : fields()) {
        if (key == kPassword) {
            // A password that was not read opens empty, so an empty field means untouched and is
            // left out. Once it was read, any difference counts: clearing "abc" sends an empty
            // string.
            if (passwordWasRead ? value != opened.password : !value.isEmpty())
                body.insert(key, value);
            continue;
        }
        const QString edited = value.trimmed();
        // Both sides are trimmed: "Bank " edited to "Bank" sends nothing, while clearing "Bank"
        // sends an empty string.
        if (edited != before.value(key).trimmed())
            body.insert(key, edited);
    }
    return JSON(std::move(body));
}

} // namespace pelmar
