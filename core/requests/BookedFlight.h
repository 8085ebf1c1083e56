#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace pelmar {

class JSON;

// A flight being booked: the flight of a traveller-details card, and of a
// purchase card that pays for a booking. Every text but `offerId` is worded
// by the service for display.
struct BookedFlight {
    // One seat being booked: the service's passenger id and its type
    // ("adult", "child", or a text beginning with "infant").
    struct Seat {
        QString id;
        QString type;
        bool operator==(const Seat&) const = default;
    };

    QString offerId; // begins with "off_"
    QString route;   // never empty
    QString airline;
    QString logo;
    QString date;
    QString from;
    QString to;
    QString depart;
    QString arrive;
    QString duration;
    QString stops;
    QString priceNote;
    QString returnTimes;
    QString total;
    bool documentsRequired = false;
    std::optional<QUrl> conditionsURL; // https only
    QList<Seat> passengers;            // never empty
    bool isTest = false;
    QStringList travellers;
    // The day of the last flight ("2030-06-15"), or empty: adults must be 18
    // or older on it.
    QString lastFlightDate;
    QString changed;

    // The flight object of a card; none without an "off_" offer id or a
    // route. A flight always gets at least one seat.
    static std::optional<BookedFlight> parse(const JSON& value);

    // "Adult", "Child" or "Infant"; with two seats or more "Traveller 2 · Child".
    QString travellerHeading(qsizetype index) const;
    // The date an adult seat's traveller must be 18 on: `lastFlightDate` for
    // a seat of type exactly "adult" or an index past the seats, else none.
    std::optional<QString> adultCheckDate(qsizetype index) const;
    // The date, the compact times and the stops word: "Fri, Oct 16 · 2:30pm – 5:10pm · Nonstop".
    QString timesLine() const;
    // "Traveller details · " and the route.
    QString sheetTitle() const;

    bool operator==(const BookedFlight&) const;

    // Defined in BookedFlight.cpp, not inline: each file that copies or
    // destroys one would otherwise compile all of it again (build size).
    BookedFlight();
    BookedFlight(const BookedFlight& other);
    BookedFlight(BookedFlight&& other) noexcept;
    BookedFlight& operator=(const BookedFlight& other);
    BookedFlight& operator=(BookedFlight&& other) noexcept;
    ~BookedFlight();
};

size_t qHash(const BookedFlight::Seat& seat, size_t seed = 0);
size_t qHash(const BookedFlight& flight, size_t seed = 0);

} // namespace pelmar
