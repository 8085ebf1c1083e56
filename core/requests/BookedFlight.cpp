/*
 * Reads a booked flight from JSON and words it for the traveller details sheet. parse refuses a
 * value without a proper offer id and route, and otherwise leaves at least one passenger in the
 * list. The heading and date methods take a zero-based index into that list and treat an index
 * outside it as an adult. Equality and hashing let flights serve as hash keys.
 */
#include "core/requests/BookedFlight.h"

#include "core/common/L10n.h"
#include "core/requests/CardText.h"
#include "core/requests/FlightText.h"
#include "core/wire/JSONRead.h"

#include <QHashFunctions>

namespace pelmar {

namespace {

QString trimmedString(const JSON& value, QStringView key)
{
    return JSONRead::stringOr(value, key).trimmed();
}

const QString kBookedDot = QStringLiteral(" \u00b7 ");

} // namespace

std::optional<BookedFlight> BookedFlight::parse(const JSON& value)
{
    BookedFlight flight;
    flight.offerId = trimmedString(value, u"offerId");
    flight.route = trimmedString(value, u"route");
    // These two fields are the only ones required. Texts are trimmed first, so a route of only
    // spaces is refused as well.
    if (!flight.offerId.startsWith(u"off_") || flight.route.isEmpty())
        return std::nullopt;
    flight.airline = trimmedString(value, u"airline");
    flight.logo = trimmedString(value, u"logo");
    flight.date = trimmedString(value, u"date");
    flight.from = trimmedString(value, u"from");
    flight.to = trimmedString(value, u"to");
    flight.depart = trimmedString(value, u"depart");
    flight.arrive = trimmedString(value, u"arrive");
    flight.duration = trimmedString(value, u"duration");
    flight.stops = trimmedString(value, u"stops");
    flight.priceNote = trimmedString(value, u"priceNote");
    flight.returnTimes = trimmedString(value, u"returnTimes");
    flight.total = trimmedString(value, u"total");
    flight.lastFlightDate = trimmedString(value, u"lastFlightDate");
    flight.changed = trimmedString(value, u"changed");
    flight.documentsRequired = JSONRead::flag(value, u"documentsRequired");
    flight.isTest = JSONRead::flag(value, u"test");
    flight.conditionsURL = CardText::httpsURL(trimmedString(value, u"conditionsUrl"));
    if (const JSON::Array* seats = JSONRead::array(value, u"passengers")) {
        for (const JSON& seat : *seats) {
            const QString* id = JSONRead::textPtr(seat, u"id");
            // A seat without an id is left out and later ones move up, so an index counts the kept
            // passengers, not the entries in the JSON.
            if (!id)
                continue;
            flight.passengers.append({*id, JSONRead::text(seat, u"type").value_or(QStringLiteral("adult"))});
        }
    }
    // Stands in for a missing or unusable list, so there is one adult to ask about; the blank id
    // shows that the service named no passenger.
    if (flight.passengers.isEmpty())
        flight.passengers.append({QString(), QStringLiteral("adult")});
    flight.travellers = JSONRead::texts(value, u"travellers");
    return flight;
}

QString BookedFlight::travellerHeading(qsizetype index) const
{
    // The bounds check comes before the access, as indexing a QList out of range is not allowed.
    const QString type = index >= 0 && index < passengers.size() ? passengers[index].type : QStringLiteral("adult");
    QString word;
    if (type == u"child")
        word = L10n::string("Child");
    else if (type.startsWith(u"infant"))
        word = L10n::string("Infant");
    else
        word = L10n::string("Adult");
    if (passengers.size() < 2)
        return word;
    return L10n::string("Traveller %1 · %2").arg(QString::number(index + 1), word);
}

std::optional<QString> BookedFlight::adultCheckDate(qsizetype index) const
{
    // Needs the exact type "adult", while travellerHeading words every unknown type as Adult.
    const bool adult = index < 0 || index >= passengers.size() || passengers[index].type == u"adult";
    if (!adult || lastFlightDate.isEmpty())
        return std::nullopt;
    return lastFlightDate;
}

QString BookedFlight::timesLine() const
{
    QStringList times;
    // Empty times are left out before joining, so a single known time appears without a dash.
    for (const QString& time : {FlightText::clock(depart, true), FlightText::clock(arrive, true)})
        if (!time.isEmpty())
            times.append(time);
    QStringList parts;
    // The same filter again for the whole line: with no times, a date and a stops text are joined
    // by one dot, with no gap between.
    for (const QString& part : {date, times.join(QStringLiteral(" \u2013 ")), FlightText::firstPart(stops)})
        if (!part.isEmpty())
            parts.append(part);
    return parts.join(kBookedDot);
}

QString BookedFlight::sheetTitle() const
{
    return L10n::string("Traveller details · %1").arg(route);
}

size_t qHash(const BookedFlight::Seat& seat, size_t seed)
{
    return qHashMulti(seed, seat.id, seat.type);
}

size_t qHash(const BookedFlight& flight, size_t seed)
{
    // A subset of what operator== compares is enough: equal flights agree on these values and so
    // hash alike. Flights that differ elsewhere, say in a traveller's name, may collide and are
    // told apart by equality.
    return qHashMulti(seed, flight.offerId, flight.route, flight.total, flight.passengers.size());
}

// The special members are defined here with their default behaviour. The moves are noexcept, which
// lets standard containers move flights instead of copying them when they grow.
BookedFlight::BookedFlight() = default;
BookedFlight::BookedFlight(const BookedFlight& other) = default;
BookedFlight::BookedFlight(BookedFlight&& other) noexcept = default;
BookedFlight& BookedFlight::operator=(const BookedFlight& other) = default;
BookedFlight& BookedFlight::operator=(BookedFlight&& other) noexcept = default;
BookedFlight::~BookedFlight() = default;
// Compares every member, so a new field joins equality by itself; the hash above may go without
// it.
bool BookedFlight::operator==(const BookedFlight& other) const = default;

} // namespace pelmar
