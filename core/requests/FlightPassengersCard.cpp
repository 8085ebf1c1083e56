/*
 * Turns a flight-booking request into the card on which traveller details are filled in. The
 * request message supplies the flight and the details already known, while the entry around it
 * supplies the recorded state, names, note and checkout id, so fromJSON reads both.
 * startingTravellers then lines the known details up with the flight's passengers, and statusLine
 * words the outcome. The rest is fixed wording and a hash that agrees with the card's equality.
 */
#include "core/requests/FlightPassengersCard.h"

#include "core/agents/Entry.h"
#include "core/common/L10n.h"
#include "core/requests/CardText.h"
#include "core/wire/JSONRead.h"

#include <QHashFunctions>

namespace pelmar {

namespace {

// The match is exact, and a missing or unknown text counts as Open. The spellings have to agree
// with those rawValue gives.
FlightPassengersCard::State passengersStateFrom(const JSON& raw)
{
    const QString* text = JSONRead::string(raw, u"passengersState");
    if (text && *text == u"saved")
        return FlightPassengersCard::State::Saved;
    if (text && *text == u"canceled")
        return FlightPassengersCard::State::Canceled;
    return FlightPassengersCard::State::Open;
}

} // namespace

std::optional<FlightPassengersCard> FlightPassengersCard::fromJSON(const JSON& message, const Entry& entry)
{
    const JSON* flightValue = JSONRead::member(message, u"flight");
    if (!flightValue)
        return std::nullopt;
    auto flight = BookedFlight::parse(*flightValue);
    if (!flight)
        return std::nullopt;

    FlightPassengersCard card;
    if (const JSON::Array* prefill = JSONRead::array(message, u"prefill")) {
        // Prefill is paired with passengers by position. With two passengers and three prefill
        // items, the third gets an empty id here and is later left out by startingTravellers.
        for (qsizetype i = 0; i < prefill->size(); ++i) {
            const JSON& known = prefill->at(i);
            Traveller traveller = Traveller::blank(i < flight->passengers.size() ? flight->passengers[i].id : QString());
            traveller.givenName = JSONRead::stringOr(known, u"given_name");
            traveller.familyName = JSONRead::stringOr(known, u"family_name");
            traveller.email = JSONRead::stringOr(known, u"email");
            traveller.phone = JSONRead::stringOr(known, u"phone_number");
            card.prefill.append(std::move(traveller));
        }
    }
    // The flight is moved out only now, because the loop above still reads its passengers for
    // their ids.
    card.flight = std::move(*flight);
    card.state = passengersStateFrom(entry.raw);
    card.names = JSONRead::texts(entry.raw, u"passengersNames");
    card.note = CardText::trimmedText(entry.raw, u"passengersNote");
    card.checkoutId = JSONRead::text(entry.raw, u"passengersCheckoutId");
    return card;
}

QList<Traveller> FlightPassengersCard::startingTravellers() const
{
    QList<Traveller> travellers;
    travellers.reserve(flight.passengers.size());
    for (qsizetype i = 0; i < flight.passengers.size(); ++i) {
        // The flight's passengers set the count: with three passengers and one prefill item, the
        // first traveller is prefilled and the other two start blank.
        Traveller traveller = i < prefill.size() ? prefill[i] : Traveller::blank(QString());
        // The id is taken from the passenger at this position, replacing whatever the prefill
        // carried.
        traveller.id = flight.passengers[i].id;
        travellers.append(std::move(traveller));
    }
    return travellers;
}

std::optional<QString> FlightPassengersCard::statusLine() const
{
    switch (state) {
    case State::Open:
        return std::nullopt;
    case State::Saved:
        return names.isEmpty() ? L10n::string("Details saved") : names.join(QStringLiteral(", "));
    case State::Canceled:
        return L10n::string("Canceled");
    }
    return std::nullopt;
}

QString FlightPassengersCard::heading(const QString& agentName)
{
    const QString name = agentName.trimmed();
    if (name.isEmpty())
        return L10n::string("Your agent wants to book a flight");
    return L10n::string("%1 wants to book a flight").arg(name);
}

const QString& FlightPassengersCard::travellersTitle()
{
    // Looked up on the first call and kept for the life of the process, which is what makes
    // returning a reference valid. The other fixed titles work the same way.
    static const QString text = L10n::string("Travellers");
    return text;
}

const QString& FlightPassengersCard::addDetailsTitle()
{
    static const QString text = L10n::string("Add traveller details");
    return text;
}

const QString& FlightPassengersCard::namesHint()
{
    static const QString text = L10n::string("Names exactly as on the ID used to travel.");
    return text;
}

const QString& FlightPassengersCard::continueTitle()
{
    static const QString text = L10n::string("Continue");
    return text;
}

const QString& FlightPassengersCard::cancelTitle()
{
    static const QString text = L10n::string("Cancel");
    return text;
}

QString FlightPassengersCard::rawValue(State state)
{
    switch (state) {
    case State::Open:
        return QStringLiteral("open");
    case State::Saved:
        return QStringLiteral("saved");
    case State::Canceled:
        return QStringLiteral("canceled");
    }
    return {};
}

size_t qHash(const FlightPassengersCard& card, size_t seed)
{
    // Prefill enters by its count, and a missing note or checkout id hashes like an empty one.
    // Equal cards still hash alike; cards that differ just there share a hash and are told apart
    // by operator==.
    return qHashMulti(seed, card.flight, int(card.state), card.names, card.note.value_or(QString()),
                      card.checkoutId.value_or(QString()), card.prefill.size());
}

} // namespace pelmar
