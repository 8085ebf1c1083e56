#pragma once

#include "core/requests/StoredCredential.h"

#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace pelmar {

class JSON;

// The editable form of one Credentials Store entry. A draft carries every
// field whatever its kind; the fields its kind does not use are neither
// checked nor sent. Passwords are never trimmed, and a changed entry sends
// its password only when the user set or changed it.
struct CredentialDraft {
    using Kind = StoredCredential::Kind;

    Kind kind = Kind::Login;
    QString name;
    QString website;
    QString username;
    QString password;
    QString hints;
    QString fullName;
    QString email;
    QString phone;
    QString addressLine1;
    QString addressLine2;
    QString city;
    QString region;
    QString postalCode;
    QString country;

    static CredentialDraft forKind(Kind kind);
    // The entry's fields and the given password (empty unless the user asked
    // to see the stored one).
    static CredentialDraft fromEntry(const StoredCredential& entry, const QString& password);

    // The (key, value) pairs of the draft's kind, in order, untrimmed.
    QList<std::pair<QString, QString>> fields() const;
    bool isBlank() const;
    // Why the draft can't be saved, or none.
    std::optional<QString> validate() const;
    // The body that creates the entry: "kind" and every field, trimmed but
    // the password.
    JSON newBody() const;
    // The body that changes an entry opened as `opened`: only what changed.
    JSON changeBody(const CredentialDraft& opened, bool passwordWasRead) const;

    bool operator==(const CredentialDraft&) const = default;
};

} // namespace pelmar
