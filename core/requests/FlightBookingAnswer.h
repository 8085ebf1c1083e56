#pragma once

#include <QString>

#include <optional>

namespace pelmar {

class JSON;

// What a booking step ("startFlightBooking", "submitFlightPassengers") came
// to: the entry the flow goes on with, or a message for the user and where
// it points. Every answer has exactly one of `entryId` and `message`.
struct FlightBookingAnswer {
    std::optional<QString> entryId;
    std::optional<QString> message;
    std::optional<qint64> index; // the traveller a failure concerns, as sent
    std::optional<QString> field;

    // The gateway's answer; none when the call gave no value.
    static FlightBookingAnswer parse(const std::optional<JSON>& answer);
    // A failure with only a message.
    static FlightBookingAnswer saying(QString message);

    bool succeeded() const { return entryId && !message; }
    // Which of `count` travellers the form shows the message at: the one at
    // `index` when there is one there, else the first (an index the service
    // sends is never trusted to be in range).
    qsizetype travellerIndex(qsizetype count) const;

    bool operator==(const FlightBookingAnswer&) const = default;
};

size_t qHash(const FlightBookingAnswer& answer, size_t seed = 0);

} // namespace pelmar
