#pragma once

#include "core/wire/JSON.h"

#include <QString>

#include <optional>

namespace pelmar {

// The agent's verdict on one step of a flight booking: an entry id alone
// when it took the step (the traveller form closes), else the text to show
// and, when the agent names them, the traveller and field to fix.
struct FlightBookingAnswer {
    std::optional<QString> entryId;
    std::optional<QString> message;
    std::optional<qint64> index;
    std::optional<QString> field;

    bool operator==(const FlightBookingAnswer&) const = default;

    // An answer with only a message.
    static FlightBookingAnswer saying(const QString& message);
    // No answer: "The computer didn't answer. Try again in a moment.".
    // "ok" true with a non-empty "entryId": that entry alone. Otherwise the
    // non-empty "message" (else "That didn't work."), "index" when a whole
    // number can be taken from it, and a non-empty "field".
    static FlightBookingAnswer parse(const std::optional<JSON>& answer);
};

} // namespace pelmar
