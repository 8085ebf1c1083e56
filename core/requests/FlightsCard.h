#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace pelmar {

class JSON;

// One flight of a journey.
struct FlightLeg {
    QString from, fromCity, to, toCity, depart, arrive, flight, carrier, logo, cabin, duration, layover, heading,
        departDay, arriveDay;

    // Always gives a leg; members that are not strings read as "".
    static FlightLeg fromJSON(const JSON& value);

    // "Sat, Oct 10 at 2:30pm", or the compact clock with its day mark.
    QString departLine() const;
    QString arriveLine() const;
    // The flight number and carrier ("UA 1281 · United Airlines"), then
    // "Operated by SkyWest" when another airline flies it.
    QStringList flightLines() const;

    bool operator==(const FlightLeg&) const = default;
};

// The times of one journey as the flight rows draw them: departure, the
// middle label (duration and stops), arrival.
struct FlightTimes {
    QString depart;
    QString label;
    QString arrive;
    bool operator==(const FlightTimes&) const = default;
};

// One journey of an offer: its title ("" for a lone untitled journey) and legs.
struct FlightWay {
    QString title;
    QList<FlightLeg> legs;
    bool operator==(const FlightWay&) const = default;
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

    // Departure, duration and stops, arrival of the outbound journey.
    FlightTimes outboundTimes() const;
    // The same of the return journey, read from `returnTimes` ("Return 8:00 AM
    // – 1:05 PM · 1 stop") and the return legs' durations and layovers.
    std::optional<FlightTimes> inboundTimes() const;
    // The legs from the first whose heading begins with "Return".
    QList<FlightLeg> returnLegs() const;
    // The journeys: "Outbound · <date>" and the return, or one untitled one.
    QList<FlightWay> ways() const;
    // "Nonstop · 2h40m".
    QString stopsLine() const;
    // The refund, change, bags and seller lines, in that order.
    QStringList fareLines() const;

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

    // The title and the travel days: "Flights to Denver — Fri, Oct 16 – Sun, Oct 18".
    QString dateLine() const;
    // The subtitle's other parts, "1 adult" left out.
    QString travellersLine() const;

    bool operator==(const FlightsCard&) const = default;
};

size_t qHash(const FlightsCard& card, size_t seed = 0);
size_t qHash(const FlightTimes& times, size_t seed = 0);

} // namespace pelmar
