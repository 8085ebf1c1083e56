/*
 * Reads Credentials Store entries from the service's JSON, derives the texts a card shows for them
 * and puts them in order. Reading is the gate: an entry without an id or with an unknown kind is
 * dropped there, so the other functions needn't deal with one. The title serves both display and
 * ordering, and the pairwise comparison and the list sort build on the same key and code-point
 * comparison, so they must be changed together.
 */
#include "core/requests/StoredCredential.h"

#include "core/common/L10n.h"
#include "core/requests/CardText.h"
#include "core/requests/CredentialSite.h"
#include "core/wire/JSONRead.h"

#include <QHashFunctions>

#include <algorithm>

namespace pelmar {

namespace {

// The title as the order compares it.
QString orderKey(const StoredCredential& entry)
{
    // Normalising makes an accented letter compare the same whether it was stored as one code
    // point or as a letter plus a combining mark.
    return entry.title().toLower().normalized(QString::NormalizationForm_C);
}

// Code-point order: UTF-16 order, except that a surrogate (a code point
// above U+FFFF) sorts after every other unit.
bool codePointLess(QStringView a, QStringView b)
{
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        char16_t x = a[i].unicode();
        char16_t y = b[i].unicode();
        if (x == y)
            continue;
        // Swaps two ranges without overlap: surrogates move up to F800–FFFF, and units from E000
        // move down to D800–F7FF. So U+FF5E ranks F75E, below the surrogate D83D at F83D, although
        // D83D is the smaller unit.
        auto rank = [](char16_t c) -> char32_t {
            if (c >= 0xD800 && c <= 0xDFFF)
                return char32_t(c) + 0x2000;
            if (c >= 0xE000)
                return char32_t(c) - 0x800;
            return c;
        };
        return rank(x) < rank(y);
    }
    // With a common prefix the shorter text comes first, "ann" before "anna". Equal texts give
    // false, as a sort's comparison must.
    return a.size() < b.size();
}

} // namespace

std::optional<StoredCredential> StoredCredential::fromJSON(const JSON* value)
{
    // A null pointer and a value that isn't an object both count as no entry.
    if (!value || !value->objectPtr())
        return std::nullopt;
    const JSON& v = *value;
    StoredCredential entry;
    const QString* id = JSONRead::textPtr(v, u"id");
    const QString* kindText = JSONRead::string(v, u"kind");
    const auto kind = kindText ? kindFrom(*kindText) : std::nullopt;
    if (!id || !kind)
        return std::nullopt;
    entry.id = *id;
    entry.kind = *kind;
    entry.name = JSONRead::stringOr(v, u"name");
    entry.website = JSONRead::stringOr(v, u"website");
    // The service's own site wins; otherwise the host is worked out from the website, which must
    // therefore be read first.
    entry.site = JSONRead::text(v, u"site").value_or(CredentialSite::host(entry.website));
    entry.username = JSONRead::stringOr(v, u"username");
    entry.hasPassword = JSONRead::flag(v, u"hasPassword");
    entry.hints = JSONRead::stringOr(v, u"hints");
    entry.savedBy = JSONRead::text(v, u"savedBy");
    entry.fullName = JSONRead::stringOr(v, u"fullName");
    entry.email = JSONRead::stringOr(v, u"email");
    entry.phone = JSONRead::stringOr(v, u"phone");
    entry.addressLine1 = JSONRead::stringOr(v, u"addressLine1");
    entry.addressLine2 = JSONRead::stringOr(v, u"addressLine2");
    entry.city = JSONRead::stringOr(v, u"city");
    entry.region = JSONRead::stringOr(v, u"region");
    entry.postalCode = JSONRead::stringOr(v, u"postalCode");
    entry.country = JSONRead::stringOr(v, u"country");
    return entry;
}

// A name of nothing but spaces counts as no name. A contact then takes the first of full name,
// e-mail and phone that isn't empty, so one with only a phone number is titled by it. A login
// takes its site, then the website as stored, and is left without a title when both are empty.
QString StoredCredential::title() const
{
    const QString label = CardText::trimSpaces(name);
    if (!label.isEmpty())
        return label;
    if (kind == Kind::Contact) {
        for (const QString* text : {&fullName, &email, &phone})
            if (!text->isEmpty())
                return *text;
        return L10n::string("Contact info");
    }
    return site.isEmpty() ? website : site;
}

// A login shows its user name even when that is empty; a contact shows the first of e-mail, phone
// and city that has text.
QString StoredCredential::subtitle() const
{
    if (kind == Kind::Login)
        return username;
    for (const QString* text : {&email, &phone, &city})
        if (!text->isEmpty())
            return *text;
    return {};
}

std::optional<QString> StoredCredential::iconSite() const
{
    if (kind == Kind::Login && !site.isEmpty())
        return site;
    return std::nullopt;
}

bool StoredCredential::sortsBefore(const StoredCredential& a, const StoredCredential& b)
{
    // Kinds that differ settle the order before any title is looked at.
    if (a.kind != b.kind)
        return a.kind == Kind::Login;
    return codePointLess(orderKey(a), orderKey(b));
}

void StoredCredential::sort(QList<StoredCredential>& entries)
{
    // Each title is lower-cased and normalised once, not at every comparison.
    struct Keyed {
        Kind kind;
        QString key;
        // The entry's index in the unsorted list, so the sort moves these small records and not
        // whole entries.
        qsizetype at;
    };
    QList<Keyed> keyed;
    keyed.reserve(entries.size());
    for (qsizetype i = 0; i < entries.size(); ++i)
        keyed.append({entries[i].kind, orderKey(entries[i]), i});
    // Must give the same order as sortsBefore(). The records start in list order, so entries with
    // equal keys keep their places.
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        if (a.kind != b.kind)
            return a.kind == Kind::Login;
        return codePointLess(a.key, b.key);
    });
    QList<StoredCredential> sorted;
    sorted.reserve(entries.size());
    // Each index occurs once, so no entry is moved from twice.
    for (const Keyed& k : keyed)
        sorted.append(std::move(entries[k.at]));
    entries = std::move(sorted);
}

QString StoredCredential::rawValue(Kind kind)
{
    return kind == Kind::Login ? QStringLiteral("login") : QStringLiteral("contact");
}

// The reverse of rawValue(). The match is exact: "Login" gives none, and fromJSON() then drops the
// entry.
std::optional<StoredCredential::Kind> StoredCredential::kindFrom(QStringView raw)
{
    if (raw == u"login")
        return Kind::Login;
    if (raw == u"contact")
        return Kind::Contact;
    return std::nullopt;
}

size_t qHash(const StoredCredential& entry, size_t seed)
{
    // Uses only some of the fields that equality compares. Equal entries still hash alike, and
    // entries that differ only in, say, their hints share a hash and are told apart by operator==.
    return qHashMulti(seed, entry.id, int(entry.kind), entry.name, entry.website, entry.username, entry.hasPassword);
}

StoredCredential::StoredCredential() = default;
StoredCredential::StoredCredential(const StoredCredential& other) = default;
StoredCredential::StoredCredential(StoredCredential&& other) noexcept = default;
StoredCredential& StoredCredential::operator=(const StoredCredential& other) = default;
StoredCredential& StoredCredential::operator=(StoredCredential&& other) noexcept = default;
StoredCredential::~StoredCredential() = default;
bool StoredCredential::operator==(const StoredCredential& other) const = default;

} // namespace pelmar
