#pragma once

#include "core/base/CancelToken.h"
#include "core/base/Clock.h"
#include "core/base/Error.h"

#include <qcorotask.h>

#include <chrono>
#include <memory>

namespace pelmar {

// One pause of a call's timed loop. The call is not held while it sleeps,
// so hanging up can destroy it meanwhile; afterwards the call is taken hold
// of again. Gives the call when it still lives and the token was not
// cancelled, null when the loop should end.
template <typename Call>
QCoro::Task<std::shared_ptr<Call>> napThenHold(Sleeper& sleeper, std::chrono::milliseconds pause, CancelToken token,
                                               std::weak_ptr<Call> weak)
{
    try {
        auto wait = sleeper.sleep(pause, token);
        co_await std::move(wait);
    } catch (const CancelledError&) {
        co_return std::shared_ptr<Call>();
    }
    std::shared_ptr<Call> call = weak.lock();
    if (!call || token.isCancelled())
        co_return std::shared_ptr<Call>();
    co_return call;
}

} // namespace pelmar
