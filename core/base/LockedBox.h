#pragma once

#include <mutex>
#include <utility>

namespace pelmar {

// A value guarded by its own lock. The only way to reach the value is under
// the lock, so a process-wide cache or marker can be shared between threads
// without a separate mutex to forget.
template <typename T>
class LockedBox {
public:
    LockedBox() = default;
    explicit LockedBox(T value) : m_value(std::move(value)) {}

    LockedBox(const LockedBox&) = delete;
    LockedBox& operator=(const LockedBox&) = delete;

    // Runs `fn` with the value while holding the lock and returns its result.
    template <typename Fn>
    decltype(auto) withLock(Fn&& fn)
    {
        std::lock_guard lock(m_mutex);
        return std::forward<Fn>(fn)(m_value);
    }

    template <typename Fn>
    decltype(auto) withLock(Fn&& fn) const
    {
        std::lock_guard lock(m_mutex);
        return std::forward<Fn>(fn)(std::as_const(m_value));
    }

    T get() const
    {
        std::lock_guard lock(m_mutex);
        return m_value;
    }

    void set(T value)
    {
        std::lock_guard lock(m_mutex);
        m_value = std::move(value);
    }

    // Replaces the value and answers the one it held.
    T exchange(T value)
    {
        std::lock_guard lock(m_mutex);
        std::swap(m_value, value);
        return value;
    }

private:
    mutable std::mutex m_mutex;
    T m_value{};
};

} // namespace pelmar
