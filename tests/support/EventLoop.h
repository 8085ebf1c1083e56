#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <source_location>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>
#include <qcorotask.h>

namespace pelmar::test {

// Handles events until `done()` holds or `timeoutMs` of real time pass;
// answers whether it held. Between checks it sleeps until the next event,
// or a few milliseconds at most (some conditions change on other threads
// without an event here). Only tests spin the event loop like this.
inline bool waitUntil(const std::function<bool()>& done, int timeoutMs = 5000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QEventLoop beat;
        QTimer::singleShot(2, &beat, [] {});
        beat.processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// Handles the events that are pending now (and those they post at once).
inline void drainEvents()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// How long `run` gives a task, in real time, before the test fails: 5 s,
// or the milliseconds in PELMAR_TEST_RUN_BOUND_MS (for a slow machine or a
// debugger).
inline std::chrono::milliseconds runBound()
{
    bool ok = false;
    const int ms = qEnvironmentVariableIntValue("PELMAR_TEST_RUN_BOUND_MS", &ok);
    return std::chrono::milliseconds(ok && ms > 0 ? ms : 5000);
}

// Thrown by `run` when its task did not end in time, after the test has been
// marked failed.
class TaskHung : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace detail {

template <typename T>
struct RunState {
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> result;
    std::exception_ptr failure;
    bool done = false;
    QPointer<QEventLoop> loop;
};

// Drives the task and keeps what it gave in shared state, so a task that
// outlives `run` (it hung) writes into nothing that is gone.
template <typename T>
QCoro::Task<> drive(QCoro::Task<T> task, std::shared_ptr<RunState<T>> state)
{
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            state->result = true;
        } else {
            state->result.emplace(co_await std::move(task));
        }
    } catch (...) {
        state->failure = std::current_exception();
    }
    state->done = true;
    if (state->loop)
        state->loop->quit();
}

} // namespace detail

// Runs a task to its end on a nested event loop and returns its result,
// rethrowing its failure. A task still running after `bound` fails the test
// at the caller's line and throws `TaskHung`, so a hang says where it is in
// seconds.
template <typename T>
T run(QCoro::Task<T>&& task, std::chrono::milliseconds bound = runBound(),
      std::source_location where = std::source_location::current())
{
    auto state = std::make_shared<detail::RunState<T>>();
    detail::drive(std::move(task), state);
    if (!state->done) {
        QEventLoop loop;
        state->loop = &loop;
        QTimer::singleShot(bound, &loop, &QEventLoop::quit);
        loop.exec();
    }
    if (!state->done) {
        const std::string message = "the task run in " + std::string(where.function_name()) + " did not end within " +
                                    std::to_string(bound.count()) + " ms";
        ADD_FAILURE_AT(where.file_name(), int(where.line())) << message;
        throw TaskHung(message);
    }
    if (state->failure)
        std::rethrow_exception(state->failure);
    if constexpr (!std::is_void_v<T>)
        return std::move(*state->result);
}

// The result of a task started in the background.
template <typename T>
struct Outcome {
    std::optional<T> value;
    std::exception_ptr error;
    bool done = false;
};

template <typename T>
QCoro::Task<> collect(QCoro::Task<T> task, std::shared_ptr<Outcome<T>> outcome)
{
    try {
        outcome->value = co_await std::move(task);
    } catch (...) {
        outcome->error = std::current_exception();
    }
    outcome->done = true;
}

// Starts a task in the background; its outcome fills in as it ends.
template <typename T>
std::shared_ptr<Outcome<T>> launch(QCoro::Task<T> task)
{
    auto outcome = std::make_shared<Outcome<T>>();
    collect(std::move(task), outcome);
    return outcome;
}

// The same for a task without a result: its value is true once it ended
// without a failure.
inline QCoro::Task<bool> completion(QCoro::Task<> task)
{
    co_await std::move(task);
    co_return true;
}

inline std::shared_ptr<Outcome<bool>> launch(QCoro::Task<> task)
{
    return launch(completion(std::move(task)));
}

} // namespace pelmar::test
