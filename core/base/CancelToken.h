#pragma once

#include <QtGlobal>

#include <functional>
#include <memory>

namespace pelmar {

// A shared cancellation flag. Copies refer to one flag: cancelling any copy
// cancels all of them. Long work checks it after every await (or registers a
// callback to abort what it is waiting on); `Clock::sleep` and
// `Channel::receive` end early with `CancelledError` when it is cancelled.
class CancelToken {
public:
    using CallbackId = quint64;

    CancelToken();
    // Copies share the flag. There are no moves: a moved-from token would
    // hold no flag, and every token must be able to cancel and be asked.
    CancelToken(const CancelToken&) = default;
    CancelToken& operator=(const CancelToken&) = default;

    // Sets the flag and runs the registered callbacks once, on the calling
    // thread. Later calls do nothing.
    void cancel() const;
    bool isCancelled() const;
    // Throws `CancelledError` when the flag is set.
    void throwIfCancelled() const;

    // Registers `fn` to run on cancellation; when the token is already
    // cancelled, `fn` runs at once and 0 is returned.
    CallbackId onCancel(std::function<void()> fn) const;
    void removeCallback(CallbackId id) const;

    // A token that is cancelled with this one but can also be cancelled on
    // its own without touching this one.
    CancelToken child() const;

    bool operator==(const CancelToken& other) const { return d == other.d; }

private:
    struct State;
    std::shared_ptr<State> d;
};

// Registers a callback for the lifetime of the guard.
class CancelCallback {
public:
    CancelCallback(const CancelToken& token, std::function<void()> fn);
    ~CancelCallback();
    CancelCallback(const CancelCallback&) = delete;
    CancelCallback& operator=(const CancelCallback&) = delete;

private:
    CancelToken m_token;
    CancelToken::CallbackId m_id;
};

} // namespace pelmar
