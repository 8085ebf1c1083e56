#pragma once

#include <functional>
#include <memory>

namespace pelmar {

class AgentBackend;
class CallEngine;
class Clock;
class Sleeper;

// Makes the call engine of the demo (the scripted call), when there is one.
using DemoCallMaker = std::function<std::shared_ptr<CallEngine>()>;

// The backend behind `pelmar --demo`: the scripted world with its card
// gallery, at natural pace, stamped from the clock's now. Without a call
// maker the demo places no calls. The clock and sleeper default to the
// system's.
std::shared_ptr<AgentBackend> makeDemoBackend(const DemoCallMaker& makeCall = {}, Clock* clock = nullptr,
                                              Sleeper* sleeper = nullptr);

} // namespace pelmar
