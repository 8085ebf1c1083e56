#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace pelmar {

class JSON;

// One entry of the account's Credentials Store: a website login or a
// contact card that agents use to sign in and fill forms. A listed entry
// never carries its password, only whether one is stored.
struct StoredCredential {
    enum class Kind { Login, Contact };

    QString id; // never empty
    Kind kind = Kind::Login;
    QString name;
    QString website;
    QString site; // the bare host of the website
    QString username;
    bool hasPassword = false;
    QString hints;
    std::optional<QString> savedBy;
    QString fullName;
    QString email;
    QString phone;
    QString addressLine1;
    QString addressLine2;
    QString city;
    QString region;
    QString postalCode;
    QString country;

    // One element of the service's list, or the "entry" of an answer; none
    // without a non-empty "id" and a known "kind".
    static std::optional<StoredCredential> fromJSON(const JSON* value);
    static std::optional<StoredCredential> fromJSON(const JSON& value) { return fromJSON(&value); }

    QString title() const;
    QString subtitle() const;
    // The site whose icon a login shows; none for a contact card.
    std::optional<QString> iconSite() const;
    // Logins before contact cards, then by lower-cased title in code-point
    // order after canonical normalisation (not the locale's collation).
    static bool sortsBefore(const StoredCredential& a, const StoredCredential& b);
    // A stable sort of `entries` in that order.
    static void sort(QList<StoredCredential>& entries);

    static QString rawValue(Kind kind);
    static std::optional<Kind> kindFrom(QStringView raw);

    bool operator==(const StoredCredential&) const;

    // Defined in StoredCredential.cpp, not inline: each file that copies or
    // destroys one would otherwise compile all of it again (build size).
    StoredCredential();
    StoredCredential(const StoredCredential& other);
    StoredCredential(StoredCredential&& other) noexcept;
    StoredCredential& operator=(const StoredCredential& other);
    StoredCredential& operator=(StoredCredential&& other) noexcept;
    ~StoredCredential();
};

size_t qHash(const StoredCredential& entry, size_t seed = 0);

} // namespace pelmar
