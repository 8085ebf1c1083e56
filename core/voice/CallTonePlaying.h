#pragma once

#include "core/base/CancelToken.h"

#include <qcorotask.h>

namespace pelmar {

// The ring and end tones of a call. Implementations may be called from any
// thread.
class CallTonePlaying {
public:
    virtual ~CallTonePlaying();

    // Plays `count` ring cycles (1.2 seconds each) and returns when they
    // have had their time; ends with `CancelledError` as soon as `token` is
    // cancelled. A new ring replaces one still playing.
    virtual QCoro::Task<> ring(int count, CancelToken token = {}) = 0;
    // Stops the ringing at once.
    virtual void stop() = 0;
    // Starts the short two-note end chime and returns at once.
    virtual void playEndTone() = 0;
};

} // namespace pelmar
