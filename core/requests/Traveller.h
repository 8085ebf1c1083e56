#pragma once

#include "core/wire/JSON.h"

#include <QString>

#include <optional>

namespace pelmar {

// One traveller of a flight booking as the traveller-details card fills it
// in.
struct Traveller {
    enum class Title { mr, ms, mrs, miss, dr };
    enum class Gender { f, m };

    QString id;
    std::optional<Title> title;
    std::optional<Gender> gender;
    QString givenName;
    QString familyName;
    QString bornOn;
    QString email;
    QString phone;
    QString passportNumber;
    QString passportCountry;
    QString passportExpires;

    bool operator==(const Traveller&) const = default;

    // The traveller as the agent reads it: names, e-mail and phone trimmed
    // of spaces and tabs, title and gender as their names (empty when
    // unset), and a "passport" only when a number was given, its country in
    // upper case.
    JSON json() const;
};

} // namespace pelmar
