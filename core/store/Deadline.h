#pragma once

#include "core/base/CancelToken.h"
#include "core/base/Clock.h"
#include "core/base/SharedTask.h"

#include <chrono>
#include <optional>
#include <utility>

#include <qcorotask.h>

namespace pelmar {

// How a wait bounded by a deadline ended.
template <typename T>
struct DeadlineOutcome {
    enum class Kind { answered, failed, timedOut };

    Kind kind = Kind::timedOut;
    // Only with `answered`.
    std::optional<T> value;

    static DeadlineOutcome answered(T value) { return {Kind::answered, std::move(value)}; }
    static DeadlineOutcome failed() { return {Kind::failed, std::nullopt}; }
    static DeadlineOutcome timedOut() { return {Kind::timedOut, std::nullopt}; }

    bool isAnswered() const { return kind == Kind::answered; }
    bool operator==(const DeadlineOutcome&) const = default;
};

namespace detail {

// Ends `expired` once the time is up, or at once when `timer` is cancelled.
inline QCoro::Task<> expireAfter(Sleeper& sleeper, std::chrono::milliseconds duration, CancelToken timer,
                                 CancelToken expired)
{
    try {
        auto sleep = sleeper.sleep(duration, timer);
        co_await std::move(sleep);
    } catch (...) {
    }
    expired.cancel();
}

} // namespace detail

// Waits for a call already under way, but not beyond `duration`: the first of
// its answer, its failure (whose error is dropped) and the end of the time.
// The call itself is never cancelled, so whoever holds `task` may await it
// again after a time-out and still get its late answer. Cancelling
// `interrupt` ends the wait early as a time-out. Resumes its caller exactly
// once and never throws.
template <typename T>
QCoro::Task<DeadlineOutcome<T>> withDeadline(Sleeper& sleeper, std::chrono::milliseconds duration, SharedTask<T> task,
                                             CancelToken interrupt = {})
{
    const CancelToken expired;
    const CancelToken timer = interrupt.child();
    detail::expireAfter(sleeper, duration, timer, expired);
    std::optional<DeadlineOutcome<T>> outcome;
    try {
        auto wait = task.result(expired);
        T value = co_await std::move(wait);
        outcome = DeadlineOutcome<T>::answered(std::move(value));
    } catch (...) {
        outcome = expired.isCancelled() ? DeadlineOutcome<T>::timedOut() : DeadlineOutcome<T>::failed();
    }
    // The outcome is known: the timer has nobody left to wake.
    timer.cancel();
    co_return std::move(*outcome);
}

} // namespace pelmar
