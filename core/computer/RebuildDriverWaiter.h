#pragma once

#include "core/computer/RebuildDriver.h"

#include <coroutine>

namespace pelmar {

// The wait of one running request for its operation's migration to end. It
// is ended exactly once, by whichever comes first: the migration reaching
// done or failed, the lock settling while the request is pending, the
// driver being cleared or going away, or the run's own clean-up. The
// suspended run is resumed on a later turn of the event loop, never inside
// the code that ended the wait.
class RebuildDriver::Waiter {
public:
    explicit Waiter(QString failure) : failureText(std::move(failure)) {}

    // The text reported when the migration fails.
    const QString failureText;
    std::optional<QString> operationId;
    std::coroutine_handle<> continuation;
    std::exception_ptr error;
    bool done = false;

    // Ends the wait when `event` finishes the awaited operation.
    void check(const std::optional<MigrationEvent>& event);
    // Ends the wait (with `failure`, or normally); later calls do nothing.
    void finish(std::exception_ptr failure);
};

} // namespace pelmar
