#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace pelmar {

class JSON;

// One flight of a journey.
struct FlightLeg {
    QString from, fromCity, to, toCity, depart, arrive, flight, carrier, logo, cabin, duration, layover, heading,
        departDay, arriveDay;

    // Always gives a leg; members that are not strings read as "".
    static FlightLeg fromJSON(const JSON& value);

    bool operator==(const FlightLeg&) const = default;
};

// One flight offer an agent found.
struct FlightOffer {
    QString airline, logo, price, priceNote, date, from, fromCity, to, toCity, depart, arrive, duration, stops,
        refundable, changeable, bags, returnTimes;
    QList<FlightLeg> legs;
    QString offerId, soldBy;

    static FlightOffer fromJSON(const JSON& value);
    // The letters shown in place of an airline's logo: "BR" for British
    // Airways, "DE" for Delta, "?" for no name.
    static QString airlineMonogram(const QString& airline);

    bool operator==(const FlightOffer&) const = default;
};

// The flight offers of an agent message that is nothing but a
// "pelmar-flights" block.
struct FlightsCard {
    QString title;
    QString subtitle;
    QList<FlightOffer> offers; // at most eight
    bool isTest = false;

    static std::optional<FlightsCard> fromText(const QString& text);

    bool operator==(const FlightsCard&) const = default;
};

size_t qHash(const FlightsCard& card, size_t seed = 0);

} // namespace pelmar
