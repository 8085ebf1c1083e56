#pragma once

#include "core/wire/JSON.h"

#include <QString>

namespace pelmar {

// One event of the gateway's stream: its channel (never empty) and payload
// (null when the event has none).
struct GatewayEvent {
    QString channel;
    JSON payload;

    bool operator==(const GatewayEvent&) const = default;
};

} // namespace pelmar
