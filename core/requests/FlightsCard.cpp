#include "core/requests/FlightsCard.h"

#include "core/agents/Markdown.h"
#include "core/base/Graphemes.h"
#include "core/wire/JSON.h"

#include <QHashFunctions>
#include <QRegularExpression>

namespace pelmar {

namespace {

const QString kInfo = QStringLiteral("pelmar-flights");

QString member(const JSON& value, QStringView key)
{
    if (const JSON* m = value.find(key))
        if (const auto* s = m->stringPtr())
            return s->trimmed();
    return {};
}

} // namespace

FlightLeg FlightLeg::fromJSON(const JSON& v)
{
    return {member(v, u"from"),     member(v, u"fromCity"), member(v, u"to"),        member(v, u"toCity"),
            member(v, u"depart"),   member(v, u"arrive"),   member(v, u"flight"),    member(v, u"carrier"),
            member(v, u"logo"),     member(v, u"cabin"),    member(v, u"duration"),  member(v, u"layover"),
            member(v, u"heading"),  member(v, u"departDay"), member(v, u"arriveDay")};
}

FlightOffer FlightOffer::fromJSON(const JSON& v)
{
    FlightOffer offer{member(v, u"airline"),   member(v, u"logo"),       member(v, u"price"),
                      member(v, u"priceNote"), member(v, u"date"),       member(v, u"from"),
                      member(v, u"fromCity"),  member(v, u"to"),         member(v, u"toCity"),
                      member(v, u"depart"),    member(v, u"arrive"),     member(v, u"duration"),
                      member(v, u"stops"),     member(v, u"refundable"), member(v, u"changeable"),
                      member(v, u"bags"),      member(v, u"returnTimes"), {},
                      member(v, u"offerId"),   member(v, u"soldBy")};
    if (const JSON* legs = v.find(u"legs"); legs && legs->arrayPtr())
        for (const JSON& leg : *legs->arrayPtr())
            if (leg.objectPtr())
                offer.legs.append(FlightLeg::fromJSON(leg));
    return offer;
}

QString FlightOffer::airlineMonogram(const QString& airline)
{
    QStringList words;
    for (const QString& word : airline.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)) {
        const QString lower = word.toLower();
        if (lower != u"airline" && lower != u"airlines" && lower != u"airways" && lower != u"air")
            words.append(word);
    }
    QString letters;
    if (words.size() >= 2)
        letters = Graphemes::prefix(words[0], 1).toString() + Graphemes::prefix(words[1], 1).toString();
    else if (words.size() == 1)
        letters = Graphemes::prefix(words[0], 2).toString();
    else
        return QStringLiteral("?");
    return letters.toUpper();
}

std::optional<FlightsCard> FlightsCard::fromText(const QString& text)
{
    // The block is the whole message: most messages fail at the first
    // characters.
    if (!QStringView(text).trimmed().startsWith(u"```pelmar-flights"))
        return std::nullopt;
    const auto body = Markdown::fencedBody(text, kInfo);
    if (!body)
        return std::nullopt;
    JSON json;
    try {
        json = JSON::parseText(*body);
    } catch (const JSONError&) {
        return std::nullopt;
    }
    const JSON* offers = json.find(u"offers");
    if (!offers || !offers->arrayPtr())
        return std::nullopt;
    FlightsCard card;
    for (const JSON& offer : *offers->arrayPtr()) {
        if (card.offers.size() == 8)
            break;
        if (offer.objectPtr())
            card.offers.append(FlightOffer::fromJSON(offer));
    }
    if (card.offers.isEmpty())
        return std::nullopt;
    card.subtitle = member(json, u"subtitle");
    const JSON* test = json.find(u"test");
    card.isTest = (test && test->boolValue() == true)
                  || card.subtitle.split(QStringLiteral(" \u00b7 ")).contains(QStringLiteral("Test results"));
    card.title = member(json, u"title");
    return card;
}

size_t qHash(const FlightsCard& card, size_t seed)
{
    return qHashMulti(seed, card.title, card.subtitle, card.offers.size(), card.isTest);
}

} // namespace pelmar
