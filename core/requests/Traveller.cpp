#include "core/requests/Traveller.h"

namespace pelmar {

namespace {

QString trimmedOfSpacesAndTabs(const QString& text)
{
    auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && blank(text[start]))
        ++start;
    while (end > start && blank(text[end - 1]))
        --end;
    return text.mid(start, end - start);
}

QString titleName(const std::optional<Traveller::Title>& title)
{
    if (!title)
        return {};
    switch (*title) {
    case Traveller::Title::mr:
        return QStringLiteral("mr");
    case Traveller::Title::ms:
        return QStringLiteral("ms");
    case Traveller::Title::mrs:
        return QStringLiteral("mrs");
    case Traveller::Title::miss:
        return QStringLiteral("miss");
    case Traveller::Title::dr:
        return QStringLiteral("dr");
    }
    return {};
}

} // namespace

JSON Traveller::json() const
{
    JSON::Object object{
        {QStringLiteral("id"), id},
        {QStringLiteral("title"), titleName(title)},
        {QStringLiteral("gender"),
         gender ? (*gender == Gender::f ? QStringLiteral("f") : QStringLiteral("m")) : QString()},
        {QStringLiteral("given_name"), trimmedOfSpacesAndTabs(givenName)},
        {QStringLiteral("family_name"), trimmedOfSpacesAndTabs(familyName)},
        {QStringLiteral("born_on"), bornOn},
        {QStringLiteral("email"), trimmedOfSpacesAndTabs(email)},
        {QStringLiteral("phone_number"), trimmedOfSpacesAndTabs(phone)},
    };
    if (!trimmedOfSpacesAndTabs(passportNumber).isEmpty()) {
        object.insert(QStringLiteral("passport"),
                      JSON::object({{QStringLiteral("number"), passportNumber},
                                    {QStringLiteral("issuing_country_code"), passportCountry.toUpper()},
                                    {QStringLiteral("expires_on"), passportExpires}}));
    }
    return JSON(std::move(object));
}

} // namespace pelmar
