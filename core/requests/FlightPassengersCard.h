#pragma once

#include "core/requests/BookedFlight.h"
#include "core/requests/Traveller.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace pelmar {

class JSON;
struct Entry;

// The traveller-details card of a flight booking: the flight, what the agent
// already knows of the travellers, and what the service recorded about the
// answer.
struct FlightPassengersCard {
    enum class State { Open, Saved, Canceled };

    BookedFlight flight;
    QList<Traveller> prefill;
    State state = State::Open;
    QStringList names; // the travellers whose details were saved
    std::optional<QString> note;
    std::optional<QString> checkoutId; // the purchase card's entry that followed

    // The card of an entry's message: none without a readable flight. The
    // entry's own members carry the state the service recorded.
    static std::optional<FlightPassengersCard> fromJSON(const JSON& message, const Entry& entry);

    // One traveller per seat, prefilled where the agent knew them.
    QList<Traveller> startingTravellers() const;
    // The saved names, "Details saved" or "Canceled"; none while open.
    std::optional<QString> statusLine() const;
    // "Ann wants to book a flight".
    static QString heading(const QString& agentName);

    static const QString& travellersTitle();
    static const QString& addDetailsTitle();
    static const QString& namesHint();
    static const QString& continueTitle();
    static const QString& cancelTitle();

    // A calendar date written exactly "%04d-%02d-%02d" that exists; none for
    // any other text ("2023-04-31", "2023-4-30").
    static std::optional<QDate> parseDate(const QString& text);
    static QString dayString(const QDate& date);
    // Whole years from the birth date to the later date; 0 when either is
    // not three numbers.
    static qint64 ageOn(const QString& birth, const QString& later);

    static QString rawValue(State state);

    bool operator==(const FlightPassengersCard&) const = default;
};

size_t qHash(const FlightPassengersCard& card, size_t seed = 0);

} // namespace pelmar
