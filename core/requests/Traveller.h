#pragma once

#include <QString>

#include <optional>

namespace pelmar {

class JSON;

// One traveller's details as the traveller form edits them. Every text holds
// exactly what was typed; it is trimmed when it is sent.
struct Traveller {
    enum class Title { Mr, Ms, Mrs, Miss, Dr };
    enum class Gender { F, M };

    QString id; // the seat this traveller fills
    std::optional<Title> title;
    std::optional<Gender> gender;
    QString givenName;
    QString familyName;
    QString bornOn; // "1990-04-30"
    QString email;
    QString phone;
    QString passportNumber;
    QString passportCountry;
    QString passportExpires;

    // The object that answers the card for this traveller: always "id",
    // "title", "gender", "given_name", "family_name", "born_on", "email" and
    // "phone_number"; "passport" only with a passport number.
    JSON answerJSON() const;

    static QString rawValue(Title title);
    static QString rawValue(Gender gender);

    bool operator==(const Traveller&) const = default;
};

} // namespace pelmar
