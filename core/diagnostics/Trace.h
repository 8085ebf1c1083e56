#pragma once

#include "core/base/Clock.h"

#include <QString>

#include <functional>
#include <type_traits>
#include <utility>

namespace pelmar {

// Two cheap diagnostics: a marker of the step the client is in now, and a
// stopwatch that reports any measured step slower than one 60 Hz frame.
namespace Trace {

struct Phase {
    QString label;
    quint64 started = 0; // uptime in nanoseconds
    bool operator==(const Phase&) const = default;
};

using Sink = std::function<void(const QString& line)>;

// Steps longer than this (strictly) are reported.
inline constexpr double slowThresholdMs = 16.0;

// Records `label` as the current phase, stamped with the uptime clock.
void mark(const QString& label, const Clock& clock = Clock::system());
// The current phase; "starting" and 0 before any mark.
Phase current();

// Where slow-step lines go. Initially: standard output and the recent
// activity log.
Sink sink();
void setSink(Sink sink);

// The report line for a step of `elapsedMs`, or none when it was not slow.
std::optional<QString> slowLine(const QString& label, double elapsedMs);

namespace detail {
inline bool isSlow(qint64 elapsedNs)
{
    return double(elapsedNs) / 1'000'000.0 > slowThresholdMs;
}
void report(qint64 elapsedNs, const QString& label);
} // namespace detail

// Runs `step` on the calling thread and returns its result. When it took
// more than 16 ms, hands "[pelmar] slow: <label> took <n> ms" to the sink;
// `label` is only called then. A step that throws passes its failure on
// and is not reported.
template <typename LabelFn, typename Step>
decltype(auto) measure(LabelFn&& label, Step&& step, const Clock& clock = Clock::system())
{
    const qint64 start = clock.uptimeNs();
    if constexpr (std::is_void_v<std::invoke_result_t<Step>>) {
        std::forward<Step>(step)();
        if (const qint64 elapsed = clock.uptimeNs() - start; detail::isSlow(elapsed))
            detail::report(elapsed, label());
    } else {
        auto result = std::forward<Step>(step)();
        if (const qint64 elapsed = clock.uptimeNs() - start; detail::isSlow(elapsed))
            detail::report(elapsed, label());
        return result;
    }
}

} // namespace Trace

} // namespace pelmar
