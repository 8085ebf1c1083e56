#include "core/requests/Traveller.h"

#include "core/wire/JSON.h"

namespace pelmar {

namespace {

// Without spaces and tabs at either end; line breaks stay.
QString trimSpaces(QStringView text)
{
    auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && blank(text[start]))
        ++start;
    while (end > start && blank(text[end - 1]))
        --end;
    return text.mid(start, end - start).toString();
}

} // namespace

JSON Traveller::answerJSON() const
{
    JSON::Object answer{
        {QStringLiteral("id"), id},
        {QStringLiteral("title"), title ? rawValue(*title) : QString()},
        {QStringLiteral("gender"), gender ? rawValue(*gender) : QString()},
        {QStringLiteral("given_name"), trimSpaces(givenName)},
        {QStringLiteral("family_name"), trimSpaces(familyName)},
        {QStringLiteral("born_on"), bornOn},
        {QStringLiteral("email"), trimSpaces(email)},
        {QStringLiteral("phone_number"), trimSpaces(phone)},
    };
    if (!trimSpaces(passportNumber).isEmpty())
        answer.insert(QStringLiteral("passport"),
                      JSON::object({{QStringLiteral("number"), passportNumber},
                                    {QStringLiteral("issuing_country_code"), passportCountry.toUpper()},
                                    {QStringLiteral("expires_on"), passportExpires}}));
    return JSON(std::move(answer));
}

QString Traveller::rawValue(Title title)
{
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

} // namespace pelmar
