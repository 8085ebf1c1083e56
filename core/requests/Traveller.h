#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace pelmar {

class JSON;

// One traveller's details as the traveller form edits them. Every text holds
// exactly what was typed; it is trimmed when it is checked or sent.
struct Traveller {
    enum class Title { Mr, Ms, Mrs, Miss, Dr };
    enum class Gender { F, M };

    // A field at fault ("given_name", "born_on", "passport"…, the keys of
    // the answer object) and what to tell the user.
    struct Problem {
        QString field;
        QString message;
        bool operator==(const Problem&) const = default;
    };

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

    static Traveller blank(const QString& seatId);

    // "Ann Lee": the two names, trimmed of spaces and tabs.
    QString fullName() const;
    // The object that answers the card for this traveller: always "id",
    // "title", "gender", "given_name", "family_name", "born_on", "email" and
    // "phone_number"; "passport" only with a passport number.
    JSON answerJSON() const;

    // The first thing the airline would refuse, checked in a fixed order, or
    // none. `adultCheckDate` is the day by which an adult must be 18;
    // `now` gives today in the current time zone.
    std::optional<Problem> problem(bool passportRequired, const std::optional<QString>& adultCheckDate,
                                   const QDateTime& now) const;

    static QString rawValue(Title title);
    static QString rawValue(Gender gender);
    static std::optional<Title> titleFrom(QStringView raw);
    static std::optional<Gender> genderFrom(QStringView raw);
    // "Mr", "Ms", "Mrs", "Miss", "Dr"; "Female", "Male".
    static QString label(Title title);
    static QString label(Gender gender);

    bool operator==(const Traveller&) const = default;
};

size_t qHash(const Traveller& traveller, size_t seed = 0);

} // namespace pelmar
