/*
 * Turns a traveller into the object that answers the card, and converts titles and genders between
 * their raw values, which are sent, and their labels, which are shown. Nothing is validated here:
 * the answer carries whatever the fields hold, so problem() has to come first.
 */
#include "core/requests/Traveller.h"

#include "core/common/L10n.h"
#include "core/requests/CardText.h"
#include "core/wire/JSON.h"

#include <QHashFunctions>

namespace pelmar {

// Title and gender stay unset, not defaulted, so problem() asks for them until the user chooses.
Traveller Traveller::blank(const QString& seatId)
{
    Traveller traveller;
    traveller.id = seatId;
    return traveller;
}

QString Traveller::fullName() const
{
    // Trimming the joined text covers a missing name: "Ann" with no family name gives "Ann",
    // without a trailing space.
    return CardText::trimSpaces(QString(givenName + u' ' + familyName));
}

JSON Traveller::answerJSON() const
{
    // An unset title or gender goes out as an empty string, so the key is still there.
    JSON::Object answer{
        {QStringLiteral("id"), id},
        {QStringLiteral("title"), title ? rawValue(*title) : QString()},
        {QStringLiteral("gender"), gender ? rawValue(*gender) : QString()},
        {QStringLiteral("given_name"), CardText::trimSpaces(givenName)},
        {QStringLiteral("family_name"), CardText::trimSpaces(familyName)},
        {QStringLiteral("born_on"), bornOn},
        {QStringLiteral("email"), CardText::trimSpaces(email)},
        {QStringLiteral("phone_number"), CardText::trimSpaces(phone)},
    };
    // A number of only spaces counts as none. The country is upper-cased as problem() does when it
    // checks, so "us" passes there and goes out as "US".
    if (!CardText::trimSpaces(passportNumber).isEmpty())
        answer.insert(QStringLiteral("passport"),
                      JSON::object({{"number", passportNumber},
                                    {"issuing_country_code", passportCountry.toUpper()},
                                    {"expires_on", passportExpires}}));
    return JSON(std::move(answer));
}

QString Traveller::rawValue(Title title)
{
    // Without a default case the compiler can warn when a new title isn't handled.
    switch (title) {
    case Title::Mr:
        return QStringLiteral("mr");
    case Title::Ms:
        return QStringLiteral("ms");
    case Title::Mrs:
        return QStringLiteral("mrs");
    case Title::Miss:
        return QStringLiteral("miss");
    case Title::Dr:
        return QStringLiteral("dr");
    }
    return {};
}

QString Traveller::rawValue(Gender gender)
{
    return gender == Gender::F ? QStringLiteral("f") : QStringLiteral("m");
}

std::optional<Traveller::Title> Traveller::titleFrom(QStringView raw)
{
    // Compares with rawValue(), so both directions use the same texts. A new title must join this
    // list too, or it would be sent but never read back.
    for (Title title : {Title::Mr, Title::Ms, Title::Mrs, Title::Miss, Title::Dr})
        if (raw == rawValue(title))
            return title;
    return std::nullopt;
}

std::optional<Traveller::Gender> Traveller::genderFrom(QStringView raw)
{
    if (raw == u"f")
        return Gender::F;
    if (raw == u"m")
        return Gender::M;
    return std::nullopt;
}

QString Traveller::label(Title title)
{
    switch (title) {
    case Title::Mr:
        return L10n::string("Mr");
    case Title::Ms:
        return L10n::string("Ms");
    case Title::Mrs:
        return L10n::string("Mrs");
    case Title::Miss:
        return L10n::string("Miss");
    case Title::Dr:
        return L10n::string("Dr");
    }
    return {};
}

QString Traveller::label(Gender gender)
{
    return gender == Gender::F ? L10n::string("Female") : L10n::string("Male");
}

size_t qHash(const Traveller& t, size_t seed)
{
    // Unset is hashed as -1, which no enumerator has, so an unset title and Mr, which is 0, feed
    // in different values.
    return qHashMulti(seed, t.id, t.title ? int(*t.title) : -1, t.gender ? int(*t.gender) : -1, t.givenName,
                      t.familyName, t.bornOn, t.email, t.phone, t.passportNumber, t.passportCountry,
                      t.passportExpires);
}

} // namespace pelmar
