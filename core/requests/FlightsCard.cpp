/*
 * Reads a flights card out of an agent message. fromText turns away other messages with cheap
 * checks on the opening characters, then unwraps the fenced block, parses its JSON and builds
 * offers, each of which builds its legs. Missing or mistyped text members become empty strings,
 * whereas a message without a single usable offer gives no card at all. Cards are plain values,
 * and their wording is worked out from these fields on request.
 */
#include "core/requests/FlightsCard.h"

#include "core/agents/Markdown.h"
#include "core/base/Blanks.h"
#include "core/base/Graphemes.h"
#include "core/wire/JSONRead.h"

#include <QHashFunctions>
#include <QRegularExpression>

namespace pelmar {

namespace {

const QString kInfo = QStringLiteral("pelmar-flights");

// Any string, trimmed; "" for anything else.
QString field(const JSON& value, QStringView key)
{
    return JSONRead::stringOr(value, key).trimmed();
}

} // namespace

FlightLeg FlightLeg::fromJSON(const JSON& v)
{
    // The values are matched to the members by position, so this order must follow the declaration
    // in FlightLeg. All are strings, so two swapped entries would still compile.
    return {field(v, u"from"),    field(v, u"fromCity"),  field(v, u"to"),       field(v, u"toCity"),
            field(v, u"depart"),  field(v, u"arrive"),    field(v, u"flight"),   field(v, u"carrier"),
            field(v, u"logo"),    field(v, u"cabin"),     field(v, u"duration"), field(v, u"layover"),
            field(v, u"heading"), field(v, u"departDay"), field(v, u"arriveDay")};
}

FlightOffer FlightOffer::fromJSON(const JSON& v)
{
    // Positional as in FlightLeg; the empty braces hold the place of legs, which are filled in
    // below.
    FlightOffer offer{field(v, u"airline"),   field(v, u"logo"),        field(v, u"price"),
                      field(v, u"priceNote"), field(v, u"date"),        field(v, u"from"),
                      field(v, u"fromCity"),  field(v, u"to"),          field(v, u"toCity"),
                      field(v, u"depart"),    field(v, u"arrive"),      field(v, u"duration"),
                      field(v, u"stops"),     field(v, u"refundable"),  field(v, u"changeable"),
                      field(v, u"bags"),      field(v, u"returnTimes"), {},
                      field(v, u"offerId"),   field(v, u"soldBy")};
    if (const JSON::Array* legs = JSONRead::array(v, u"legs"))
        for (const JSON& leg : *legs)
            if (leg.objectPtr())
                offer.legs.append(FlightLeg::fromJSON(leg));
    return offer;
}

QString FlightOffer::airlineMonogram(const QString& airline)
{
    QStringList words;
    // Generic words are set aside so that the letters come from the distinctive ones: "Air New
    // Zealand" gives "NZ", and "British Airways", left with one word, gives its first two letters,
    // "BR". A name made up of generic words alone gives "?".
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
    // character, told without reading the text's end.
    if (firstNonSpace(text) != u'`')
        return std::nullopt;
    const QStringView trimmed = QStringView(text).trimmed();
    if (trimmed.isEmpty() || trimmed.front() != u'`' || !trimmed.startsWith(u"```pelmar-flights"))
        return std::nullopt;
    const auto body = Markdown::fencedBody(text, kInfo);
    if (!body)
        return std::nullopt;
    const std::optional<JSON> parsed = JSON::tryParseText(*body);
    if (!parsed)
        return std::nullopt;
    const JSON& json = *parsed;
    const JSON::Array* offers = JSONRead::array(json, u"offers");
    if (!offers)
        return std::nullopt;
    FlightsCard card;
    for (const JSON& offer : *offers) {
        // The limit counts accepted offers, so list items that are not objects don't use up a
        // place. The test comes before the append, which keeps the list at eight.
        if (card.offers.size() == 8)
            break;
        if (offer.objectPtr())
            card.offers.append(FlightOffer::fromJSON(offer));
    }
    if (card.offers.isEmpty())
        return std::nullopt;
    card.subtitle = field(json, u"subtitle");
    // Either the flag or a subtitle part reading exactly "Test results" marks the card; the phrase
    // inside a longer part does not.
    card.isTest = JSONRead::flag(json, u"test")
                  || card.subtitle.split(QStringLiteral(" \u00b7 ")).contains(QStringLiteral("Test results"));
    card.title = field(json, u"title");
    return card;
}

size_t qHash(const FlightsCard& card, size_t seed)
{
    // Offers enter by their number alone. Cards that differ just in what their offers say
    // therefore share a hash, and operator== tells them apart.
    return qHashMulti(seed, card.title, card.subtitle, card.offers.size(), card.isTest);
}

} // namespace pelmar
