#pragma once

#include "core/base/EventStream.h"
#include "core/gateway/GatewayEvent.h"

namespace pelmar {

// The reading end of a gateway event stream. The stream runs until this
// handle is destroyed, replaced or cancelled.
using GatewayEventStream = EventStream<GatewayEvent>;

} // namespace pelmar
