#include "core/demo/DemoFactory.h"

#include "core/base/Clock.h"
#include "core/demo/DemoBackend.h"

namespace pelmar {

std::shared_ptr<AgentBackend> makeDemoBackend(const DemoCallMaker& makeCall, Clock* clock, Sleeper* sleeper)
{
    Clock& time = clock ? *clock : Clock::system();
    return DemoBackend::create(DemoData::seed(true, time.nowMs()), 1.0, makeCall ? makeCall() : nullptr, &time,
                               sleeper);
}

} // namespace pelmar
